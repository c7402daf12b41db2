#pragma once
// The render system: owns the device, the resource command ring, the GL state
// cache and the back buffer, hands each frame from the game thread to the
// main thread through four auto-reset events, and deletes released GPU
// objects once the last frame that used them has been executed. Frame N is
// recorded into list N mod 2 while the main thread executes list N - 1.
#include <pthread.h>

#include <atomic>

#include "engine/framework/cSystem.h"
#include "engine/render/cDraw.h"
#include "engine/render/cDrawExecutor.h"
#include "engine/render/cGLBackBuffer.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/cGLStateCache.h"
#include "engine/render/cRenderCommandRing.h"

namespace nDraw {
class Resource;
class Scene;
class Texture;
class FrameBuffer;
class VertexBuffer;
class IndexBuffer;
}

class sRender : public cSystem {
  KX_DECLARE_DTI(sRender)
 public:
  struct Setup {
    u32 commandMemory = 1u << 20;
    u32 vertexMemory = 2u << 20;
    u32 indexMemory = 512u << 10;
    u32 deferredReleaseCapacity = 2048;
    u32 msaaType = 0;
    u8 combineFilter = 1;
    u8 stencilBuffer = 0;
  };

  sRender();
  explicit sRender(const Setup& setup);
  ~sRender() override;
  void registerProperties(KxPropertyList* list) override;

  static sRender* get() { return spInstance.load(std::memory_order_acquire); }

  // Game thread.
  void beginFrame();
  void update() override;  // slot 7: the recording pass
  void waitFrameExecuted();

  // Main thread, at each display tick; `terminating` for the final hand-off.
  void executeFrame();
  void finalHandOff();
  // Main thread: before and after the view's drawable is resized; the
  // targets follow at the next frame begin.
  void willResize();
  void didResize();
  // Main thread, on entering the background: finishes all GL work.
  void finish();
  // When resources are unloaded: runs every pending release and drain now.
  void syncResources();
  static void syncFromResources();
  // Walks one recorded list (tags and their branches) into the executor.
  void executeList(const cDraw::Tag* tags, u32 count);
  // Draws the colour texture of the scene target of the context's layer into
  // the system copy frame buffer, with V swapped when `flip` is set.
  void copyToSystemTarget(cDraw* draw, bool flip);
  // A quad over the whole viewport of the context's target that samples
  // `texture` as "tBaseMap" with the given technique (0: "TSystem" "Copy").
  void drawScreenQuad(cDraw* draw, nDraw::Texture* texture, bool flip, u32 techniqueSet = 0, u32 pass = 0);
  // The one writer of full-screen quads: a four-vertex strip over the
  // context's viewport through input layout `layout` (its first float
  // element gets the position, the others the texture coordinates), drawn
  // with the context's state. The texture's first row, GL's bottom one,
  // lands at the bottom, or at the top with `flip`.
  static void writeScreenQuad(cDraw* draw, u32 layout, bool flip);
  nDraw::FrameBuffer* getSystemCopyFrameBuffer() const { return mpSystemCopyFrameBuffer; }
  // The screen-sized buffer filters copy the scene into before drawing it back.
  nDraw::FrameBuffer* getWorkBuffer() const { return mpWorkFrameBuffer; }
  // Binds the work buffer and copies the context's current layer into it
  // over the current viewport, mirrored vertically with `flip`; nothing when
  // the layer has no frame buffer.
  void copyToWorkBuffer(cDraw* draw, bool flip);
  // The names the post filters know the two by.
  nDraw::FrameBuffer* getWorkFrameBuffer() const { return getWorkBuffer(); }
  void copyLayerToWorkBuffer(cDraw* draw, bool flip) { copyToWorkBuffer(draw, flip); }
  nDraw::Texture* getSystemCopyTexture() const { return mpSystemCopyTexture; }
  cDraw& getMainDraw() { return mDraw; }
  cDrawExecutor& getExecutor() { return mExecutor; }
  // Branches nested deeper than the walk's stack are left out and counted.
  static constexpr u32 WALK_DEPTH = 256;
  u32 getSkippedBranchCount() const { return mSkippedBranches; }

  // Any thread: asks the main thread to drain the ring and waits until it has.
  void requestDrain();
  // Under the lock rule: keeps a GPU object until its last frame has executed.
  void deferRelease(nDraw::Resource* object);
  // Main thread: deletes every deferred object whose last frame has executed.
  void deleteReleasedObjects();

  bool isRenderThread() const { return pthread_equal(pthread_self(), mCreatorThread) != 0; }
  // The game thread or a job thread: it may ask for a drain and wait.
  static bool isJobPoolThread();

