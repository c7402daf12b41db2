/*
 * Turns sprites and raw vertex data into packets with sort keys, drawing its memory from pools
 * shared between recorders. Vertex chunks and texture records are taken in blocks under a mutex,
 * so recording inside a block needs no lock; packets and keys come from a share fixed in advance.
 * A recorded draw passes its checks, takes a transform block, reserves vertex bytes, writes and
 * commits them, then appends its packet. The recorder's levels are indexed by the packet list's
 * depth, so both stacks move together. A context has to be bound before frame memory or a view
 * depth is available.
 */
#include "engine/render/cPrim.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/cDraw.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sScene.h"

namespace {
// Float to a signed byte or a signed 4.12 field without an out-of-range
// conversion. Normals and tangents keep their sign: the lit shading needs
// every direction, and a mirrored quad's tangent points backwards.
u8 toSignedByte(f32 v) {
  if (!(v == v)) return 0;  // NaN
  // Going through s8 keeps the two's complement bits: -127.5 truncates to -127 and is stored as
  // 0x81, while +127.5 is clamped to 127.
  return u8(s8(std::clamp(v, -128.0f, 127.0f)));
}
u16 toFixed(f32 v) {
  // 1.5 becomes 6144 (0x1800). The range is -8 to just under 8, so 8.0 gives 32768 and is clamped
  // to 32767.
  const f32 f = v * 4096.0f;
  // Written so the upper bound is a minss and NaN a late test: three
  // fewer instructions than std::clamp, eight times a quad.
  f32 c = f > -32768.0f ? f : -32768.0f;
  c = c < 32767.0f ? c : 32767.0f;
  return f == f ? u16(s16(c)) : 0;
}
}  // namespace

// ------------------------------------------------------------------ vertex arena

u8* cPrimBufferManager::alloc(u32 bytes, u32* granted) {
  // The cursor and the used count have to move as one step, or two recorders could be given the
  // same bytes.
  NativeScopedLock lock(mpMutex);
  *granted = 0;
  if (!mpBase || mUsed >= mTotalSize || bytes == 0) return nullptr;
  // The test above leaves at least one byte, so the subtraction cannot wrap. The last chunk may be
  // shorter than asked, which callers see in granted.
  const u32 give = std::min(bytes, mTotalSize - mUsed);
  u8* p = mpCursor;
  mpCursor += give;
  mUsed += give;
  *granted = give;
  return p;
}

// The unused tail of the old chunk is given up. On failure the capacity becomes 0, so a later
// reserve comes back here instead of writing through the null pointer.
bool cPrimBuffer::refill(u32 bytes) {
  u32 granted = 0;
  u8* chunk = mpManager ? mpManager->alloc(bytes, &granted) : nullptr;
  // Without a fresh chunk the old one is not written past its end.
  mpStart = mpWrite = chunk;
  mCapacity = chunk ? granted : 0;
  mUsed = 0;
  return chunk != nullptr;
}

// The slow path of reserve. Zero bytes also arrive here, because n - 1 wraps there, and get null.
u8* cPrimBuffer::reserveRefill(u32 n) {
  mPending = 0;
  if (n == 0 || n > BLOCK_SIZE) return nullptr;
  // With 131,040 of 131,072 bytes used, a request for 64 does not fit: a new chunk is taken and
  // the last 32 bytes stay unused.
  if (u64(n) + mUsed > mCapacity && !refill(BLOCK_SIZE)) return nullptr;
  if (mCapacity - mUsed < n) return nullptr;  // the arena's last chunk was too small
  // Only commit advances the write position, so a reservation that is never committed is handed
  // out again by the next reserve.
  mPending = n;
  return mpWrite;
}

// ------------------------------------------------------------------ packet and key lists

void cPrimTagList::reset() {
  mCount = 0;
  mpPacketCursor = mpPackets;
  mpKeyCursor = mpKeys;
  mDepth = 1;
  mLevel[0] = Level{mpPackets, mpKeys, 0, 0};
}

