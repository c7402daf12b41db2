#pragma once
// The immediate primitive system: one recorder per draw-context slice with
// its per-frame pools. Units record sprites, lines and polygons between
// beginDraw and endDraw of the unit draw pass; endDraw sorts every recorded
// packet back to front, merges runs that share their state into batches and
// draws them into the slices with the primitive techniques.
#include <atomic>

#include "engine/framework/cSystem.h"
#include "engine/render/cPrim.h"

class cDraw;
class KxPropertyList;

namespace nPrim {
// The draw context's topology code of a primitive type: 4 strips, 2 the rest.
u32 getTopology(u32 type);
// What a packet of n vertices writes into a batch: topology 2 n + 2 vertices
// and indices; topology 4 n vertices and n + (n odd) + 1 indices, plus one
// unless it opens the batch.
void countPacket(u32 topology, u32 n, bool first, u32* vertices, u32* indices);
// Writes the batch's vertices (32 bytes each) and 16-bit indices; returns
// the packets written. The buffers hold what countPacket gives.
u32 writeBatch(const cPrimTag* keys, u32 count, u8* vertices, u16* indices);
}  // namespace nPrim

// Blend settings the primitive system carries; nothing reads them.
class cBlendState : public KxObject {
  KX_DECLARE_DTI(cBlendState)
 public:
  u32 mWord[2] = {2, 1};
  u8 mData[128] = {};
};

class sPrimitive : public cSystem {
  KX_DECLARE_DTI(sPrimitive)
 public:
  static constexpr u32 RECORDER_MAX = 8;
  static constexpr u32 RECORDER_NUM = 2;
  static constexpr u32 BATCH_LIMIT = 65534;  // vertices and 16-bit indices of one batch
  static constexpr u32 TEXTURE_BLOCK = cPrimTexHandle::BLOCK_RECORDS;
  // The light group whose lights shade lit sprite strips.
  static constexpr u32 SPRITE_LIGHT_GROUP = 1;

  // A run of sorted key entries drawn into one slice's context.
  struct Range {
    cDraw* draw;
    u32 slice;
    const cPrimTag* keys;
    u32 count;
    u32 value;
    // Colour channels the batches may write (bits red, green, blue, alpha):
    // a batch's blend preset opens all four, and a caller drawing into one
    // channel keeps the others closed.
    u32 colorMask = 0xf;
  };

  sPrimitive(u32 bufferBytes = 1u << 20, u32 tagBytes = 1u << 20);
  ~sPrimitive() override;

  static sPrimitive* get() { return spInstance.load(std::memory_order_acquire); }

  void registerProperties(KxPropertyList* list) override;  // slot 4
  void update() override {}                                 // slot 7
  virtual void beginFrame();                                // slot 10: the frame reset
  virtual void endFrame() {}                                // slot 11
  virtual bool init(u32 bufferBytes, u32 tagBytes);         // slot 14
  virtual void release();                                   // slot 15
  // Slots 16-20: the emission steps; emit returns the packets drawn.
  virtual u32 emit(const Range& range);
  virtual void setBatchState(cDraw* draw, const cPrimPacket& first);
  virtual u32 drawBatch(cDraw* draw, const cPrimTag* keys, u32 count, u32 vertices, u32 indices);
  virtual void setBatchDepth(cDraw* draw, const cPrimPacket& first);
  virtual void setBatchBlend(cDraw* draw, const cPrimPacket& first);
  virtual void onBatchMatrix(cDraw*, const void*) {}  // slot 21
  virtual void resetRecorders();                      // slot 22

  // ---- recording
  // The recorder of the context's slice, bound to it with the layer (low 5
  // bits) and the priority base (priority >> 8). Null without pools.
  cPrim* getPrim(cDraw* draw, u32 layer, u32 priority);
  // Layer 10 for type 2 (screen primitives), 5 for any other type.
  cPrim* getPrimByType(cDraw* draw, u32 type, u32 priority);
  // Around the unit draw pass; slice count 0 when it is not split. Non-zero
  // when a push or pop failed.
  u32 beginDraw(cDraw* draw, cDraw* slices, u32 sliceCount, bool all = true);
  u32 endDraw(cDraw* draw, cDraw* slices, u32 sliceCount, u32 colorMask = 0xf);

  u32 getState() const { return mState; }
  cPrim* getRecorder(u32 i) const { return i < mRecorderNum ? mpPrim[i] : nullptr; }
  u32 getRecorderNum() const { return mRecorderNum; }
  const cPrimTexHandleManager* getTexHandleManager() const { return mpTexManager; }
  const cPrimBufferManager* getBufferManager() const { return mpBufferManager; }
  const cPrimTagManager* getTagManager() const { return mpTagManager; }
  // Slices of this frame; the job thread count unless set.
  void setFrameSliceNum(u32 n) { mFrameSliceNum = n; }
  void setParallelEmit(bool on) { mParallelEmit = on; }
  bool getParallelEmit() const { return mParallelEmit; }
  u32 getDepthDiv() const { return mDepthDiv < 15 ? mDepthDiv : 15; }
  // The context layer and priority a batch is drawn with.
  void getBatchOrder(const cPrimPacket& first, u32 packetLayer, u32 slice, u32* layer, u32* priority) const;

  // ---- settings (see the effect and particle code for their meaning)
  u32 mScreenLayout = 0;
  u32 mVirtualScrW = 1280, mVirtualScrH = 720;
  u32 mReductionDist = 100;
  f32 mNearStart = 256, mNearEnd = 512, mFarStart = 1024, mFarEnd = 2048;
  f32 mVolumeScale = 10;
  f32 mIntensityScale = 1;
  f32 mParallaxScale = 1;
  f32 mParallaxFadeStart = 800, mParallaxFadeEnd = 1000;
  u32 mParallaxMinLoop = 4, mParallaxMaxLoop = 64;
  u32 mPrimModelLtNum = 8;
  // The light mode new model units of particles take: the lights a primitive model gets.
  u32 getLightMode() const { return mPrimModelLtNum; }
  f32 mPrimAlphaClip = 0.001f;
  f32 mDepthCmpLimit = 1;
  bool mParallaxEnable = true, mVolumeEnable = true;
  bool mAutoReduction = false;
  bool mOcclusionVTF = true;
  bool mDrawPrimitive = true;
  u32 mDepthDiv = 4;
  f32 mRefractZBlur = 1;
  f32 mRefractZThreshold = 0;
  u32 mScreenPassLayer = 0;
  f32 mSceneClampRange = 0.05f;
  u32 mSceneClampType = 1;

 private:
  struct SortJob {
    cPrim* prim;
    cPrimTag* scratch;
  };
  // Jobs: the argument points at the job's own record.
  void sortJob(u64 argument);
  void emitJob(u64 argument);
  void writeViewConstants(cDraw* draw);
  static void* allocTemporary(u64 bytes);
  static void freeTemporary(void* p);
  u32 popAll(cDraw* draw, u32 sliceCount);

  u32 mState = 0;
  cPrim* mpPrim[RECORDER_MAX] = {};
  u32 mRecorderNum = RECORDER_NUM;
  cPrimTexHandleManager* mpTexManager = nullptr;
  cPrimBufferManager* mpBufferManager = nullptr;
  cPrimTagManager* mpTagManager = nullptr;
  cBlendState mBlendState;
  cPrimTexRecord* mpTexRecords = nullptr;
  u8* mpBufferMemory = nullptr;
  void* mpTagMemory = nullptr;
  u32 mFrameSliceNum = 0;
  bool mParallelEmit = true;

  static std::atomic<sPrimitive*> spInstance;
};