  // Frame numbers published for the GPU objects.
  static s32 getRecordingFrameNumber() { return sRecordingFrame.load(std::memory_order_acquire); }
  static s32 getExecutedFrameNumber() { return sExecutedFrame.load(std::memory_order_acquire); }
  s32 getRecordedFrames() const { return mRecordedFrames.load(std::memory_order_acquire); }
  s32 getExecutedFrames() const { return mExecutedFrames.load(std::memory_order_acquire); }
  u32 getDeferredCount() const { return mDeferredCount; }

  cGLDevice& getDevice() { return mDevice; }
  cRenderCommandRing& getRing() { return mRing; }
  cGLStateCache& getStateCache() { return mStateCache; }
  cGLBackBuffer& getBackBuffer() { return mBackBuffer; }
  // The frame buffers each draw layer renders into.
  nDraw::Scene* getScene() const { return mpScene; }
  nDraw::Scene* getPrimaryScene() const { return mpScene; }
  bool isDeviceReady() const { return mDeviceReady.load(std::memory_order_acquire); }

  // Frame memory handed out to draw contexts: a lock-free bump allocator.
  class MemorySource {
   public:
    void init(u8* base, u32 budget) {
      mpBase = base;
      mBudget = mFullBudget = budget;
      mUsed.store(0, std::memory_order_relaxed);
    }
    void reset() { mUsed.store(0, std::memory_order_release); }
    // Holds back `reserve` bytes of the budget, or gives them back; a used
    // count above the budget it returns to is clamped to it.
    void holdBack(u32 reserve) { mBudget = mFullBudget > reserve ? mFullBudget - reserve : 0; }
    void giveBack() {
      u32 used = mUsed.load(std::memory_order_acquire);
      if (used > mBudget) mUsed.store(mBudget, std::memory_order_release);
      mBudget = mFullBudget;
    }
    // Null when the new end would not stay below the budget. The counter
    // advances only for a request that fits, so one oversized request does not
    // make every later one of the frame fail.
    void* take(u32 bytes) {
      u32 old = mUsed.load(std::memory_order_relaxed);
      do {
        if (!mpBase || u64(old) + bytes >= mBudget) return nullptr;
      } while (!mUsed.compare_exchange_weak(old, old + bytes, std::memory_order_acq_rel, std::memory_order_relaxed));
      return mpBase + old;
    }
    u32 getUsed() const { return mUsed.load(std::memory_order_acquire); }
    u32 getBudget() const { return mBudget; }

   private:
    u8* mpBase = nullptr;
    u32 mBudget = 0;
    u32 mFullBudget = 0;
    std::atomic<u32> mUsed{0};
  };
  MemorySource& getCommandSource() { return mCommandSource; }
  MemorySource& getVertexSource() { return mVertexSource; }
  MemorySource& getIndexSource() { return mIndexSource; }
  // This frame's pool buffers and the start of their CPU data.
  nDraw::VertexBuffer* getFrameVertexBuffer() const { return mpFrameVertex[getRecordingRing() & 3]; }
  nDraw::IndexBuffer* getFrameIndexBuffer() const { return mpFrameIndex[getRecordingRing() & 3]; }
  u8* getFrameVertexBase() const { return mpVertexBase; }
  u8* getFrameIndexBase() const { return mpIndexBase; }
  u32 getVertexBudget() const { return mVertexBudget; }
  u32 getIndexBudget() const { return mIndexBudget; }
  // Tags of the list being recorded, and how many a list holds.
  void* getRecordingTags() const { return mpTags[mRecordingList.load(std::memory_order_acquire)]; }
  u32 getCommandCapacity() const { return mCommandCapacity; }
  s32 getRecordingList() const { return mRecordingList.load(std::memory_order_acquire); }
  s32 getExecutionList() const { return mExecutionList.load(std::memory_order_acquire); }
  s32 getRecordingRing() const { return mRecordingRing.load(std::memory_order_acquire); }
  s32 getExecutionRing() const { return mExecutionRing.load(std::memory_order_acquire); }
  // The recorded list of `list` (0 or 1): its sorted tags and their count.
  const cDraw::Tag* getListTags(s32 list) const { return mpListResult[list & 1]; }
  u32 getListCount(s32 list) const { return mListCount[list & 1]; }

