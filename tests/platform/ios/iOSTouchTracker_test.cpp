// The window's finger tracker on a headless view: which physical gestures a
// run of touches makes, as the game's gesture handles (gesture set 3) and the
// single-touch state of gesture set 1 see them.
#include "platform/ios/iOSTouchTracker.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/ios/NativeBridge.h"
#include "platform/ios/NativeGestureHandle.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSView.h"

namespace {

using T = iOSTouchTracker;

// Records every callback as a letter: b began, c changed, e ended, x cancelled.
class Recorder : public native::GestureHandle {
 public:
  using native::GestureHandle::GestureHandle;
  void began(const native::GestureInfo* i) override { note('b', i); }
  void changed(const native::GestureInfo* i) override { note('c', i); }
  void ended(const native::GestureInfo* i) override { note('e', i); }
  void cancelled(const native::GestureInfo* i) override { note('x', i); }
  void note(char c, const native::GestureInfo* i) {
    calls += c;
    last = *i;
  }
  std::string calls;
  native::GestureInfo last{};
};

class iOSTouchTrackerTest : public ::testing::Test {
 public:
  void SetUp() override {
    iOSAppDelegate::setFrameworkAppDelegate(&mDelegate);
    mpView = new iOSView(320, 480, 1.0f);
    mTracker.setView(mpView);
  }
  void TearDown() override {
    for (Recorder* r : mHandles) delete r;
    delete mpView;
    native::setGestureSet(1);
    iOSAppDelegate::setFrameworkAppDelegate(nullptr);
  }
  // The game's handles: touches, the three taps each waiting for the next,
  // one swipe for every direction, pinch and rotation.
  void gameHandles() {
    native::setGestureSet(3);
    auto make = [this](s32 kind, u32 taps, Recorder* dependOn) {
      auto* r = new Recorder(kind, 1, taps);
      EXPECT_TRUE(native::gesture::createHandle(r, dependOn));
      mHandles.push_back(r);
      return r;
    };
    mTouch = make(native::GESTURE_TOUCH, 0, nullptr);
    mTriple = make(native::GESTURE_TAP, 3, nullptr);
    mDouble = make(native::GESTURE_TAP, 2, mTriple);
    mSingle = make(native::GESTURE_TAP, 1, mDouble);
    for (u32 i = 0; i < 4; ++i) mSwipe[i] = make(native::GESTURE_SWIPE, 1u << i, nullptr);
    mPinch = make(native::GESTURE_PINCH, 0, nullptr);
    mRotation = make(native::GESTURE_ROTATION, 0, nullptr);
    mpView->runMainThreadWork();
  }
  // The swipes show as the letters of the directions whose handle ended.
  std::string calls() const {
    std::string swipes;
    for (u32 i = 0; i < 4; ++i)
      for (char c : mSwipe[i]->calls) swipes += c == 'e' ? "rlud"[i] : '?';
    return mSingle->calls + "|" + mDouble->calls + "|" + mTriple->calls + "|" + swipes + "|" + mPinch->calls + "|" +
           mRotation->calls;
  }
  void tap(u64 at, f64 x = 100, f64 y = 100) {
    mTracker.began(1, x, y, at);
    mTracker.ended(1, x, y, at + 50);
  }

