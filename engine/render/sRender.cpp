#include "engine/render/sRender.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/framework/sMain.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawResource.h"
#include "engine/render/nDrawScene.h"
#include "platform/ios/NativeBridge.h"

KX_DEFINE_DTI(sRender, cSystem, 0);

std::atomic<sRender*> sRender::spInstance{nullptr};
std::atomic<s32> sRender::sRecordingFrame{0};
std::atomic<s32> sRender::sExecutedFrame{-1};

sRender::sRender() : sRender(Setup{}) {}

sRender::sRender(const Setup& setup) : mSetup(setup) {
  for (NativeEvent& e : mEvent) nativeEventInit(&e, false);
  nativeMutexInit(&mDrainMutex);
  spInstance.store(this, std::memory_order_release);
  mOwnLock = true;
  mCreatorThread = pthread_self();

  mDeferredCapacity = setup.deferredReleaseCapacity ? setup.deferredReleaseCapacity : 1;
  if (KxAllocator* a = DTI.getAllocator())
    mpDeferred = static_cast<nDraw::Resource**>(a->allocate(u64(mDeferredCapacity) * sizeof(void*), 16));
  if (!mpDeferred) mDeferredCapacity = 0;
  mCommandMemoryPerList = setup.commandMemory / 32 * 16;
  mCommandCapacity = (setup.commandMemory / 32) * 2 / 7;
  if (KxAllocator* a = DTI.getAllocator())
    for (int i = 0; i < 2; ++i) {
      mpCommandMemory[i] = static_cast<u8*>(a->allocate(mCommandMemoryPerList, 16));
      mpTags[i] = a->allocate(u64(mCommandCapacity) * 16, 16);
    }
  mCommandSource.init(mpCommandMemory[0], mpCommandMemory[0] ? mCommandMemoryPerList : 0);

  sRecordingFrame.store(mRecordedFrames.load(), std::memory_order_release);
  sExecutedFrame.store(mExecutedFrames.load(), std::memory_order_release);

  // The device is set up once, on this (the main) thread with the view's context current.
  mDevice.probe();
  cGLDevice::setCurrent(&mDevice);
  mStateCache.init(getGLAllocator());
  cGLStateCache::setCurrent(&mStateCache);
  mBackBuffer.create();
  // The primary scene: the frame's targets at the screen's size.
  mpScene = new nDraw::Scene({mBackBuffer.getStorageWidth(), mBackBuffer.getStorageHeight(), s32(setup.msaaType),
                              KxColor(64, 64, 64, 255), setup.combineFilter, setup.stencilBuffer});
  // One vertex and one index buffer for each of the four frames in flight.
  mVertexBudget = setup.vertexMemory / 64 * 16;
  mIndexBudget = setup.indexMemory / 64 * 16;
  for (int i = 0; i < 4; ++i) {
    mpFrameVertex[i] = new nDraw::VertexBuffer(mVertexBudget, nDraw::USAGE_DYNAMIC, nullptr);
    mpFrameIndex[i] = new nDraw::IndexBuffer(mIndexBudget, nDraw::USAGE_DYNAMIC, nullptr);
  }
  mRing.drain();
  mDeviceReady.store(true, std::memory_order_release);
}

sRender::~sRender() {
  mDeviceReady.store(false, std::memory_order_release);
  if (mPoolsLocked) unlockFramePools();
  for (int i = 0; i < 4; ++i) {
    delete mpFrameVertex[i];  // no frame runs any more
    delete mpFrameIndex[i];
    mpFrameVertex[i] = nullptr;
    mpFrameIndex[i] = nullptr;
  }
  if (mpScene) mpScene->release();
  mpScene = nullptr;
  // Pending deletions run with an advancing frame number until none remain.
  while (mDeferredCount) {
    sExecutedFrame.fetch_add(1, std::memory_order_acq_rel);
    deleteReleasedObjects();
    mRing.drain();
  }
  mRing.drain();
  mBackBuffer.destroy();
  if (KxAllocator* a = DTI.getAllocator())
    for (int i = 0; i < 2; ++i) {
      if (mpCommandMemory[i]) a->free(mpCommandMemory[i]);
      if (mpTags[i]) a->free(mpTags[i]);
    }
  if (mpDeferred)
    if (KxAllocator* a = DTI.getAllocator()) a->free(mpDeferred);
  mpDeferred = nullptr;
  if (cGLStateCache::get() == &mStateCache) cGLStateCache::setCurrent(nullptr);
  if (cGLDevice::get() == &mDevice) cGLDevice::setCurrent(nullptr);
  sRender* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
  nativeMutexTerm(&mDrainMutex);
  for (NativeEvent& e : mEvent) nativeEventTerm(&e);
}

