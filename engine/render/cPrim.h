#pragma once
// The primitive recorder and its per-frame pools. Effect, GUI and particle
// code reserve vertex space in a primitive buffer, intern texture and sampler
// records and append 56-byte packets with sort keys to a packet list; the
// primitive system sorts the lists, merges runs that share their state into
// batches and draws them at the end of the unit draw pass.
// Return codes: 0 success (or nothing to draw), 4 no buffer space, 9 stack
// full, 10 stack empty, 12 packet list full, 14 negative sort key; nothing
// changes on failure.
#include <cstddef>

#include "engine/core/KxMath.h"
#include "engine/core/NativeThread.h"

class cDraw;
struct KxSphere;
namespace nDraw {
class IndexBuffer;
class Material;
}

enum : u32 {
  PRIM_OK = 0,
  PRIM_NO_BUFFER = 4,
  PRIM_STACK_FULL = 9,
  PRIM_STACK_EMPTY = 10,
  PRIM_LIST_FULL = 12,
  PRIM_NEGATIVE_KEY = 14
};

// The frame's vertex arena; chunks are handed out under the system mutex.
class cPrimBufferManager {
 public:
  void init(u8* base, u32 totalSize, NativeMutex* mutex) {
    mpBase = mpCursor = base;
    mTotalSize = base ? totalSize : 0;
    mUsed = 0;
    mpMutex = mutex;
  }
  // min(bytes, what is left) bytes, or null and 0 when nothing is left.
  u8* alloc(u32 bytes, u32* granted);
  void reset() {
    mpCursor = mpBase;
    mUsed = 0;
  }
  u32 getTotalSize() const { return mTotalSize; }
  u32 getUsed() const { return mUsed; }

 private:
  u8* mpBase = nullptr;
  u8* mpCursor = nullptr;
  u32 mTotalSize = 0;
  u32 mUsed = 0;
  NativeMutex* mpMutex = nullptr;
};

// One recorder's vertex space, in chunks of BLOCK_SIZE bytes from the arena.
struct cPrimBuffer {
  static constexpr u32 BLOCK_SIZE = 0x20000;

  u32 mPending = 0;
  u32 mCapacity = 0;
  u32 mUsed = 0;
  u8* mpStart = nullptr;
  u8* mpWrite = nullptr;
  cPrimBufferManager* mpManager = nullptr;

  // The write position for n bytes, or null. A new chunk is taken when the
  // current one cannot hold them; the caller commits what it wrote.
  u8* reserve(u32 n) {
    // The common case, room in the current chunk, without a call.
    if (n - 1u < BLOCK_SIZE && u64(n) + mUsed <= mCapacity) {
      mPending = n;
      return mpWrite;
    }
    return reserveRefill(n);
  }
  u8* reserveRefill(u32 n);
  void commit() {
    mpWrite += mPending;
    mUsed += mPending;
    mPending = 0;
  }
  // A fresh chunk; false when the arena gave none.
  bool refill(u32 bytes);
  void reset() { mPending = mCapacity = mUsed = 0, mpStart = mpWrite = nullptr; }
};

struct cPrimPacket {
  u64 state;
  u64 sort;
  cPrimBuffer* buffer;
  const void* transform;  // 64 bytes in frame memory, or null
  const void* data;       // 32 bytes a vertex
  u64 zero;
  u32 value1;  // vertex count
  u32 value2;  // index count when joined into a batch
};
static_assert(sizeof(cPrimPacket) == 56);

// A key entry: the packet and its sort word (the key is the low 32 bits).
struct cPrimTag {
  cPrimPacket* packet;
  u64 sort;
  u32 key() const { return u32(sort); }
};
static_assert(sizeof(cPrimTag) == 16);

// One recorder's share of the packet and key arrays, with a transaction
// stack: a pop discards what was added since its push.
class cPrimTagList {
 public:
  // The base level and six pushes.
  static constexpr u32 MAX_DEPTH = 7;

  void init(cPrimPacket* packets, cPrimTag* keys, u32 capacity) {
    mpPackets = packets;
    mpKeys = keys;
    mCapacity = packets && keys ? capacity : 0;
    reset();
  }
  void reset();
  bool canPush() const { return mDepth < MAX_DEPTH; }
  bool canPop() const { return mDepth > 1; }
  u32 push();
  u32 pop();
  u32 addPacket(const cPrimPacket* packets, u32 n);
  // One packet, inline: the recording road adds them one at a time.
  u32 addPacket(const cPrimPacket& packet) {
    if (!hasRoom(1)) return PRIM_LIST_FULL;
    append(packet);
    return PRIM_OK;
  }

