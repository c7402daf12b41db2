#pragma once
// A main system on the stepped clock, with the test thread standing in for
// the game thread. Each frame() moves the clock and runs one frame start.
#include <gtest/gtest.h>

#include "engine/core/NativeThread.h"
#include "engine/core/NativeTime.h"
#include "engine/framework/sMain.h"

class MainSystemTest : public ::testing::Test {
 public:
  static constexpr u64 kTicksPerSecond = 1000000000u;
  static constexpr u64 kFrame30 = kTicksPerSecond / 30;

 protected:

  void SetUp() override {
    nativeSetManualClock(true, kTicksPerSecond);
    // A counter of 0 means "no previous frame" to the main system.
    nativeStepClock(kTicksPerSecond);
    if (!nativeIsMainThreadRegistered()) {
      nativeRegisterMainThread();
      mRegistered = true;
    }
    mpMain = createMain();
    ASSERT_NE(mpMain, nullptr);
    mpMain->setMainLoopThread(s32(nativeGetCurrentThreadId()));
  }

  void TearDown() override {
    delete mpMain;
    mpMain = nullptr;
    if (mRegistered) nativeUnregisterMainThread();
    mRegistered = false;
    nativeSetManualClock(false);
  }

  virtual sMain* createMain() { return new sMain; }

  // Moves the clock by `ticks` and runs one frame start.
  void frame(u64 ticks = kFrame30) {
    nativeStepClock(ticks);
    mpMain->signalFrame();
    mpMain->update();
  }

  sMain* mpMain = nullptr;
  bool mRegistered = false;
};
