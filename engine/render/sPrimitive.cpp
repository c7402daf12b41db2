/*
 * Records primitive packets in several recorders and draws them in batches ordered by key.
 * beginFrame shares out the tag pool and resets the recorders, beginDraw pushes a list level,
 * getPrim hands out the recorder of the caller's slice, and endDraw sorts, merges and emits the
 * top level before popping it. emit joins neighbouring packets that agree in layer, transform,
 * state and reduced depth; closing a batch sets its state on the draw context and has writeBatch
 * fill the vertices and indices. Recorders, managers and pools are built in init and may be used
 * only while mState is 1.
 */
#include "engine/render/sPrimitive.h"

#include <algorithm>
#include <cstring>
#include <numbers>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/effect/sEffect.h"
#include "engine/framework/sMain.h"
#include "engine/render/cDraw.h"
#include "engine/render/nDrawInputLayout.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rTexture.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sPrimitive, cSystem, 0);
KX_DEFINE_DTI(cBlendState, KxObject, 0);

std::atomic<sPrimitive*> sPrimitive::spInstance{nullptr};

namespace {

// This type and the site number together select one SHADER_HANDLE_HOLDER instantiation, so a new
// name needs a number no other name here uses.
struct PrimSites {};
#define KX_HANDLE(site, name) SHADER_HANDLE_HOLDER<PrimSites, site>::get(name)
#define KX_PASS(site, set, name) SHADER_HANDLE_HOLDER<PrimSites, site>::get(set, name)
#define KX_MEMBER(site, name) SHADER_HANDLE_HOLDER<PrimSites, site>::getMember(name)

// Order matters: techniqueOf treats everything from T2_SIMPLE on as belonging to the 2D set.
enum Technique : u8 { T_NONE, T_SIMPLE, T_POLYLINE, T_POLYLINE_NORMALIZE, T_DEFAULT, T_PARTICLE, T_PARTICLE_NT,
                      T2_SIMPLE, T2_POLYLINE, T2_DEFAULT, T2_SPRITE };
enum Layout : u8 { IA_POLYGON, IA_POLYLINE, IA_SPRITE, IA_NT };

// The technique and input layout of a type below 16, by state bit 54.
struct TypeEntry {
  Technique technique[2];  // without bit 54, with it
  Layout layout[2];
};
// Indexed by the low bits of the packet state. Type 4 shows the effect of bit 54: without it the
// row gives T_PARTICLE_NT with IA_NT, with it T_PARTICLE with IA_SPRITE.
constexpr TypeEntry kTypes[16] = {
    {{T_SIMPLE, T_SIMPLE}, {IA_POLYGON, IA_POLYGON}},                          // 0
    {{T_SIMPLE, T_SIMPLE}, {IA_POLYGON, IA_POLYGON}},                          // 1
    {{T_POLYLINE_NORMALIZE, T_POLYLINE}, {IA_POLYLINE, IA_POLYLINE}},          // 2
    {{T_DEFAULT, T_DEFAULT}, {IA_POLYGON, IA_POLYGON}},                        // 3
    {{T_PARTICLE_NT, T_PARTICLE}, {IA_NT, IA_SPRITE}},                         // 4
    {{T_PARTICLE, T_PARTICLE}, {IA_SPRITE, IA_SPRITE}},                        // 5
    {{T_SIMPLE, T_SIMPLE}, {IA_POLYGON, IA_POLYGON}},                          // 6
    {{T_POLYLINE_NORMALIZE, T_POLYLINE}, {IA_POLYGON, IA_POLYGON}},            // 7
    {{T2_SIMPLE, T2_SIMPLE}, {IA_POLYGON, IA_POLYGON}},                        // 8
    {{T2_SIMPLE, T2_SIMPLE}, {IA_POLYGON, IA_POLYGON}},                        // 9
    {{T2_POLYLINE, T2_POLYLINE}, {IA_POLYLINE, IA_POLYLINE}},                  // 10
    {{T2_DEFAULT, T2_DEFAULT}, {IA_POLYGON, IA_POLYGON}},                      // 11
    {{T2_DEFAULT, T2_SPRITE}, {IA_SPRITE, IA_SPRITE}},                         // 12
    {{T2_DEFAULT, T2_SPRITE}, {IA_SPRITE, IA_SPRITE}},                         // 13: bit 54 for the 2D particles' layout
    {{T2_SIMPLE, T2_SIMPLE}, {IA_POLYGON, IA_POLYGON}},                        // 14
    {{T2_POLYLINE, T2_POLYLINE}, {IA_POLYGON, IA_POLYGON}},                    // 15
};

u32 layoutHandle(Layout l) {
  switch (l) {
    case IA_POLYLINE: return KX_HANDLE(1, "IAPrimitivePolyline");
    case IA_SPRITE: return KX_HANDLE(2, "IAPrimitiveSprite");
    case IA_NT: return KX_HANDLE(3, "IAPrimitiveNT");
    default: return KX_HANDLE(4, "IAPrimitivePolygon");
  }
}

// The technique set's handle and the technique's index (-1 when either is missing).
s32 techniqueOf(Technique t, u32* set) {
  if (t >= T2_SIMPLE) {
    *set = KX_HANDLE(10, "TPrimitive2D");
    if (!*set) return -1;
    switch (t) {
      case T2_SIMPLE: return KX_PASS(11, *set, "Simple");
      case T2_POLYLINE: return KX_PASS(12, *set, "Polyline");
      case T2_DEFAULT: return KX_PASS(13, *set, "Default");
      default: return KX_PASS(14, *set, "Sprite");
    }
  }
  *set = KX_HANDLE(20, "TPrimitive");
  // T_NONE leaves here, so the default case below is reached only by T_PARTICLE_NT.
  if (!*set || t == T_NONE) return -1;
  switch (t) {
    case T_SIMPLE: return KX_PASS(21, *set, "Simple");
    case T_POLYLINE: return KX_PASS(22, *set, "Polyline");
    case T_POLYLINE_NORMALIZE: return KX_PASS(23, *set, "PolylineNormalize");
    case T_DEFAULT: return KX_PASS(24, *set, "Default");
    case T_PARTICLE: return KX_PASS(25, *set, "Particle");
    default: return KX_PASS(26, *set, "ParticleNT");
  }
}

constexpr u32 VERTEX_SIZE = cPrim::SPRITE_VERTEX_SIZE;

// A vertex copy whose fourth word is 0: the shaders do not show it, so the
// segments to and from it join strips without a visible connector.
void writeHidden(u8* out, const u8* vertex) {
  std::memcpy(out, vertex, VERTEX_SIZE);
  std::memset(out + 12, 0, 4);
}

}  // namespace