bool sRender::isJobPoolThread() {
  sMain* main = sMain::get();
  return main && main->getJobThreadIndex() != -1;
}

// ------------------------------------------------------------------ game thread

void sRender::lockFramePools() {
  nDraw::VertexBuffer* vb = mpFrameVertex[mRecordingRing];
  nDraw::IndexBuffer* ib = mpFrameIndex[mRecordingRing];
  mpVertexBase = vb ? vb->lock(nDraw::LOCK_WRITE, 0) : nullptr;
  mpIndexBase = ib ? ib->lock(nDraw::LOCK_WRITE, 0) : nullptr;
  mVertexSource.init(mpVertexBase, mpVertexBase ? mVertexBudget : 0);
  mIndexSource.init(mpIndexBase, mpIndexBase ? mIndexBudget : 0);
  const u32 frame = u32(sRecordingFrame.load(std::memory_order_acquire));
  if (vb) vb->setRefFrame(frame);
  if (ib) ib->setRefFrame(frame);
  mPoolsLocked = true;
}

void sRender::unlockFramePools() {
  if (!mPoolsLocked) return;
  const u32 vertexUsed = mVertexSource.getUsed(), indexUsed = mIndexSource.getUsed();
  if (nDraw::VertexBuffer* vb = mpFrameVertex[mRecordingRing]) vb->unlock(vertexUsed < mVertexBudget ? vertexUsed : mVertexBudget);
  if (nDraw::IndexBuffer* ib = mpFrameIndex[mRecordingRing]) ib->unlock(indexUsed < mIndexBudget ? indexUsed : mIndexBudget);
  mpVertexBase = mpIndexBase = nullptr;
  mPoolsLocked = false;
}

void sRender::beginFrame() {
  mCommandSource.init(mpCommandMemory[mRecordingList], mpCommandMemory[mRecordingList] ? mCommandMemoryPerList : 0);
  sRecordingFrame.store(mRecordedFrames.load(std::memory_order_acquire), std::memory_order_release);
  // The frame pools stay locked from here to the end of the recording pass.
  if (!mPoolsLocked) lockFramePools();
  mRecording.store(true, std::memory_order_release);
  nativeEventSet(&mEvent[E_FRAME_STARTED]);
}

void sRender::update() {
  unlockFramePools();
  mRecordingList = mRecordingList ^ 1;
  mRecordingRing = (mRecordingRing + 1) & 3;
  mRecordingFinished.store(true, std::memory_order_release);
  nativeEventSet(&mEvent[E_RECORDING_FINISHED]);
}

void sRender::waitFrameExecuted() {
  nativeEventWait(&mEvent[E_FRAME_EXECUTED], NATIVE_WAIT_INFINITE);
  mRecordedFrames.fetch_add(1, std::memory_order_acq_rel);
  mRecording.store(false, std::memory_order_release);
}

// ------------------------------------------------------------------ main thread

void sRender::applyPresentInterval() {
  const u32 interval = mPresentInterval.load(std::memory_order_acquire);
  if (interval == mAppliedPresentInterval) return;
  mAppliedPresentInterval = interval;
  native::setFrameInterval(interval);
}

bool sRender::serveDrainRequest() {
  if (!mDrainRequest.exchange(false, std::memory_order_acq_rel)) return false;
  deleteReleasedObjects();
  mRing.drain();
  nativeEventSet(&mEvent[E_RING_DRAINED]);
  return true;
}