u32 cPrimTagList::push() {
  if (!canPush()) return PRIM_STACK_FULL;
  // The level remembers where both cursors stood, which makes the keys added after it one
  // contiguous run that can be sorted or dropped alone.
  mLevel[mDepth++] = Level{mpPacketCursor, mpKeyCursor, 0, 0};
  return PRIM_OK;
}

u32 cPrimTagList::pop() {
  if (!canPop()) return PRIM_STACK_EMPTY;  // the base level stays
  // Dropped entries stay in memory until new ones overwrite them. With 10 packets before the push
  // and 3 after it, the count returns from 13 to 10. Vertex bytes already committed are not given
  // back.
  const Level& l = mLevel[--mDepth];
  mpPacketCursor = l.packet;
  mpKeyCursor = l.key;
  mCount -= l.count;
  return PRIM_OK;
}

u32 cPrimTagList::addPacket(const cPrimPacket* packets, u32 n) {
  // Room is checked for the whole group first, so either all n packets are added or none.
  if (!hasRoom(n)) return PRIM_LIST_FULL;
  for (u32 i = 0; i < n; ++i) append(packets[i]);
  return PRIM_OK;
}

void cPrimTagManager::init(void* memory, u32 bytes) {
  mTotalSize = memory ? bytes : 0;
  // Each tag takes 72 bytes, 56 for the packet and 16 for the key: 7,200 bytes hold 100 tags, with
  // the keys starting at byte 5,600.
  mTagCount = mTotalSize / TAG_BYTES;
  mpPackets = static_cast<cPrimPacket*>(memory);
  mpKeys = mpPackets ? reinterpret_cast<cPrimTag*>(mpPackets + mTagCount) : nullptr;
}

void cPrimTagManager::distribute(cPrimTagList* const* lists, u32 n) {
  // The division rounds down: 1,000 tags for 3 lists give 333 each and leave one over. A null
  // list's share is not passed on to the others.
  const u32 share = n ? mTagCount / n : 0;
  for (u32 i = 0; i < n; ++i)
    if (lists[i]) lists[i]->init(mpPackets ? mpPackets + u64(i) * share : nullptr, mpKeys ? mpKeys + u64(i) * share : nullptr, share);
}

// ------------------------------------------------------------------ texture states

void cPrimTexHandleManager::init(cPrimTexRecord* records, u32 capacity, NativeMutex* mutex) {
  mpRecords = records;
  mCapacity = records ? capacity : 0;
  mpMutex = mutex;
  if (mpRecords && mCapacity) mpRecords[0] = cPrimTexRecord{};
  mUsed = 1;
}

cPrimTexRecord* cPrimTexHandleManager::alloc(u32 count, u32* granted, u32* firstIndex) {
  NativeScopedLock lock(mpMutex);
  *granted = *firstIndex = 0;
  // A table of 1,025 records still stops at 1,024, so the highest index handed out is 1,023. In
  // blocks of 64 starting from index 1, the sixteenth block gets only 63 records.
  const u32 limit = std::min(mCapacity, MAX_INDEX + 1);
  if (!mpRecords || mUsed >= limit || count == 0) return nullptr;
  const u32 give = std::min(count, limit - mUsed);
  cPrimTexRecord* block = &mpRecords[mUsed];
  *firstIndex = mUsed;
  *granted = give;
  mUsed += give;
  return block;
}

bool cPrimTexHandle::refill() {
  u32 granted = 0, first = 0;
  mpBlock = mpManager ? mpManager->alloc(BLOCK_RECORDS, &granted, &first) : nullptr;
  mGranted = mpBlock ? granted : 0;
  mBase = first;
  mCount = 0;
  return mpBlock != nullptr;
}

// Only the current block is searched, so a record stored in an earlier block or by another
// recorder gets a second index. Equal indices mean equal records, but different indices do not
// prove different ones.
u32 cPrimTexHandle::getIndex(const cPrimTexRecord& record) {
  for (u32 i = 0; i < mCount; ++i)
    if (mpBlock[i] == record) return mBase + i;
  // After a failed refill both counts are 0, so the next call skips the search and does not touch
  // the null block.
  if (mCount >= mGranted && !refill()) return 0;
  mpBlock[mCount] = record;
  return mBase + mCount++;
}