// ------------------------------------------------------------------ batch streams

u32 nPrim::getTopology(u32 type) {
  // Callers may pass the low half of a state word, since the mask keeps just the type. Packets of
  // topology 4 are joined by repeated indices, those of topology 2 by hidden vertices.
  switch (type & 0x1f) {
    case 2: case 3: case 4: case 10: case 11: case 12: case 13: return 4;
    default: return 2;
  }
}

// Must agree exactly with what writeBatch emits, because the vertex and index space is allocated
// from these sums. For topology 4, a packet of 4 vertices takes 5 indices when first and 6
// afterwards; one of 5 takes 7, then 8. For topology 2, 3 vertices become 5 vertices and 5
// indices.
void nPrim::countPacket(u32 topology, u32 n, bool first, u32* vertices, u32* indices) {
  if (n == 0) {
    *vertices = *indices = 0;
  } else if (topology == 4) {
    *vertices = n;
    *indices = n + (n & 1) + 1 + (first ? 0 : 1);
  } else {
    *vertices = *indices = n + 2;
  }
}

u32 nPrim::writeBatch(const cPrimTag* keys, u32 count, u8* vertices, u16* indices) {
  // j is the batch-relative number of the next vertex. drawn also tells whether a packet precedes
  // this one, so skipped packets must not raise it.
  u32 j = 0, drawn = 0;
  for (u32 k = 0; k < count; ++k) {
    const cPrimPacket* p = keys[k].packet;
    if (!p || !p->value1 || !p->data) continue;
    const u32 n = p->value1;
    const u8* src = static_cast<const u8*>(p->data);
    if (getTopology(u32(p->state)) == 4) {
      // Repeating the first index here and the last one below makes the joining triangles
      // degenerate. Two packets of 4 give 0 1 2 3 3, then 4 4 5 6 7 7.
      if (drawn) *indices++ = u16(j);
      for (u32 i = 0; i < n; ++i) *indices++ = u16(j + i);
      // An odd packet gets one more repeat, so the first real index of each packet falls on an
      // even position and its triangles keep their winding.
      if (n & 1) *indices++ = u16(j + n - 1);
      *indices++ = u16(j + n - 1);
      std::memcpy(vertices, src, u64(n) * VERTEX_SIZE);
      vertices += u64(n) * VERTEX_SIZE;
      j += n;
    } else {
      // Three vertices a, b, c are written as hidden a, a, b, c, hidden c. The segment to the next
      // packet then runs between two hidden vertices.
      writeHidden(vertices, src);
      std::memcpy(vertices + VERTEX_SIZE, src, u64(n) * VERTEX_SIZE);
      writeHidden(vertices + u64(n + 1) * VERTEX_SIZE, src + u64(n - 1) * VERTEX_SIZE);
      vertices += u64(n + 2) * VERTEX_SIZE;
      for (u32 i = 0; i < n + 2; ++i) *indices++ = u16(j + i);
      j += n + 2;
    }
    ++drawn;
  }
  return drawn;
}

