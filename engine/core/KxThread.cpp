/*
 * Runs an overridable body on a native thread that is created at once but held at an event. start
 * opens the gate and lets the body call run; join opens it for a thread never started, which then
 * ends without running. The state lock makes start, join and the body agree on mStarted.
 */
#include "engine/core/KxThread.h"

KX_DEFINE_DTI(KxThread, KxObject, 0);

KxThread::KxThread(u32 stackSize, u64 userValue, const char* name, s32 core) : mUserValue(userValue) {
  nativeThreadInit(&mThread);
  nativeEventInit(&mStartGate, false);
  nativeMutexInit(&mStateLock);
  nativeThreadSetName(&mThread, name ? name : "Unnamed");
  nativeThreadSetCore(&mThread, core);
  // Comes last: the new thread uses the gate and the lock at once.
  nativeThreadCreate(&mThread, stackSize, &KxThread::body, this);
}

KxThread::~KxThread() {
  join();
  nativeThreadTerm(&mThread);
  nativeMutexTerm(&mStateLock);
  nativeEventTerm(&mStartGate);
}

void KxThread::run(u64) {}

void KxThread::start() {
  nativeMutexLock(&mStateLock);
  // Only the first call counts; a finished thread cannot be started again.
  if (mRunState.load() == 0 && !mStarted) {
    mStarted = true;
    mRunState.store(1, std::memory_order_release);
    nativeEventSet(&mStartGate);
  }
  nativeMutexUnlock(&mStateLock);
}

void KxThread::join() {
  nativeMutexLock(&mStateLock);
  if (mTerminate.load()) {
    nativeMutexUnlock(&mStateLock);
    return;
  }
  mTerminate.store(true, std::memory_order_release);
  if (!mStarted) nativeEventSet(&mStartGate);
  // Unlocked before the wait, because the body takes this lock too and could otherwise never end.
  nativeMutexUnlock(&mStateLock);
  nativeThreadJoin(&mThread);
  mRunState.store(2, std::memory_order_release);
}

void KxThread::body(void* argument) {
  auto* self = static_cast<KxThread*>(argument);
  nativeEventWait(&self->mStartGate, NATIVE_WAIT_INFINITE);
  // Only a thread that was started runs; join() opening the gate of a
  // never-started thread just lets it end.
  nativeMutexLock(&self->mStateLock);
  const bool started = self->mStarted;
  nativeMutexUnlock(&self->mStateLock);
  if (!started) return;
  self->run(self->mUserValue);
  nativeMutexLock(&self->mStateLock);
  self->mRunState.store(2, std::memory_order_release);
  nativeMutexUnlock(&self->mStateLock);
}