// ------------------------------------------------------------------ sorting and depths

cPrimTag* nPrim::sortKeys(cPrimTag* keys, cPrimTag* scratch, u32 count) {
  cPrimTag* src = keys;
  cPrimTag* dst = scratch;
  // Bottom-up merge sort: runs of 1, 2, 4 and so on are merged from one array into the other. The
  // width is 64-bit so that doubling it cannot wrap for a large count.
  for (u64 w = 1; w < count; w *= 2) {
    for (u64 i = 0; i < count; i += 2 * w) {
      // The last run may be short or have no partner; then mid equals end and it is simply copied
      // across.
      const u32 mid = u32(std::min<u64>(i + w, count)), end = u32(std::min<u64>(i + 2 * w, count));
      u32 a = u32(i), b = mid, o = u32(i);
      // The left run wins ties: equal keys keep their recording order.
      while (a < mid && b < end) dst[o++] = src[b].key() > src[a].key() ? src[b++] : src[a++];
      while (a < mid) dst[o++] = src[a++];
      while (b < end) dst[o++] = src[b++];
    }
    // The result changes arrays with each pass: 5 keys need three passes and end in scratch, 4
    // keys need two and end in keys.
    std::swap(src, dst);
  }
  return src;
}

f32 nPrim::clampDepth(f32 depth, f32 limit) {
  if (!(depth > 0.0f)) return 0.0f;  // negative or NaN
  return depth < limit ? depth : limit;
}

u32 nPrim::getDepthPriority(const KxVector3& p, const KxVector4& row, f32 scale) {
  const f32 v = (p.x * row.x + p.y * row.y + p.z * row.z + row.w) * scale;
  // The fraction is dropped, so 12.9 gives 12. The cap keeps a computed value below
  // SORT_KEY_COMPUTE.
  return u32(clampDepth(v, 32765.0f));
}

// ------------------------------------------------------------------ the recorder

void cPrim::bindDraw(cDraw* draw) {
  mLevel[mList.getDepth() - 1].draw = draw;
  // The cached block belongs to the previous context's frame memory, so packets for the new one
  // must not point at it.
  mpTransformBlock = nullptr;
  mTransformChanged = true;  // the next block goes into this context's frame memory
  mpLastModel = nullptr;
  if (!draw) return;
  mView = draw->getViewMatrix();
  // The negated third column turns view z into a positive distance: a point at view z -10 has
  // depth 10.
  mViewRow = KxVector4(-mView.m[0][2], -mView.m[1][2], -mView.m[2][2], -mView.m[3][2]);
}

u32 cPrim::push(u8 value) {
  if (mList.push() != PRIM_OK) return PRIM_STACK_FULL;
  // The new level starts without a context. Until bindDraw is called, packets whose state needs a
  // transform fail with PRIM_NO_BUFFER.
  mLevel[mList.getDepth() - 1] = Level{value, nullptr, 0};
  return PRIM_OK;
}

u32 cPrim::pop() {
  if (!mList.canPop()) return PRIM_STACK_EMPTY;
  // Cleared before the list pops, because the list's depth is the index of the level being left.
  mLevel[mList.getDepth() - 1] = Level{};
  mList.pop();
  // The cached block lived in the popped level's context.
  mpTransformBlock = nullptr;
  mTransformChanged = true;
  // Binding again reloads the view of the level that is now on top.
  if (cDraw* d = getDraw()) bindDraw(d);
  return PRIM_OK;
}

void cPrim::reset() {
  mList.reset();
  mBuffer.reset();
  mTexHandle.reset();
  for (Level& l : mLevel) l = Level{};
  mpTransformBlock = nullptr;
  mTransformChanged = true;
  mpLastModel = nullptr;
  mViewRow = KxVector4(0, 0, 0, 0);
  mTextureIndex = 0;
  mpLight = nullptr;
  mLightPresent = 0;
  mpTexture2Param = nullptr;
  mpParams = nullptr;
  mParamNum = 0;
  mParamPresent = 0;
}