// ------------------------------------------------------------------ life cycle

sPrimitive::sPrimitive(u32 bufferBytes, u32 tagBytes) {
  init(bufferBytes, tagBytes);
  // The instance is published even when init fails; getPrim, beginDraw, endDraw and beginFrame
  // then turn back at their mState test.
  spInstance.store(this, std::memory_order_release);
}

sPrimitive::~sPrimitive() {
  // The shared pointer is given up before the pools are freed, so get the order right when adding
  // teardown steps.
  kxReleaseInstance(spInstance, this);
  release();
}

void sPrimitive::registerProperties(KxPropertyList* list) {
  // Only tuning values are listed. The pools, the managers, mFrameSliceNum and mParallelEmit stay
  // out.
  cSystem::registerProperties(list);
  list->addField<KX_PROP_BOOL>("mOcclusionVTF", this, &mOcclusionVTF);
  list->addField<KX_PROP_BOOL>("mDrawPrimitive", this, &mDrawPrimitive);
  list->addField<KX_PROP_U32>("mDepthDiv", this, &mDepthDiv);
  list->addField<KX_PROP_F32>("mIntensityScale", this, &mIntensityScale);
  list->addField<KX_PROP_U32>("mSceneClampType", this, &mSceneClampType);
  list->addField<KX_PROP_F32>("mSceneClampRange", this, &mSceneClampRange);
  list->addField<KX_PROP_U32>("mPrimModelLtNum", this, &mPrimModelLtNum);
  list->addField<KX_PROP_F32>("mPrimAlphaClip", this, &mPrimAlphaClip);
  list->addField<KX_PROP_F32>("mDepthCmpLimit", this, &mDepthCmpLimit);
  list->addField<KX_PROP_U32>("mScreenPassLayer", this, &mScreenPassLayer);
  list->addField<KX_PROP_F32>("mVolumeScale", this, &mVolumeScale);
  list->addField<KX_PROP_BOOL>("mVolumeEnable", this, &mVolumeEnable);
  list->addField<KX_PROP_F32>("mParallaxScale", this, &mParallaxScale);
  list->addField<KX_PROP_U32>("mParallaxMinLoop", this, &mParallaxMinLoop);
  list->addField<KX_PROP_U32>("mParallaxMaxLoop", this, &mParallaxMaxLoop);
  list->addField<KX_PROP_F32>("mParallaxFadeStart", this, &mParallaxFadeStart);
  list->addField<KX_PROP_F32>("mParallaxFadeEnd", this, &mParallaxFadeEnd);
  list->addField<KX_PROP_BOOL>("mParallaxEnable", this, &mParallaxEnable);
  list->addField<KX_PROP_F32>("mNearStart", this, &mNearStart);
  list->addField<KX_PROP_F32>("mNearEnd", this, &mNearEnd);
  list->addField<KX_PROP_F32>("mFarStart", this, &mFarStart);
  list->addField<KX_PROP_F32>("mFarEnd", this, &mFarEnd);
  list->addField<KX_PROP_F32>("mRefractZThreshold", this, &mRefractZThreshold);
  list->addField<KX_PROP_F32>("mRefractZBlur", this, &mRefractZBlur);
  list->addField<KX_PROP_U32>("mReductionDist", this, &mReductionDist);
  list->addField<KX_PROP_BOOL>("mAutoReduction", this, &mAutoReduction);
  list->addField<KX_PROP_U32>("mScreenLayout", this, &mScreenLayout);
  list->addField<KX_PROP_U32>("mVirtualScrW", this, &mVirtualScrW);
  list->addField<KX_PROP_U32>("mVirtualScrH", this, &mVirtualScrH);
}

