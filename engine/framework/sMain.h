#pragma once
// The engine's main system: paces the game thread to the display tick and
// ends the frame loop on request.
// Not yet: delta time, pause and single step, orientation, job threads.
#include <atomic>

#include "engine/framework/cSystem.h"

class sMain : public cSystem {
  KX_DECLARE_DTI(sMain)
 public:
  sMain();
  ~sMain() override;

  static sMain* get() { return spInstance.load(std::memory_order_acquire); }

  void update() override;            // slot 7: frame start
  virtual void requestQuit();        // slot 11
  virtual void setThreadPriorities();  // slot 12

  bool isQuit() const { return mQuit.load(std::memory_order_acquire); }
  // Called by the display tick on the platform's main thread.
  void signalFrame() { nativeEventSet(&mFrameEvent); }
  void setMainLoopThread(s32 id) { mMainLoopThread = id; }
  s32 getMainLoopThread() const { return mMainLoopThread; }

 protected:
  std::atomic<bool> mQuit{false};
  NativeEvent mFrameEvent;
  s32 mMainLoopThread = -1;

 private:
  static std::atomic<sMain*> spInstance;
};