void* cPrim::allocData(u32 bytes) {
  cDraw* draw = getDraw();
  return draw ? draw->allocBlock(bytes) : nullptr;
}

void cPrim::sortTags(cPrimTag* scratch) {
  cPrimTag* keys = mList.getTopKeys();
  const u32 n = mList.getTopCount();
  if (n < 2 || !scratch) return;
  cPrimTag* sorted = nPrim::sortKeys(keys, scratch, n);
  // Only keys move; the packets they point at stay where they were recorded.
  if (sorted != keys) std::memcpy(keys, sorted, n * sizeof(cPrimTag));
}

s32 cPrim::getSortKey(const KxVector3& p) const {
  const f32 depth = getViewDepth(p);
  // Layers 5 and 8 use the upper half of the key range: depth 100 gives 16,484. Larger keys sort
  // first, so far sprites come before near ones.
  if (mLayer == 5 || mLayer == 8) return 0x4000 + s32(nPrim::clampDepth(depth, f32(0x3fff)));
  return s32(nPrim::getDepthPriority(p, mViewRow, 1.0f));
}

bool cPrim::takeTransformBlock(const void** out) {
  if (mTransformChanged || !mpTransformBlock) {
    // The bound context's frame memory: it lives as long as the packets that point at it.
    cDraw* draw = getDraw();
    void* block = draw ? draw->allocBlock(sizeof(KxMatrix)) : nullptr;
    if (!block) return false;
    // A copy, so a later setTransform does not alter packets already recorded. Packets share the
    // block until the matrix changes.
    std::memcpy(block, &mTransform, sizeof(KxMatrix));
    mpTransformBlock = block;
    mTransformChanged = false;
  }
  *out = mpTransformBlock;
  return true;
}

u32 cPrim::addSprite(const cPrimSpriteVertex* vertices, u32 n, u64 state, s32 depthBias, s32 sortKey, u32 alpha,
                     bool withColour) {
  if (!vertices || n == 0) return PRIM_OK;
  const cPrimSpriteVertex& last = vertices[n - 1];
  if ((last.value >> 24) == 0) return PRIM_OK;  // its flag byte says: not drawn
  if (sortKey == s32(SORT_KEY_COMPUTE)) sortKey = getSortKey(KxVector3(vertices[0].x, vertices[0].y, vertices[0].z));
  if (sortKey < 0) return PRIM_NEGATIVE_KEY;
  // Tested before anything is allocated, so a full list costs no vertex space and the append at
  // the end finds its room.
  if (!mList.hasRoom(1)) return PRIM_LIST_FULL;
  // At 32 bytes a vertex this allows 4,096 vertices; the 64-bit product cannot wrap.
  if (u64(n) * SPRITE_VERTEX_SIZE > cPrimBuffer::BLOCK_SIZE) return PRIM_NO_BUFFER;
  const void* transform;
  if (!takeTransform(state, &transform)) return PRIM_NO_BUFFER;
  u8* out = mBuffer.reserve(n * SPRITE_VERTEX_SIZE);
  if (!out) return PRIM_NO_BUFFER;

  const cPrimSpriteVertex& first = vertices[0];
  u64 colour = u64(u8(alpha - 128)) << 56;
  if (withColour) {
    colour |= u64(toSignedByte(first.color0[0] * 127.5f)) | u64(toSignedByte(first.color0[1] * 127.5f)) << 8 |
              u64(toSignedByte(first.color0[2] * 127.5f)) << 16 | u64(first.byte22) << 24 |
              u64(toSignedByte(first.color1[0] * 127.5f)) << 32 | u64(toSignedByte(first.color1[1] * 127.5f)) << 40 |
              u64(toSignedByte(first.color1[2] * 127.5f)) << 48;
  }
  // A bias of 0 is stored as 0x8000 and -1 as 0x7fff.
  const u64 bias = u64(u16(depthBias + 0x8000)) << 32;
  const u32 value = last.value;  // read once: the stores below may alias it
  u8* o = out;
  for (u32 i = 0; i < n; ++i, o += SPRITE_VERTEX_SIZE) {
    const cPrimSpriteVertex& v = vertices[i];
    const u64 uv = u64(toFixed(v.u)) | u64(toFixed(v.v)) << 16 | bias | u64(v.value16) << 48;
    std::memcpy(o, &v.x, 12);
    std::memcpy(o + 12, &value, 4);
    std::memcpy(o + 16, &uv, 8);
    std::memcpy(o + 24, &colour, 8);
  }
  mBuffer.commit();

  cPrimPacket p{};
  p.state = (state & ~(0x1full | (0x3ffull << 16))) | 3 | (u64(mTextureIndex & 0x3ff) << 16);
  // Bits 0-11 hold the priority base, 12-26 the key and 27-31 the layer: key 100 on layer 5 with
  // base 0 gives 0x28064000.
  p.sort = sortWord(u64(std::min<u32>(u32(sortKey), MAX_SORT_KEY)) << 12);
  p.buffer = &mBuffer;
  p.transform = transform;
  p.data = out;
  p.value1 = n;
  // This is n + 2 rounded up to an even number: 4 vertices give 6, 5 give 8.
  p.value2 = (n + 3) & ~1u;
  return mList.addPacket(p);
}