bool sPrimitive::init(u32 bufferBytes, u32 tagBytes) {
  NativeScopedLock lock(&mMutex);
  // A repeated call while running changes nothing. After release the state is 2, so init can build
  // everything again.
  if (mState == 1) return true;
  KxAllocator* a = DTI.getAllocator();
  if (!a) return false;
  mpTexRecords = static_cast<cPrimTexRecord*>(a->allocate(sizeof(cPrimTexRecord) * cPrimTexHandleManager::CAPACITY, 16));
  mpBufferMemory = bufferBytes ? static_cast<u8*>(a->allocate(bufferBytes, 16)) : nullptr;
  mpTagMemory = tagBytes ? a->allocate(tagBytes, 16) : nullptr;
  // A size of 0 is allowed and leaves its pointer null, so null counts as a failure only when
  // bytes were asked for. On failure whatever was obtained is returned and mState stays as it was.
  if (!mpTexRecords || (bufferBytes && !mpBufferMemory) || (tagBytes && !mpTagMemory)) {
    if (mpTexRecords) a->free(mpTexRecords);
    if (mpBufferMemory) a->free(mpBufferMemory);
    if (mpTagMemory) a->free(mpTagMemory);
    mpTexRecords = nullptr, mpBufferMemory = nullptr, mpTagMemory = nullptr;
    return false;
  }
  mpTexManager = new cPrimTexHandleManager;
  mpTexManager->init(mpTexRecords, cPrimTexHandleManager::CAPACITY, &mMutex);
  mRecorderNum = RECORDER_NUM;
  mpBufferManager = new cPrimBufferManager;
  mpBufferManager->init(mpBufferMemory, bufferBytes, &mMutex);
  mpTagManager = new cPrimTagManager;
  mpTagManager->init(mpTagMemory, tagBytes);
  // The recorders come after the managers because they are initialised with pointers to them.
  for (u32 i = 0; i < mRecorderNum; ++i) {
    mpPrim[i] = new cPrim;
    mpPrim[i]->init(mpBufferManager, mpTexManager);
  }
  cPrimTagList* lists[RECORDER_MAX];
  for (u32 i = 0; i < mRecorderNum; ++i) lists[i] = &mpPrim[i]->getList();
  mpTagManager->distribute(lists, mRecorderNum);
  resetRecorders();
  // Set last, once the recorders have their tag lists, since the other methods take 1 to mean that
  // all pointers are valid.
  mState = 1;
  return true;
}

void sPrimitive::release() {
  NativeScopedLock lock(&mMutex);
  if (mState != 1) return;
  // Teardown runs against the order of use: recorders refer to the managers, and the managers were
  // given the raw memory freed last.
  for (cPrim*& p : mpPrim) {
    delete p;
    p = nullptr;
  }
  delete mpTexManager;
  delete mpBufferManager;
  delete mpTagManager;
  mpTexManager = nullptr;
  mpBufferManager = nullptr;
  mpTagManager = nullptr;
  KxAllocator* a = DTI.getAllocator();
  if (a) {
    a->free(mpTexRecords);
    if (mpBufferMemory) a->free(mpBufferMemory);
    if (mpTagMemory) a->free(mpTagMemory);
  }
  mpTexRecords = nullptr, mpBufferMemory = nullptr, mpTagMemory = nullptr;
  mState = 2;
}

void sPrimitive::resetRecorders() {
  for (u32 i = 0; i < mRecorderNum; ++i)
    if (mpPrim[i]) mpPrim[i]->reset();
}

void sPrimitive::beginFrame() {
  if (mState != 1) return;
  u32 n = mFrameSliceNum;
  if (!n) {
    const sMain* main = sMain::get();
    n = main ? main->getJobThreadNum() : 1;
  }
  // The clamp keeps at least one recorder supplied and never names more than exist: a job thread
  // count of 0 becomes 1.
  n = std::clamp<u32>(n, 1, mRecorderNum);
  cPrimTagList* lists[RECORDER_MAX];
  for (u32 i = 0; i < mRecorderNum; ++i) lists[i] = &mpPrim[i]->getList();
  mpTagManager->distribute(lists, n);
  // Recorders beyond n get an empty list instead of last frame's tag memory, which distribute has
  // just shared out among the first n.
  for (u32 i = n; i < mRecorderNum; ++i) lists[i]->init(nullptr, nullptr, 0);
  resetRecorders();
  mpTexManager->reset();
  mpBufferManager->reset();
}

// ------------------------------------------------------------------ recording

cPrim* sPrimitive::getPrim(cDraw* draw, u32 layer, u32 priority) {
  if (mState != 1) return nullptr;
  // The slice index picks the recorder, so draws with different slice indices record into separate
  // ones. A null draw uses recorder 0; an index past the last recorder gives null.
  const u32 slice = draw ? draw->getSliceIndex() : 0;
  cPrim* prim = slice < mRecorderNum ? mpPrim[slice] : nullptr;
  if (!prim) return nullptr;
  prim->bindDraw(draw);
  // Five bits match the layer field that emit takes from the top of the key. The priority keeps
  // bits 8 to 19, so 0x12345 becomes 0x123.
  prim->mLayer = layer & 0x1f;
  prim->mPriorityBase = (priority >> 8) & 0xfff;
  return prim;
}

cPrim* sPrimitive::getPrimByType(cDraw* draw, u32 type, u32 priority) {
  return getPrim(draw, type == 2 ? 10 : 5, priority);
}