  u32 getDepth() const { return mDepth; }
  u32 getCount() const { return mCount; }
  u32 getCapacity() const { return mCapacity; }
  bool hasRoom(u32 n) const { return u64(mCount) + n <= mCapacity; }
  // The keys added at the top level, in recording order.
  cPrimTag* getTopKeys() const { return mLevel[mDepth - 1].key; }
  u32 getTopCount() const { return mLevel[mDepth - 1].count; }
  const cPrimTag* getKeys() const { return mpKeys; }

 private:
  struct Level {
    cPrimPacket* packet;
    cPrimTag* key;
    u32 count;
    u8 flag;
  };
  void append(const cPrimPacket& packet) {
    cPrimPacket* p = mpPacketCursor++;
    // Field by field: a caller's packet built in registers goes straight
    // into the list rather than through the stack.
    p->state = packet.state & ~0xC0000000ull;
    p->sort = packet.sort;
    p->buffer = packet.buffer;
    p->transform = packet.transform;
    p->data = packet.data;
    p->zero = packet.zero;
    p->value1 = packet.value1;
    p->value2 = packet.value2;
    *mpKeyCursor++ = cPrimTag{p, packet.sort};
    ++mCount;
    ++mLevel[mDepth - 1].count;
  }

  Level mLevel[MAX_DEPTH] = {};
  u32 mDepth = 1;
  cPrimPacket* mpPackets = nullptr;
  cPrimTag* mpKeys = nullptr;
  cPrimPacket* mpPacketCursor = nullptr;
  cPrimTag* mpKeyCursor = nullptr;
  u32 mCapacity = 0;
  u32 mCount = 0;
};

// The packet and key arrays, shared out among the recorders each frame.
class cPrimTagManager {
 public:
  static constexpr u32 TAG_BYTES = sizeof(cPrimPacket) + sizeof(cPrimTag);

  // Packets first, then keys, in `bytes` bytes of memory.
  void init(void* memory, u32 bytes);
  // Equal shares of tag count / n, in order; each list is reset.
  void distribute(cPrimTagList* const* lists, u32 n);
  u32 getTagCount() const { return mTagCount; }
  u32 getTotalSize() const { return mTotalSize; }

 private:
  cPrimPacket* mpPackets = nullptr;
  cPrimTag* mpKeys = nullptr;
  u32 mTotalSize = 0;
  u32 mTagCount = 0;
};

// A texture and sampler state record, compared as a whole: word 0 is the
// kind (bit 0 a texture resource, bit 1 a device texture), word 1 the texture.
struct cPrimTexRecord {
  static constexpr u64 KIND_RESOURCE = 1, KIND_DEVICE = 2;
  u64 word[5];
  bool operator==(const cPrimTexRecord&) const = default;
};
static_assert(sizeof(cPrimTexRecord) == 40);

// The shared texture-state table. Record 0 is zero and never handed out, so
// index 0 means no texture; packets hold the index in 10 bits, so nothing
// past 1,023 is handed out either.
class cPrimTexHandleManager {
 public:
  static constexpr u32 CAPACITY = 1025;
  static constexpr u32 MAX_INDEX = 1023;

  void init(cPrimTexRecord* records, u32 capacity, NativeMutex* mutex);
  // A block of min(count, what is left) records and its first index; null when none is left.
  cPrimTexRecord* alloc(u32 count, u32* granted, u32* firstIndex);
  void reset() { mUsed = 1; }
  const cPrimTexRecord* getRecord(u32 index) const {
    return index && index < mUsed && index <= MAX_INDEX ? &mpRecords[index] : nullptr;
  }
  u32 getUsed() const { return mUsed; }

 private:
  cPrimTexRecord* mpRecords = nullptr;
  u32 mCapacity = 0;
  u32 mUsed = 1;
  NativeMutex* mpMutex = nullptr;
};

// One recorder's block of the texture-state table.
class cPrimTexHandle {
 public:
  static constexpr u32 BLOCK_RECORDS = 64;

  void init(cPrimTexHandleManager* manager) {
    mpManager = manager;
    reset();
  }
  // The record's index (the block's first index plus its position), appended
  // when new; a full block takes the next one. 0 when the table has no room.
  u32 getIndex(const cPrimTexRecord& record);
  // Takes the next block of the shared table.
  bool refill();
  void reset() {
    mpBlock = nullptr;
    mCount = mGranted = mBase = 0;
  }
  u32 getBase() const { return mBase; }
  u32 getCount() const { return mCount; }