  iOSAppDelegate mDelegate;
  iOSView* mpView = nullptr;
  iOSTouchTracker mTracker;
  std::vector<Recorder*> mHandles;
  Recorder *mTouch = nullptr, *mSingle = nullptr, *mDouble = nullptr, *mTriple = nullptr;
  Recorder* mSwipe[4] = {};  // right, left, up, down
  Recorder *mPinch = nullptr, *mRotation = nullptr;
};

TEST_F(iOSTouchTrackerTest, FingerRunsBecomeTheirGestures) {
  gameHandles();
  struct Case {
    const char* name;
    std::function<void(iOSTouchTrackerTest*)> run;
    const char* calls;  // single | double | triple | swipe | pinch | rotation
  };
  const Case cases[] = {
      {"one tap, told once no second can follow", [](auto* t) { t->tap(0); }, "e|||||"},
      {"two taps", [](auto* t) { t->tap(0); t->tap(200); }, "|e||||"},
      {"three taps", [](auto* t) { t->tap(0); t->tap(200); t->tap(400); }, "||e|||"},
      {"taps too far apart in time are two sequences",
       [](auto* t) { t->tap(0); t->tap(T::TAP_SEQUENCE_MS + 100); }, "ee|||||"},
      {"taps far apart in place are two sequences", [](auto* t) { t->tap(0); t->tap(100, 200, 100); }, "ee|||||"},
      {"a press held too long is no tap",
       [](auto* t) {
         t->mTracker.began(1, 100, 100, 0);
         t->mTracker.ended(1, 100, 100, T::TAP_MAX_MS + 1);
       },
       "|||||"},
      {"a short slide is neither tap nor swipe",
       [](auto* t) {
         t->mTracker.began(1, 100, 100, 0);
         t->mTracker.moved(1, 120, 100, 50);
         t->mTracker.ended(1, 120, 100, 100);
       },
       "|||||"},
      {"a quick long slide is a swipe",
       [](auto* t) {
         t->mTracker.began(1, 100, 100, 0);
         t->mTracker.moved(1, 130, 102, 50);
         t->mTracker.ended(1, 160, 104, 100);
       },
       "|||r||"},
      {"a slow slide is no swipe",
       [](auto* t) {
         t->mTracker.began(1, 100, 100, 0);
         t->mTracker.ended(1, 160, 100, T::SWIPE_MAX_MS + 1);
       },
       "|||||"},
      {"a diagonal slide is no swipe",
       [](auto* t) {
         t->mTracker.began(1, 100, 100, 0);
         t->mTracker.ended(1, 160, 150, 100);
       },
       "|||||"},
      {"two fingers spreading pinch and turn until one lifts",
       [](auto* t) {
         t->mTracker.began(1, 100, 100, 0);
         t->mTracker.began(2, 200, 100, 10);
         t->mTracker.moved(2, 250, 120, 50);
         t->mTracker.ended(2, 250, 120, 60);
         t->mTracker.ended(1, 100, 100, 70);
       },
       "||||bce|bce"},
      {"two fingers that barely move do nothing",
       [](auto* t) {
         t->mTracker.began(1, 100, 100, 0);
         t->mTracker.began(2, 200, 100, 10);
         t->mTracker.moved(2, 201, 100, 50);
         t->mTracker.ended(2, 201, 100, 60);
         t->mTracker.ended(1, 100, 100, 70);
       },
       "|||||"},
      {"a cancelled press is no tap", [](auto* t) {
         t->mTracker.began(1, 100, 100, 0);
         t->mTracker.cancelAll(50);
       },
       "|||||"},
      {"a wheel notch pinches until the wheel is quiet",
       [](auto* t) {
         t->mTracker.wheel(100, 100, 1.0f, 0);
         for (u32 i = 0; i <= T::WHEEL_END_UPDATES; ++i) t->mTracker.update(0);
       },
       "||||bcce|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (Recorder* r : mHandles) r->calls.clear();
    c.run(this);
    // The sequence's time runs out; the next case starts on a fresh clock.
    mTracker.update(1000000);
    EXPECT_EQ(calls(), c.calls);
    mTracker = iOSTouchTracker(mpView);
  }
}

TEST_F(iOSTouchTrackerTest, RawTouchesComeBeforeTheGestureTheyMake) {
  gameHandles();
  mTracker.began(1, 100, 100, 0);
  mTracker.ended(1, 160, 100, 100);
  EXPECT_EQ(mTouch->calls, "be");
  EXPECT_EQ(mSwipe[0]->calls, "e");
  EXPECT_EQ(mSwipe[1]->calls + mSwipe[2]->calls + mSwipe[3]->calls, "");
  // The swipe's record lists the lifted finger, and its direction is the
  // device's right in orientation 1.
  EXPECT_EQ(mSwipe[0]->last.num, 1u);
  EXPECT_EQ(mSwipe[0]->last.swipe_dir, u32(native::SWIPE_RIGHT));
  EXPECT_EQ(mTracker.getFingerCount(), 0u);
}

TEST_F(iOSTouchTrackerTest, AHeldFingerIsALongPressAfterOneSecond) {
  // Gesture set 1: the tap state is the long press's.
  mTracker.began(1, 100, 100, 0);
  mTracker.update(T::LONG_PRESS_MS - 1);
  EXPECT_EQ(native::getTapState(), 0);
  mTracker.update(T::LONG_PRESS_MS);
  EXPECT_EQ(native::getTapState(), 1);
  mTracker.moved(1, 140, 100, T::LONG_PRESS_MS + 10);
  s32 x = 0, y = 0;
  native::getTouchPosition(&x, &y);
  EXPECT_EQ(x, 140);
  mTracker.ended(1, 140, 100, T::LONG_PRESS_MS + 20);
  EXPECT_EQ(native::getTapState(), 4);
  // After a tap, the held press is the long press after a tap; the tap is
  // part of it, not a tap of its own.
  const u64 t = 10000;
  mTracker.began(1, 100, 100, t);
  mTracker.ended(1, 100, 100, t + 50);
  mTracker.began(1, 100, 100, t + 150);
  mTracker.update(t + 150 + T::LONG_PRESS_MS);
  EXPECT_EQ(native::getTapState(), 2);
  mTracker.ended(1, 100, 100, t + 200 + T::LONG_PRESS_MS);
  EXPECT_EQ(native::getTapState(), 4);
  EXPECT_EQ(mpView->getTouchEventBuffer()->count.load(), 0u) << "no double tap";
}

TEST_F(iOSTouchTrackerTest, TheWheelStepsThePinchOncePerNotch) {
  mTracker.wheel(100, 100, 2.0f, 0);
  EXPECT_EQ(native::getTapState(), 3);
  // Two notches of a tenth, two fingers 40 points apart: (1.2 - 1) * 40 / 4.
  EXPECT_NEAR(native::getPinchScaleDiff(), 2.0f, 1e-5f);
  mTracker.update(0);
  EXPECT_EQ(native::getPinchScaleDiff(), 0.0f);
  mTracker.wheel(100, 100, -1.0f, 0);
  EXPECT_NEAR(native::getPinchScaleDiff(), -1.0f, 1e-5f);
  for (u32 i = 0; i <= T::WHEEL_END_UPDATES; ++i) mTracker.update(0);
  EXPECT_EQ(native::getTapState(), 4);
}

}  // namespace