u32 sPrimitive::beginDraw(cDraw* draw, cDraw*, u32 sliceCount, bool) {
  if (mState != 1) return 1;
  // With no slices only the draw's own recorder gains a level, otherwise every recorder does.
  // endDraw must be called with the matching form, or the pushes and pops no longer pair up. The
  // result is 0 on success.
  if (sliceCount == 0) {
    const u32 slice = draw ? draw->getSliceIndex() : 0;
    cPrim* prim = slice < mRecorderNum ? mpPrim[slice] : nullptr;
    return !prim || prim->push(0) != PRIM_OK;
  }
  u32 failed = 0;
  for (u32 i = 0; i < mRecorderNum; ++i) failed |= mpPrim[i]->push(1) != PRIM_OK;
  return failed;
}

void* sPrimitive::allocTemporary(u64 bytes) {
  KxAllocator* a = kxGetTemporaryAllocator();
  return a && bytes ? a->allocate(bytes, 16) : nullptr;
}

void sPrimitive::freeTemporary(void* p) {
  if (KxAllocator* a = kxGetTemporaryAllocator(); a && p) a->free(p);
}

void sPrimitive::sortJob(u64 argument) {
  // The argument is the address of an entry in endDraw's stack array, so endDraw may not leave
  // before the job has run. emitJob has the same condition.
  const SortJob* job = reinterpret_cast<const SortJob*>(argument);
  job->prim->sortTags(job->scratch);
}

void sPrimitive::emitJob(u64 argument) { emit(*reinterpret_cast<const Range*>(argument)); }

u32 sPrimitive::endDraw(cDraw* draw, cDraw* slices, u32 sliceCount, u32 colorMask) {
  if (mState != 1) return 1;
  sMain* main = sMain::get();
  if (sliceCount == 0 || !slices) {
    const u32 slice = draw ? draw->getSliceIndex() : 0;
    cPrim* prim = slice < mRecorderNum ? mpPrim[slice] : nullptr;
    if (!prim) return 1;
    const u32 n = prim->getList().getTopCount();
    if (n) {
      // Without scratch memory this level is not drawn, but it is still popped below, so the
      // recorder's levels stay balanced.
      auto* scratch = static_cast<cPrimTag*>(allocTemporary(u64(n) * sizeof(cPrimTag)));
      if (scratch) {
        const cPrimTag* sorted = nPrim::sortKeys(prim->getList().getTopKeys(), scratch, n);
        emit(Range{draw, 0, sorted, n, prim->getValue(), colorMask});
        // sorted may point into the scratch, which is why the scratch is freed only after emit.
        freeTemporary(scratch);
      }
    }
    return prim->pop() != PRIM_OK;
  }

  u32 total = 0;
  for (u32 i = 0; i < mRecorderNum; ++i) total += mpPrim[i]->getList().getTopCount();
  // Twice the total: the first half takes the merged keys, the second half is sort scratch. With
  // 30 and 50 keys the block holds 160 tags, the merge fills 0 to 79, and the scratch parts start
  // at 80 and 110.
  cPrimTag* merged = total ? static_cast<cPrimTag*>(allocTemporary(u64(total) * 2 * sizeof(cPrimTag))) : nullptr;
  if (merged) {
    // Each sort job owns its part of the scratch.
    SortJob jobs[RECORDER_MAX];
    cPrimTag* scratch = merged + total;
    for (u32 i = 0; i < mRecorderNum; ++i) {
      jobs[i] = SortJob{mpPrim[i], scratch};
      const u32 n = mpPrim[i]->getList().getTopCount();
      scratch += n;
      // Fewer than two keys are already in order, so no job is spent on them.
      if (n < 2) continue;
      if (main)
        main->addJob(this, &sPrimitive::sortJob, u64(reinterpret_cast<uintptr_t>(&jobs[i])));
      else
        sortJob(u64(reinterpret_cast<uintptr_t>(&jobs[i])));
    }
    // The merge below relies on sorted lists, so the sort jobs have to be complete at this point.
    if (main) main->runJob(sMain::JOB_MODE_ARG64);

    // Larger key first; on equal keys the second recorder's entry first.
    const cPrimTag* a = mpPrim[0]->getList().getTopKeys();
    const cPrimTag* aEnd = a + mpPrim[0]->getList().getTopCount();
    const cPrimTag* b = mRecorderNum > 1 ? mpPrim[1]->getList().getTopKeys() : nullptr;
    const cPrimTag* bEnd = b ? b + mpPrim[1]->getList().getTopCount() : nullptr;
    cPrimTag* out = merged;
    while (a < aEnd && b < bEnd) *out++ = b->key() >= a->key() ? *b++ : *a++;
    while (a < aEnd) *out++ = *a++;
    while (b < bEnd) *out++ = *b++;
    const u32 count = u32(out - merged);

    const u32 ranges = std::min(sliceCount, RECORDER_MAX);
    Range range[RECORDER_MAX];
    // The merged keys are cut into consecutive runs and the last range takes the remainder: 10
    // keys over 3 ranges give 3, 3 and 4. With 2 keys over 4 ranges, part is 0 and the last range
    // gets both.
    const u32 part = count / ranges;
    for (u32 j = 0; j < ranges; ++j) {
      const u32 n = j + 1 == ranges ? count - part * j : part;
      // Each range has its own draw context, so ranges can be emitted in parallel. Its number j
      // goes into the draw priority, which keeps batches of equal depth in range order.
      range[j] = Range{&slices[j], j, merged + u64(part) * j, n, mpPrim[j < mRecorderNum ? j : 0]->getValue(),
                       colorMask};
    }
    if (mParallelEmit && main) {
      for (u32 j = 0; j < ranges; ++j)
        if (range[j].count) main->addJob(this, &sPrimitive::emitJob, u64(reinterpret_cast<uintptr_t>(&range[j])));
      main->runJob(sMain::JOB_MODE_ARG64_SAME);
    } else {
      for (u32 j = 0; j < ranges; ++j) emit(range[j]);
    }
    freeTemporary(merged);
  }
  u32 failed = 0;
  // Every recorder is popped even after one fails, since each was pushed in beginDraw.
  for (u32 i = 0; i < mRecorderNum; ++i) failed |= mpPrim[i]->pop() != PRIM_OK;
  return failed;
}