  // Properties. The scene options take effect at the next frame begin.
  void setPresentInterval(u32 interval) { mPresentInterval.store(interval, std::memory_order_release); }
  u32 getPresentInterval() const { return mPresentInterval.load(std::memory_order_acquire); }
  bool getSceneCombineFilter() const { return mCombineFilter.load(std::memory_order_acquire); }
  void setSceneCombineFilter(bool on);
  bool getStencilBuffer() const { return mStencilBuffer.load(std::memory_order_acquire); }
  void setStencilBuffer(bool on);
  u32 getSceneMSAAType() const { return mMsaaType.load(std::memory_order_acquire); }
  void setSceneMSAAType(u32 type);
  f32 getMaxAniso() const { return mMaxAniso.load(std::memory_order_acquire); }
  void setMaxAniso(f32 value);
  bool isEnableFXAA() const { return mEnableFXAA; }
  bool isRebuildPending() const { return mRebuild.load(std::memory_order_acquire); }
  s32 getBackBufferWidth() const { return mBackBufferWidth.load(std::memory_order_acquire); }
  s32 getBackBufferHeight() const { return mBackBufferHeight.load(std::memory_order_acquire); }
  const Setup& getSetup() const { return mSetup; }

 private:
  enum { E_FRAME_STARTED, E_FRAME_EXECUTED, E_RECORDING_FINISHED, E_RING_DRAINED, EVENT_COUNT };

  void applyPresentInterval();
  // The primary scene and the system copy target at the screen's size.
  void buildMainTargets();
  void releaseMainTargets();
  void readBackBufferSize();
  void flipExecution();
  // The draws of the recording pass after the camera's.
  void recordOverlay(nDraw::Scene* scene);
  void recordSystemCopy(nDraw::Scene* scene);

  // Deferred objects whose last frame has executed, taken out of the list
  // under the lock and deleted after it.
  struct Executed {
    nDraw::Resource** objects = nullptr;
    u32 count = 0;
  };
  Executed takeExecutedLocked();
  void deleteExecuted(Executed& executed);
  bool growDeferredLocked();
  // Serves a pending drain request; true when there was one.
  bool serveDrainRequest();

  cGLDevice mDevice;
  cRenderCommandRing mRing;
  cGLStateCache mStateCache;
  cGLBackBuffer mBackBuffer;
  NativeEvent mEvent[EVENT_COUNT];
  cDrawExecutor mExecutor;
  std::atomic<bool> mDeviceReady{false};
  // Written by one thread at a time, handed over through the events.
  std::atomic<s32> mRecordingList{0};
  std::atomic<s32> mExecutionList{-1};
  std::atomic<s32> mRecordingRing{0};
  std::atomic<s32> mExecutionRing{-1};
  std::atomic<s32> mRecordedFrames{0};
  std::atomic<s32> mExecutedFrames{-1};
  std::atomic<bool> mDrainRequest{false};
  // Set with the end-of-recording signal: E2 also carries drain requests, and
  // two signals of an auto-reset event can merge into one.
  std::atomic<bool> mRecordingFinished{false};
  NativeMutex mDrainMutex;
  std::atomic<u32> mPresentInterval{1};
  u32 mAppliedPresentInterval = 0;
  std::atomic<bool> mRecording{false};
  nDraw::Resource** mpDeferred = nullptr;
  u32 mDeferredCapacity = 0;
  u32 mDeferredCount = 0;
  nDraw::Scene* mpScene = nullptr;
  nDraw::Texture* mpSystemCopyTexture = nullptr;
  nDraw::FrameBuffer* mpSystemCopyFrameBuffer = nullptr;
  nDraw::Texture* mpWorkTexture = nullptr;
  nDraw::FrameBuffer* mpWorkFrameBuffer = nullptr;
  std::atomic<bool> mCombineFilter{true};
  std::atomic<bool> mStencilBuffer{false};
  std::atomic<u32> mMsaaType{0};
  std::atomic<bool> mRebuild{false};
  std::atomic<f32> mMaxAniso{1.0f};
  bool mEnableFXAA = true;
  std::atomic<s32> mBackBufferWidth{0};  // the main thread re-reads them after a resize
  std::atomic<s32> mBackBufferHeight{0};
  s32 mScreenWidth = 0;
  s32 mScreenHeight = 0;
  cDraw mDraw;
  const cDraw::Tag* mpListResult[2] = {};
  u32 mListCount[2] = {};
  u32 mSkippedBranches = 0;
  Setup mSetup;
  pthread_t mCreatorThread;
  u8* mpCommandMemory[2] = {};
  void* mpTags[2] = {};
  u32 mCommandMemoryPerList = 0;
  u32 mCommandCapacity = 0;
  MemorySource mCommandSource;
  MemorySource mVertexSource;
  MemorySource mIndexSource;
  nDraw::VertexBuffer* mpFrameVertex[4] = {};
  nDraw::IndexBuffer* mpFrameIndex[4] = {};
  u8* mpVertexBase = nullptr;
  u8* mpIndexBase = nullptr;
  u32 mVertexBudget = 0;
  u32 mIndexBudget = 0;
  bool mPoolsLocked = false;
  void lockFramePools();
  void unlockFramePools();

  static std::atomic<sRender*> spInstance;
  static std::atomic<s32> sRecordingFrame;
  static std::atomic<s32> sExecutedFrame;
};