void sRender::executeFrame() {
  if (!isDeviceReady()) return;
  if (!nativeEventWait(&mEvent[E_FRAME_STARTED], 100)) {
    applyPresentInterval();
    while (serveDrainRequest()) {
    }
    mRing.drain();
    glFlush();
    return;
  }
  applyPresentInterval();
  sExecutedFrame.store(mExecutedFrames.load(std::memory_order_acquire), std::memory_order_release);
  if (mExecutionList < 0)
    ++mExecutionList;  // the first frame has nothing recorded yet
  else
    mExecutionList ^= 1;
  mExecutionRing = (mExecutionRing + 1) & 3;

  for (;;) {
    nativeEventWait(&mEvent[E_RECORDING_FINISHED], NATIVE_WAIT_INFINITE);
    serveDrainRequest();
    if (mRecordingFinished.exchange(false, std::memory_order_acq_rel)) break;
  }
  serveDrainRequest();
  deleteReleasedObjects();
  mRing.drain();
  nativeEventSet(&mEvent[E_FRAME_EXECUTED]);
  mExecutedFrames.fetch_add(1, std::memory_order_acq_rel);
}

void sRender::finalHandOff() {
  if (!nativeEventWait(&mEvent[E_FRAME_STARTED], 100)) {
    deleteReleasedObjects();
    mRing.drain();
    return;
  }
  if (mExecutionList < 0)
    ++mExecutionList;
  else
    mExecutionList ^= 1;
  mExecutionRing = (mExecutionRing + 1) & 3;
  while (serveDrainRequest()) {
  }
  deleteReleasedObjects();
  mRing.drain();
  nativeEventSet(&mEvent[E_FRAME_EXECUTED]);
  mExecutedFrames.fetch_add(1, std::memory_order_acq_rel);
}

// ------------------------------------------------------------------ any thread

void sRender::requestDrain() {
  nativeMutexLock(&mDrainMutex);
  mDrainRequest.store(true, std::memory_order_release);
  nativeEventSet(&mEvent[E_RECORDING_FINISHED]);
  nativeEventWait(&mEvent[E_RING_DRAINED], NATIVE_WAIT_INFINITE);
  nativeMutexUnlock(&mDrainMutex);
}

void sRender::deferRelease(nDraw::Resource* object) {
  if (!object) return;
  Lock lock(this);
  // Full: first make room from what has executed, and grow only if that is not enough.
  // A destructor run by that deletion may release more: it only appends.
  if (mDeferredCount == mDeferredCapacity && !mDeletingDeferred) deleteExecutedLocked();
  if (mDeferredCount == mDeferredCapacity) {
    // Grow rather than write past the end or delete an object a frame may still use.
    KxAllocator* a = DTI.getAllocator();
    const u32 capacity = mDeferredCapacity ? mDeferredCapacity * 2 : 64;
    auto* grown = a ? static_cast<nDraw::Resource**>(a->allocate(u64(capacity) * sizeof(void*), 16)) : nullptr;
    if (!grown) return;  // out of memory: the object is kept for ever, never freed early
    if (mpDeferred) {
      std::memcpy(grown, mpDeferred, mDeferredCount * sizeof(void*));
      a->free(mpDeferred);
    }
    mpDeferred = grown;
    mDeferredCapacity = capacity;
  }
  mpDeferred[mDeferredCount++] = object;
}

void sRender::deleteReleasedObjects() {
  Lock lock(this);
  deleteExecutedLocked();
}

void sRender::deleteExecutedLocked() {
  if (mDeletingDeferred) return;
  mDeletingDeferred = true;
  const bool mainThread = isRenderThread();
  const s32 executed = sExecutedFrame.load(std::memory_order_acquire);
  u32 kept = 0;
  for (u32 i = 0; i < mDeferredCount; ++i) {
    nDraw::Resource* object = mpDeferred[i];
    if (s32(object->getRefFrame()) >= executed) {
      mpDeferred[kept++] = object;
      continue;
    }
    // Its destructor pushes the device object's release.
    // Only the main thread drains; others wait in the push as the ring allows.
    if (mainThread && mRing.getPendingCount() >= cRenderCommandRing::SLOT_COUNT - 1) mRing.drain();
    delete object;
  }
  mDeferredCount = kept;
  mDeletingDeferred = false;
}
