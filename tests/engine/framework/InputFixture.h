#pragma once
// The input systems' world: a headless view that the test feeds with touches
// on the main thread (the test thread), a delegate with the device type and
// orientation the test sets, and a main system on the stepped clock whose
// frame start the test runs, standing in for the game thread.
#include <gtest/gtest.h>

#include "engine/core/NativeThread.h"
#include "engine/core/NativeTime.h"
#include "engine/framework/sMain.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSView.h"

class InputTestDelegate : public iOSAppDelegate {
 public:
  void setDeviceType(s32 type) { mDeviceType = type; }
};

class InputTest : public ::testing::Test {
 public:
  static constexpr u64 kTicksPerSecond = 1000000000u;

 protected:
  void SetUp() override {
    nativeSetManualClock(true, kTicksPerSecond);
    nativeStepClock(kTicksPerSecond);  // a counter of 0 means "no frame yet"
    if (!nativeIsMainThreadRegistered()) {
      nativeRegisterMainThread();
      mRegistered = true;
    }
    iOSAppDelegate::setFrameworkAppDelegate(&mDelegate);
    mpView = new iOSView(viewWidth(), viewHeight(), 1.0f);
    mpMain = new sMain;
    ASSERT_NE(mpMain, nullptr);
    mpMain->setMainLoopThread(s32(nativeGetCurrentThreadId()));
  }

  void TearDown() override {
    delete mpMain;
    mpMain = nullptr;
    delete mpView;
    mpView = nullptr;
    native::setGestureSet(1);
    iOSAppDelegate::setFrameworkAppDelegate(nullptr);
    if (mRegistered) nativeUnregisterMainThread();
    mRegistered = false;
    nativeSetManualClock(false);
  }

  virtual f64 viewWidth() const { return 320.0; }
  virtual f64 viewHeight() const { return 480.0; }

  // A new main view of this size; the main system reads it again.
  void resizeView(f64 width, f64 height) {
    delete mpView;
    mpView = new iOSView(width, height, 1.0f);
    mpMain->updateScreenSize();
  }

  // Moves the clock by `ms` milliseconds and runs one frame start.
  void frameStart(u64 ms) {
    nativeStepClock(ms * (kTicksPerSecond / 1000));
    mpMain->signalFrame();
    mpMain->update();
  }

  static iOSTouch touch(u64 hash, f64 x, f64 y, s32 phase) { return iOSTouch{hash, x, y, phase}; }

  InputTestDelegate mDelegate;
  iOSView* mpView = nullptr;
  sMain* mpMain = nullptr;
  bool mRegistered = false;
};
