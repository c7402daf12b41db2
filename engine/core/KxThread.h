#pragma once
// A named thread whose body is its run slot; it waits at its start gate
// until started.
#include <atomic>

#include "engine/core/KxObject.h"
#include "engine/core/NativeThread.h"

class KxThread : public KxObject {
  KX_DECLARE_DTI(KxThread)
 public:
  KxThread() : KxThread(4096, 0, nullptr, -1) {}
  KxThread(u32 stackSize, u64 userValue, const char* name, s32 core);
  ~KxThread() override;

  virtual void run(u64 userValue);  // slot 6: the thread body

  void start();
  // Sets the terminate flag, starts a thread that never started (its body
  // then returns without running) and waits for it.
  void join();
  void setPriority(s32 priorityClass) { nativeThreadSetPriority(&mThread, priorityClass); }
  bool isTerminated() const { return mTerminate.load(std::memory_order_acquire); }
  s32 getRunState() const { return mRunState.load(std::memory_order_acquire); }
  const char* getName() const { return mThread.name; }
  u64 getUserValue() const { return mUserValue; }
  const NativeThread& getNativeThread() const { return mThread; }

 private:
  static void body(void* self);

  NativeThread mThread;
  NativeEvent mStartGate;  // an event, so that any thread may open it
  NativeMutex mStateLock;
  u64 mUserValue;
  std::atomic<bool> mTerminate{false};
  std::atomic<s32> mRunState{0};  // 0 created, 1 started, 2 finished
  bool mStarted = false;         // start() was called, under the state lock
};