// ------------------------------------------------------------------ emission

void sPrimitive::writeViewConstants(cDraw* draw) {
  const KxRect vp = draw->getViewport();
  f32 w = f32(vp.right - vp.left), h = f32(vp.bottom - vp.top);
  const sMain* main = sMain::get();
  const u32 orientation = main ? main->getDeviceOrientation() : 1;
  // Orientations 2 and 4 are quarter turns, so width and height trade places. Without sMain the
  // orientation counts as 1, which means no swap and no rotation.
  if (orientation == 2 || orientation == 4) std::swap(w, h);
  // An empty viewport yields 0 instead of a division by zero. For 1280 by 720 the constant is
  // 1/1280, -1/720, -1/1280, 1/720.
  const f32 iw = w > 0 ? 1.0f / w : 0.0f, ih = h > 0 ? 1.0f / h : 0.0f;
  const f32 size[4] = {iw, -ih, -iw, ih};
  const f32 pi = std::numbers::pi_v<f32>;
  const f32 rotation[4] = {orientation == 2 ? 1.5f * pi : orientation == 4 ? 0.5f * pi : orientation == 3 ? pi : 0.0f,
                           0, 0, 0};
  sScene::writeConstants(draw, KX_HANDLE(30, "CBPrimitiveView"),
                         {{KX_MEMBER(31, "fPrimInvViewportSize"), size, 1},
                          {KX_MEMBER(32, "fPrimDeviceRotation"), rotation, 1}});
}

void sPrimitive::getBatchOrder(const cPrimPacket& first, u32 packetLayer, u32 slice, u32* layer, u32* priority) const {
  const u32 p = u32(first.sort >> 12) & 0x7fff;
  // A larger 15-bit depth value gives a smaller m, and 32766 or above gives 0. For p of 1000, m is
  // 31766.
  const u32 m = p < 32766 ? 32766 - p : 0;
  // Bit 0 is the lowest bit of the type, so odd types go to layer 8 along with packets that have
  // bit 21 set.
  if (!(first.state & 1) && !(first.state & (1ull << 21))) {
    *layer = packetLayer;
    // The shift leaves m * 32, at most 1048512 and so below bit 20, where mScreenPassLayer starts.
    // The low 5 bits are free for the slice.
    if (packetLayer == 10)
      *priority = ((m * 4096) >> 7) | (slice & 0x1f) | (mScreenPassLayer << 20);
    else
      *priority = m * 2048 | (slice & 0x7ff);  // 26 bits: the context keeps no more
  } else {
    *layer = 8;
    *priority = ((m * 256) & 0x7ff000) | (slice & 0xfff);
  }
}