 private:
  cPrimTexHandleManager* mpManager = nullptr;
  cPrimTexRecord* mpBlock = nullptr;
  u32 mCount = 0;
  u32 mGranted = 0;
  u32 mBase = 0;
};

// One 64-byte sprite vertex as the callers lay it out. addSprite packs it
// into the 32-byte primitive vertex: position; the last vertex's colour
// (RGBA8, alpha in the top byte); u and v in signed 4.12; the sprite
// parameter + 0x8000 and the shader parameter; for lit quads the first
// vertex's normal (color0) and tangent (color1) as signed bytes of
// component x 127.5 with its lighting byte (byte22) between them; last the
// draw group byte - 128.
struct cPrimSpriteVertex {
  f32 x, y, z;
  u32 value;  // the colour; its top byte (offset 15), the alpha, is read from the last vertex
  u32 unused16;
  u16 value16;  // shader parameter
  u8 byte22;    // lighting byte
  u8 unused23;
  f32 u, v;
  f32 color0[3];  // normal, read from the first vertex
  f32 unused44;
  f32 color1[3];  // tangent, read from the first vertex
  f32 unused60;
};
static_assert(sizeof(cPrimSpriteVertex) == 64 && offsetof(cPrimSpriteVertex, u) == 24 &&
              offsetof(cPrimSpriteVertex, color1) == 48);

namespace nPrim {
// Stable, descending by the 32-bit key (unsigned). Returns the array that
// holds the result: `keys` or `scratch` (count entries each).
cPrimTag* sortKeys(cPrimTag* keys, cPrimTag* scratch, u32 count);
// A depth as a float clamped into [0, limit]; NaN counts as 0.
f32 clampDepth(f32 depth, f32 limit);
inline u32 getAutoPriority() { return 0; }
// (row . (x, y, z, 1)) x scale, capped at 32765; negative and NaN give 0.
u32 getDepthPriority(const KxVector3& position, const KxVector4& row, f32 scale);
}  // namespace nPrim

// One draw-context slice's recorder.
class cPrim {
 public:
  static constexpr u32 SORT_KEY_COMPUTE = 0x7fff;
  static constexpr u32 MAX_SORT_KEY = 32766;
  static constexpr u32 MAX_PUSH = cPrimTagList::MAX_DEPTH - 1;
  // State bits of packets that carry the transform block.
  static constexpr u64 TRANSFORM_BITS = 0xF08900A000000000ull;
  static constexpr u32 SPRITE_VERTEX_SIZE = 32;
  static constexpr s32 DEPTH_OFFSET_LIMIT = 0x7fff0000;
  // Model-part priorities stay inside the draw context's 26 priority bits.
  static constexpr s64 MODEL_PRIORITY_MAX = 0x3fff000;

  void init(cPrimBufferManager* buffers, cPrimTexHandleManager* textures) {
    mBuffer.mpManager = buffers;
    mTexHandle.init(textures);
  }

  // ---- state stack: one depth with the tag list
  // Binds the top level to the context and takes its view.
  void bindDraw(cDraw* draw);
  u32 push(u8 value);
  u32 pop();
  cDraw* getDraw() const { return mLevel[mList.getDepth() - 1].draw; }
  u8 getValue() const { return mLevel[mList.getDepth() - 1].value; }
  u32 getDepth() const { return mList.getDepth() - 1; }  // pushes above the base level
  // Empties the buffer and the texture block, forgets the matrix and the model, unbinds.
  void reset();
  // Sorts the top level's keys in place.
  void sortTags(cPrimTag* scratch);

  // ---- recording
  u32 addSprite(const cPrimSpriteVertex* vertices, u32 n, u64 state, s32 depthBias, s32 sortKey, u32 alpha,
                bool withColour);
  u32 addPacket(const void* data, u32 length, u64 state, u32 primitiveType, s32 sortKey, u32 value1, u32 value2);
  s32 getSortKey(const KxVector3& position) const;
  // View depth of a position: positive in front of the camera.
  f32 getViewDepth(const KxVector3& p) const { return p.x * mViewRow.x + p.y * mViewRow.y + p.z * mViewRow.z + mViewRow.w; }
  void setTransform(const KxMatrix& m) {
    mTransform = m;
    mTransformChanged = true;
  }
  const void* getTransformBlock() const { return mpTransformBlock; }

