// The window's finger tracker on a headless view: the touches it hands over,
// stamped with the window's clock, reach the view's recognisers, and every
// physical gesture a run of fingers makes is recognised once, as the game's
// gesture handles (gesture set 3) and the single-touch state of gesture set 1
// see it.
#include "platform/ios/iOSTouchTracker.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ios/NativeBridge.h"
#include "platform/ios/NativeGesture.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSGestureRecognizer.h"
#include "platform/ios/iOSView.h"

namespace {

using T = iOSTouchTracker;
using R = iOSGestureRecognizer;

// Recogniser limits in the tracker's milliseconds.
constexpr u64 kTapInterval = u64(R::TAP_MAX_INTERVAL * 1000);
constexpr u64 kTapPress = u64(R::TAP_MAX_PRESS * 1000);
constexpr u64 kSwipeDuration = u64(R::SWIPE_MAX_DURATION * 1000);
constexpr u64 kLongPress = 1000;  // the view's long presses

// Records every callback as a letter: b began, c changed, e ended, x cancelled.
class Recorder : public NativeGesture {
 public:
  using NativeGesture::NativeGesture;
  void began(const Info* i) override { note('b', i); }
  void moved(const Info* i) override { note('c', i); }
  void ended(const Info* i) override { note('e', i); }
  void cancelled(const Info* i) override { note('x', i); }
  void note(char c, const Info* i) {
    calls += c;
    last = *i;
  }
  std::string calls;
  Info last{};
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
    auto make = [this](s32 kind, u32 tapsOrDirection, Recorder* dependOn) {
      auto* r = new Recorder(kind);
      r->mAttribute.touches = 1;
      r->mAttribute.taps = tapsOrDirection;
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
  // Finger calls at times from the case's start.
  void down(u64 hash, f64 x, f64 y, u64 at) { mTracker.began(hash, x, y, mBase + at); }
  void move(u64 hash, f64 x, f64 y, u64 at) { mTracker.moved(hash, x, y, mBase + at); }
  void up(u64 hash, f64 x, f64 y, u64 at) { mTracker.ended(hash, x, y, mBase + at); }
  void tick(u64 at) { mTracker.update(mBase + at); }
  void tap(u64 at, f64 x = 100, f64 y = 100) {
    down(1, x, y, at);
    up(1, x, y, at + 50);
  }

  iOSAppDelegate mDelegate;
  iOSView* mpView = nullptr;
  iOSTouchTracker mTracker;
  u64 mBase = 1000;
  std::vector<Recorder*> mHandles;
  Recorder *mTouch = nullptr, *mSingle = nullptr, *mDouble = nullptr, *mTriple = nullptr;
  Recorder* mSwipe[4] = {};  // right, left, up, down
  Recorder *mPinch = nullptr, *mRotation = nullptr;
};

TEST_F(iOSTouchTrackerTest, FingerRunsBecomeTheirGesturesOnce) {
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
      {"taps too far apart in time are two taps",
       [](auto* t) {
         t->tap(0);
         t->tick(50 + kTapInterval + 1);
         t->tap(50 + kTapInterval + 50);
       },
       "ee|||||"},
      {"a press held too long is no tap",
       [](auto* t) {
         t->down(1, 100, 100, 0);
         t->up(1, 100, 100, kTapPress + 1);
       },
       "|||||"},
      {"a short slide is neither tap nor swipe",
       [](auto* t) {
         t->down(1, 100, 100, 0);
         t->move(1, 120, 100, 50);
         t->up(1, 120, 100, 100);
       },
       "|||||"},
      {"a quick long slide is a swipe, even when it lifts further on",
       [](auto* t) {
         t->down(1, 100, 100, 0);
         t->move(1, 130, 102, 50);
         t->up(1, 160, 104, 100);
       },
       "|||r||"},
      {"a slow slide is no swipe",
       [](auto* t) {
         t->down(1, 100, 100, 0);
         t->up(1, 160, 100, kSwipeDuration + 1);
       },
       "|||||"},
      {"a diagonal slide is no swipe",
       [](auto* t) {
         t->down(1, 100, 100, 0);
         t->up(1, 160, 150, 100);
       },
       "|||||"},
      {"two fingers spreading and turning pinch and rotate until one lifts",
       [](auto* t) {
         t->down(1, 100, 100, 0);
         t->down(2, 200, 100, 10);
         t->move(2, 250, 120, 50);
         t->move(2, 260, 130, 55);
         t->up(2, 260, 130, 60);
         t->up(1, 100, 100, 70);
       },
       "||||bce|bce"},
      {"two fingers that barely move do nothing",
       [](auto* t) {
         t->down(1, 100, 100, 0);
         t->down(2, 200, 100, 10);
         t->move(2, 201, 100, 50);
         t->up(2, 201, 100, 60);
         t->up(1, 100, 100, 70);
       },
       "|||||"},
      {"a cancelled press is no tap",
       [](auto* t) {
         t->down(1, 100, 100, 0);
         t->mTracker.cancelAll(t->mBase + 50);
       },
       "|||||"},
      {"a wheel notch pinches until the wheel is quiet",
       [](auto* t) {
         t->mTracker.wheel(100, 100, 1.0f, t->mBase);
         for (u32 i = 0; i <= T::WHEEL_END_UPDATES; ++i) t->tick(0);
       },
       "||||bcce|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (Recorder* r : mHandles) r->calls.clear();
    c.run(this);
    // Every wait runs out; the next case starts later on the same clock.
    tick(10000);
    EXPECT_EQ(calls(), c.calls);
    EXPECT_EQ(mTracker.getFingerCount(), 0u);
    mBase += 100000;
  }
}

TEST_F(iOSTouchTrackerTest, RawTouchesGoToTheTouchHandleAsTheyHappen) {
  gameHandles();
  down(1, 100, 100, 0);
  up(1, 160, 100, 100);
  EXPECT_EQ(mTouch->calls, "bce") << "the finger moves to where it lifts";
  EXPECT_EQ(mSwipe[0]->calls, "e");
  EXPECT_EQ(mSwipe[1]->calls + mSwipe[2]->calls + mSwipe[3]->calls, "");
  // The swipe's record lists the finger, and its direction is the device's
  // right in orientation 1.
  EXPECT_EQ(mSwipe[0]->last.num, 1u);
  EXPECT_EQ(mSwipe[0]->last.swipe_dir, s32(native::SWIPE_RIGHT));
  EXPECT_EQ(mTracker.getFingerCount(), 0u);
}

TEST_F(iOSTouchTrackerTest, AHeldFingerIsALongPressAfterOneSecond) {
  // Gesture set 1: the tap state is the long press's.
  down(1, 100, 100, 0);
  tick(kLongPress - 1);
  EXPECT_EQ(native::getTapState(), 0);
  tick(kLongPress);
  EXPECT_EQ(native::getTapState(), 1);
  move(1, 104, 100, kLongPress + 10);
  s32 x = 0, y = 0;
  native::getTouchPosition(&x, &y);
  EXPECT_EQ(x, 104);
  up(1, 104, 100, kLongPress + 20);
  EXPECT_EQ(native::getTapState(), 4);
  // After a tap, the held press is the long press after a tap; the tap is
  // part of it, not a tap of its own.
  mBase += 10000;
  tick(0);
  down(1, 100, 100, 0);
  up(1, 100, 100, 50);
  down(1, 100, 100, 150);
  tick(150 + kLongPress);
  EXPECT_EQ(native::getTapState(), 2);
  up(1, 100, 100, 200 + kLongPress);
  EXPECT_EQ(native::getTapState(), 4);
  tick(10000);
  EXPECT_EQ(mpView->getTouchEventBuffer()->count.load(), 0u) << "no double tap";
}

TEST_F(iOSTouchTrackerTest, TwoQuickTapsAreOneDoubleTapInTheRing) {
  tap(0);
  tap(200);
  tick(10000);
  ASSERT_EQ(mpView->getTouchEventBuffer()->count.load(), 1u);
  const iOSTouchEventBuffer* ring = mpView->getTouchEventBuffer();
  EXPECT_EQ(ring->entries[ring->writeIndex.load()].taps, 1);
}

TEST_F(iOSTouchTrackerTest, TheWheelStepsThePinchOncePerNotch) {
  mTracker.wheel(100, 100, 2.0f, mBase);
  EXPECT_EQ(native::getTapState(), 3);
  // Two notches of a tenth, two fingers 40 points apart: (1.2 - 1) * 40 / 4.
  EXPECT_NEAR(native::getPinchScaleDiff(), 2.0f, 1e-5f);
  tick(0);
  EXPECT_EQ(native::getPinchScaleDiff(), 0.0f);
  mTracker.wheel(100, 100, -1.0f, mBase);
  EXPECT_NEAR(native::getPinchScaleDiff(), -1.0f, 1e-5f);
  for (u32 i = 0; i <= T::WHEEL_END_UPDATES; ++i) tick(0);
  EXPECT_EQ(native::getTapState(), 4);
}

}  // namespace