u32 cPrim::addPacket(const void* data, u32 length, u64 state, u32 primitiveType, s32 sortKey, u32 value1,
                     u32 value2) {
  if (!mList.hasRoom(1)) return PRIM_LIST_FULL;
  const void* transform;
  if (!takeTransform(state, &transform)) return PRIM_NO_BUFFER;
  u8* out = mBuffer.reserve(length);
  if (!out) return PRIM_NO_BUFFER;
  if (length) std::memcpy(out, data, length);
  mBuffer.commit();

  cPrimPacket p{};
  p.state = (state & ~0x1full) | (primitiveType & 0x1f);
  // Unlike addSprite, this neither computes, rejects nor caps the key. sortWord keeps its low 15
  // bits, so 0x8001 sorts as 1.
  p.sort = sortWord(u64(u32(sortKey)) << 12);
  p.buffer = &mBuffer;
  p.transform = transform;
  p.data = out;
  // The vertex count can never say more than the bytes written.
  p.value1 = std::min(value1, length / SPRITE_VERTEX_SIZE);
  p.value2 = value2;
  return mList.addPacket(p);
}

// ------------------------------------------------------------------ primitive models

void cPrim::setDepthOffset(s32 offset) { mDepthOffset = std::clamp(offset, -DEPTH_OFFSET_LIMIT, DEPTH_OFFSET_LIMIT); }

void cPrim::beginModel(cDraw* draw, u32 lightGroup, const KxSphere& bounds, const void* model,
                       nDraw::IndexBuffer* indexBuffer, s32 depthOffset) {
  const sPrimitive* system = sPrimitive::get();
  if (sScene* scene = sScene::get(); scene && draw)
    scene->setupLighting(draw, lightGroup, system ? system->mPrimModelLtNum : 8, bounds, false);
  // bindDraw and reset clear the last model, so the first model in a new context gets its index
  // buffer bound even if it was the last one used before.
  if (model != mpLastModel) {
    if (draw) draw->setIndexBuffer(indexBuffer);
    mpLastModel = model;
  }
  setDepthOffset(depthOffset);
}

u32 cPrim::getModelPartPriority(f32 depth) const {
  const s64 d = s64(nPrim::clampDepth(depth, f32(0x3fff)));
  // Nearer parts get higher values: with no offset, depth 0 gives 0x3fff000 and depth 1 gives
  // 0x3ffe000, so an offset of 4,096 equals one unit of depth. The sum is 64-bit because the
  // largest offset would overflow s32.
  const s64 p = std::clamp<s64>(s64(mDepthOffset) - d * 4096 + 0x3fff000, 0, MODEL_PRIORITY_MAX);
  return u32(p) | (mPriorityBase & 0xfff);
}