  // ---- primitive models
  // Lights the model and binds its index buffer when it differs from the last one.
  void beginModel(cDraw* draw, u32 lightGroup, const KxSphere& bounds, const void* model, nDraw::IndexBuffer* indexBuffer,
                  s32 depthOffset);
  void setDepthOffset(s32 offset);
  s32 getDepthOffset() const { return mDepthOffset; }
  const void* getLastModel() const { return mpLastModel; }
  // The priority of a see-through model part at this view depth.
  u32 getModelPartPriority(f32 depth) const;
  // Model drawing for particles: the model, its light (position and group),
  // the 4-bit model mode, the draw order and the distance fade, kept for the
  // parts that follow (cPrimModel.cpp).
  struct ModelSetup {
    const void* model = nullptr;  // an rModel
    nDraw::Material* const* materials = nullptr;  // one per model material
    KxVector3 position;
    u32 drawValue = 0;
    u32 lightGroup = 0;
    u32 mode = 0;
    u32 fadeKind = 0;
    f32 fadeNear = 0.0f, fadeFar = 0.0f;
  };
  void setupModel(cDraw* draw, const void* model, nDraw::Material* const* materials, const KxVector3& position,
                  u32 drawValue, u32 lightGroup, u32 mode, s32 drawOrder, u32 fadeKind, f32 fadeNear, f32 fadeFar);
  // Draws the primitives of the set-up model's part that starts at primitive
  // `first` for one particle; `uvOffsets` holds one (u, v) pair per texture
  // layer. Returns the primitives drawn.
  u32 drawModelPart(cDraw* draw, u32 first, const KxMatrix& world, u32 colour, u32 shaderParam, u64 renderWord,
                    u32 drawGroup, f32 drawParam, const f32 (*uvOffsets)[2], u32 uvOffsetNum, u32 mode);
  const ModelSetup& getModelSetup() const { return mModelSetup; }

  cPrimTagList& getList() { return mList; }
  cPrimBuffer& getBuffer() { return mBuffer; }
  cPrimTexHandle& getTexHandle() { return mTexHandle; }

  // ---- records the particle draws attach for the primitive techniques
  // The light of the following draws: a position and a light value.
  struct LightRecord {
    f32 x, y, z;
    u32 value;
  };
  static_assert(sizeof(LightRecord) == 16);
  // One entry of the parameter list.
  struct ParamEntry {
    f32 a, b;
    u32 value;
  };
  // Frame memory of the bound draw context (16-byte aligned); null when none can be had.
  void* allocData(u32 bytes);
  const LightRecord* mpLight = nullptr;
  u8 mLightPresent = 0;
  const void* mpTexture2Param = nullptr;  // optional texture-2 parameter record
  ParamEntry* mpParams = nullptr;
  u32 mParamNum = 0;
  u8 mParamPresent = 0;

  u32 mLayer = 0;          // 5 bits, into sort bits 27-31
  u32 mPriorityBase = 0;   // 12 bits, into sort bits 0-11
  u32 mTextureIndex = 0;   // 10 bits, into state bits 16-25 of sprites
  bool mAlwaysTransparent = false;

 private:
  struct Level {
    u8 value;
    cDraw* draw;
    u32 spare;
  };
  // The packet's transform: a copy in frame memory while the transform changed.
  bool takeTransform(u64 state, const void** out) {
    *out = nullptr;
    return !(state & TRANSFORM_BITS) || takeTransformBlock(out);
  }
  bool takeTransformBlock(const void** out);
  u64 sortWord(u64 keyBits) const {
    return (keyBits & ((1ull << 27) - 1)) | (u64(mLayer & 0x1f) << 27) | (mPriorityBase & 0xfff);
  }

  cPrimTagList mList;
  cPrimBuffer mBuffer;
  Level mLevel[cPrimTagList::MAX_DEPTH] = {};
  KxVector4 mViewRow{0, 0, 0, 0};
  const void* mpTransformBlock = nullptr;
  bool mTransformChanged = true;
  s32 mDepthOffset = 0;
  KxMatrix mTransform = KxMatrix::IDENTITY;
  KxMatrix mView = KxMatrix::IDENTITY;
  const void* mpLastModel = nullptr;
  cPrimTexHandle mTexHandle;
  ModelSetup mModelSetup;
};