u32 sPrimitive::emit(const Range& range) {
  cDraw* draw = range.draw;
  if (!range.count || !range.keys || !draw) return 0;
  draw->setLayer(5);
  // Per-context setup comes before the first batch, because every slice has a draw context of its
  // own.
  draw->markConstantsDirty();
  writeViewConstants(draw);

  // The open batch lives here, on the emitting thread's stack.
  struct Batch {
    u32 start, end;
    const cPrimPacket* first;
    u32 layer, priority, vertices, indices;
  } b{};
  const u32 div = getDepthDiv();
  u32 drawn = 0;
  auto close = [&] {
    u32 layer, priority;
    // Order matters in this block: setBatchDepth reads the layer back from the draw, and
    // setBatchBlend can switch on all colour writes, so the caller's mask has to follow it.
    getBatchOrder(*b.first, b.layer, range.slice, &layer, &priority);
    draw->setLayer(layer);
    draw->setPriority(priority);
    setBatchState(draw, *b.first);
    setBatchBlend(draw, *b.first);
    if (range.colorMask != 0xf)
      draw->setColorWriteMask(range.colorMask & 1, range.colorMask & 2, range.colorMask & 4, range.colorMask & 8);
    setBatchDepth(draw, *b.first);
    drawn += drawBatch(draw, range.keys + b.start, b.end - b.start, b.vertices, b.indices);
    b.first = nullptr;
  };
  for (u32 k = 0; k < range.count; ++k) {
    const cPrimPacket* p = range.keys[k].packet;
    // Empty packets neither draw nor end a batch. They may lie inside its key span, where
    // writeBatch passes over them again.
    if (!p || !p->value1) continue;
    // The key holds the layer in its top 5 bits and a 15-bit depth below, starting at bit 12.
    // 0x50003000 is layer 10, depth 3.
    const u32 key = range.keys[k].key();
    const u32 layer = key >> 27, priority = (key >> 12) & 0x7fff;
    const u32 topology = nPrim::getTopology(u32(p->state));
    u32 v, i;
    if (b.first) {
      // Counted as a following packet here, since joining costs the extra leading index; a packet
      // that opens a batch is counted again as the first.
      nPrim::countPacket(topology, p->value1, false, &v, &i);
      // State bits 26 to 31 may differ; all others must match, the type included, so a batch has a
      // single topology. div is a shift: with 3, depths 8 to 15 can join while 16 starts a new
      // batch. The batch takes its draw order from its first packet.
      if (layer == b.layer && p->transform == b.first->transform &&
          ((p->state ^ b.first->state) & ~0xFC000000ull) == 0 && (priority >> div) == (b.priority >> div) &&
          b.vertices + v <= BATCH_LIMIT && b.indices + i <= BATCH_LIMIT) {
        b.end = k + 1;
        b.vertices += v;
        b.indices += i;
        continue;
      }
      close();
    }
    nPrim::countPacket(topology, p->value1, true, &v, &i);
    if (v > BATCH_LIMIT || i > BATCH_LIMIT) continue;  // too large for 16-bit indices
    b = Batch{k, k + 1, p, layer, priority, v, i};
  }
  if (b.first) close();
  return drawn;
}

void sPrimitive::setBatchState(cDraw* draw, const cPrimPacket& first) {
  const u64 state = first.state;
  const u32 type = u32(state) & 0x1f;
  const u32 bit54 = u32(state >> 54) & 1;
  // Types from 16 up have no row in the table: they keep the technique already set and use the
  // polygon layout.
  if (type < 16) {
    u32 set = 0;
    const s32 index = techniqueOf(kTypes[type].technique[bit54], &set);
    if (set && index >= 0) draw->setTechnique(set, u32(index));
  }
  draw->setInputLayout(layoutHandle(type < 16 ? kTypes[type].layout[bit54] : IA_POLYGON));
  sScene* scene = sScene::get();
  const sEffect* effect = sEffect::get();
  // Bit 3 is part of the type, so types 8 to 15 are never fogged. For the others bit 44 turns fog
  // off, and without an sEffect fog counts as enabled.
  const bool fog = !(state & (1ull << 3)) && !(state & (1ull << 44)) && (!effect || effect->getFogEnable());
  if (scene) scene->setupFog(draw, fog);
  if (scene && type == 3 && first.data) {
    // Lit sprite quads take the scene's light of the models' default group
    // where the batch starts; unlit ones read none of it.
    f32 at[3];
    // The position comes from the first three floats of the packet's first vertex. With radius 0
    // the lights are chosen for that point, not for the extent of the batch.
    std::memcpy(at, first.data, sizeof at);
    const KxSphere bounds{at[0], at[1], at[2], 0.0f};
    scene->setupAmbient(draw, SPRITE_LIGHT_GROUP, bounds);
    scene->setupLighting(draw, SPRITE_LIGHT_GROUP, mPrimModelLtNum, bounds, true);
  }
  onBatchMatrix(draw, first.transform);

  const u32 baseMap = KX_HANDLE(40, "tBaseMap");
  const u32 coord = KX_HANDLE(41, "CBPrimitiveCoord");
  const u32 invSize = KX_MEMBER(42, "fPrimInvTextureSize");
  // The texture handle is a 10-bit index in which 0 means untextured.
  const u32 index = u32(state >> 16) & 0x3ff;
  if (index) {
    const cPrimTexRecord* record = mpTexManager ? mpTexManager->getRecord(index) : nullptr;
    nDraw::Texture* texture = nullptr;
    // word[1] holds a pointer whose type depends on the kind bit: an rTexture, which may have no
    // texture, or an nDraw::Texture used directly. Reading it without testing the kind would cast
    // to the wrong type.
    if (record && (record->word[0] & cPrimTexRecord::KIND_RESOURCE)) {
      const auto* resource = reinterpret_cast<const rTexture*>(uintptr_t(record->word[1]));
      texture = resource ? resource->getTexture() : nullptr;
    } else if (record && (record->word[0] & cPrimTexRecord::KIND_DEVICE)) {
      texture = reinterpret_cast<nDraw::Texture*>(uintptr_t(record->word[1]));
    }
    if (!texture) return;
    if (baseMap) draw->setTexture(baseMap, texture);
    const u32 w = texture->getWidth(), h = texture->getHeight();
    const f32 size[4] = {w ? 1.0f / f32(w) : 0.0f, h ? 1.0f / f32(h) : 0.0f, 0, 0};
    sScene::writeConstants(draw, coord, {{invSize, size, 1}});
    const u32 slot = KX_HANDLE(43, "SSPrimitive");
    const u32 sampler = (state & (1ull << 34)) ? KX_HANDLE(44, "SSWrapPoint") : KX_HANDLE(45, "SSWrapLinear");
    const sShader* shader = sShader::get();
    const sShader::Entry* entry = shader && sampler ? shader->getObject(sampler) : nullptr;
    if (slot && entry) draw->setSamplerStateFlags(slot, entry->value, 0);
  } else {
    // Untextured packets sample the white texture, so the same shaders serve both cases.
    if (baseMap && scene) draw->setTexture(baseMap, scene->getWhiteTexture());
    const f32 size[4] = {1.0f / 4096, 1.0f / 4096, 0, 0};
    sScene::writeConstants(draw, coord, {{invSize, size, 1}});
  }
}

