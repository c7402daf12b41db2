#pragma once
// The render system: owns the device, the resource command ring, the GL state
// cache and the back buffer, hands each frame from the game thread to the
// main thread through four auto-reset events, and deletes released GPU
// objects once the last frame that used them has been executed.
// Not yet: command lists and their execution, the per-frame vertex and index
// buffers, the recording pass's drawing.
#include <pthread.h>

#include <atomic>

#include "engine/framework/cSystem.h"
#include "engine/render/cGLBackBuffer.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/cGLStateCache.h"
#include "engine/render/cRenderCommandRing.h"

namespace nDraw {
class Resource;
class Scene;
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

  static sRender* get() { return spInstance.load(std::memory_order_acquire); }

  // Game thread.
  void beginFrame();
  void update() override;  // slot 7: the recording pass
  void waitFrameExecuted();

  // Main thread, at each display tick; `terminating` for the final hand-off.
  void executeFrame();
  void finalHandOff();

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
  bool isDeviceReady() const { return mDeviceReady.load(std::memory_order_acquire); }

  // Frame memory handed out to draw contexts: a lock-free bump allocator.
  class MemorySource {
   public:
    void init(u8* base, u32 budget) {
      mpBase = base;
      mBudget = budget;
      mUsed.store(0, std::memory_order_relaxed);
    }
    void reset() { mUsed.store(0, std::memory_order_release); }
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
    std::atomic<u32> mUsed{0};
  };
  MemorySource& getCommandSource() { return mCommandSource; }
  MemorySource& getVertexSource() { return mVertexSource; }
  MemorySource& getIndexSource() { return mIndexSource; }
  // This frame's pool buffers and the start of their CPU data.
  nDraw::VertexBuffer* getFrameVertexBuffer() const { return mpFrameVertex[mRecordingRing]; }
  nDraw::IndexBuffer* getFrameIndexBuffer() const { return mpFrameIndex[mRecordingRing]; }
  u8* getFrameVertexBase() const { return mpVertexBase; }
  u8* getFrameIndexBase() const { return mpIndexBase; }
  u32 getVertexBudget() const { return mVertexBudget; }
  u32 getIndexBudget() const { return mIndexBudget; }
  // Tags of the list being recorded, and how many a list holds.
  void* getRecordingTags() const { return mpTags[mRecordingList]; }
  u32 getCommandCapacity() const { return mCommandCapacity; }
  bool getSceneCombineFilter() const { return mSetup.combineFilter != 0; }

  void setPresentInterval(u32 interval) { mPresentInterval.store(interval, std::memory_order_release); }
  u32 getPresentInterval() const { return mPresentInterval.load(std::memory_order_acquire); }
  const Setup& getSetup() const { return mSetup; }

 private:
  enum { E_FRAME_STARTED, E_FRAME_EXECUTED, E_RECORDING_FINISHED, E_RING_DRAINED, EVENT_COUNT };

  void applyPresentInterval();
  // Deletes the deferred objects whose last frame has executed (lock held).
  void deleteExecutedLocked();
  // Serves a pending drain request; true when there was one.
  bool serveDrainRequest();

  cGLDevice mDevice;
  cRenderCommandRing mRing;
  cGLStateCache mStateCache;
  cGLBackBuffer mBackBuffer;
  NativeEvent mEvent[EVENT_COUNT];
  std::atomic<bool> mDeviceReady{false};
  s32 mRecordingList = 0;
  s32 mExecutionList = -1;
  s32 mRecordingRing = 0;
  s32 mExecutionRing = -1;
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
  bool mDeletingDeferred = false;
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