void sPrimitive::setBatchBlend(cDraw* draw, const cPrimPacket& first) {
  const KxColor none(0, 0, 0, 0);
  // The 11 bits from bit 5 select the blend. Values without a case use mode 0.
  switch (u32(first.state >> 5) & 0x7ff) {
    case 0: draw->setBlendMode(2, none); break;  // source alpha and one, added
    case 1: draw->setBlendMode(1, none); break;  // source alpha and one minus source alpha
    case 5: draw->setBlendMode(3, none); break;  // source alpha and one, reverse-subtracted
    case 6:
      draw->enableBlend();
      draw->setBlendFunc(2, 3, 1, none);
      draw->setColorWriteMask(true, true, true, true);
      break;
    default: draw->setBlendMode(0, none); break;
  }
}

void sPrimitive::setBatchDepth(cDraw* draw, const cPrimPacket& first) {
  const u64 s = first.state;
  u32 mode = 0;
  // Clearing the low bit makes 10 and 11 both compare as 10, so layers 0 to 9 take their mode from
  // bits 35 and 36 and higher layers keep 0. With both bits the mode is 3, with only bit 35 it is
  // 0, with only bit 36 it is 1, with neither 2.
  if ((draw->getLayer() & ~1u) < 10) {
    const bool b35 = s & (1ull << 35), b36 = s & (1ull << 36);
    mode = b35 && b36 ? 3 : b35 ? 0 : b36 ? 1 : 2;
  }
  draw->setDepthStencilMode(mode, 0);
  draw->setCullMode((s & (1ull << 49)) ? 1 : 4);
}

u32 sPrimitive::drawBatch(cDraw* draw, const cPrimTag* keys, u32 count, u32 vertices, u32 indices) {
  if (!mDrawPrimitive || !count || !vertices || !indices) return 0;
  const cPrimPacket* first = nullptr;
  // Any packet of the batch can supply the topology, since emit joins only equal types; null ones
  // are passed over.
  for (u32 k = 0; k < count && !first; ++k) first = keys[k].packet;
  if (!first) return 0;
  // The pools are laid out by the bound layout: anything but 32 bytes a vertex would overrun them.
  const sShader* shader = sShader::get();
  // The layout is looked up through the handle that setBatchState bound, so that call has to come
  // first.
  const nDraw::InputLayout* layout = shader ? shader->getInputLayout(draw->getInputLayoutHandle()) : nullptr;
  if (!layout || layout->getStride() != VERTEX_SIZE) return 0;
  draw->setPrimitiveType(nPrim::getTopology(u32(first->state)));
  u32 drawn = 0;
  if (draw->beginDraw()) {
    u16* index = nullptr;
    // index is filled in by the allocation and may be used only when the returned vertex pointer
    // is not null. Otherwise drawn stays 0.
    if (auto* out = static_cast<u8*>(draw->allocIndexedVertices(0, vertices, indices, &index)))
      drawn = nPrim::writeBatch(keys, count, out, index);
  }
  draw->endDraw();
  return drawn;
}
