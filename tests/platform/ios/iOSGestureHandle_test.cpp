// Gesture handles of gesture set 3: registration on the main thread, touch
// lists, recogniser callbacks, failure requirements, swipe directions and
// the end of a handle.
#include "platform/ios/iOSGestureHandle.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/core/KxDebugReport.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSView.h"
#include "tests/platform/ios/GestureRecorder.h"

namespace {

using R = iOSGestureRecognizer;
using Recorder = kxtest::GestureRecorder;

// Each test starts with a new 320 x 480 view at scale 1 and gesture set 3. The delegate is a
// member, so it outlives the view, which TearDown or the test itself deletes. Recorders belong to
// the test that makes them and are deleted there.
class iOSGestureHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    iOSAppDelegate::setFrameworkAppDelegate(&mDelegate);
    mpView = new iOSView(320, 480, 1.0f);
    native::setGestureSet(3);
  }
  // A test may already have deleted the view and nulled the pointer, in which case the delete does
  // nothing. The delegate's pointer is withdrawn here, before the fixture that holds the delegate
  // is destroyed.
  void TearDown() override {
    delete mpView;
    native::setGestureSet(1);
    iOSAppDelegate::setFrameworkAppDelegate(nullptr);
  }
  // The last number goes into mAttribute.taps for both uses: a tap count for taps, a direction bit
  // for swipes. The check is an EXPECT because a gtest ASSERT cannot be used in a function that
  // returns a value. A handle given as dependOn has to be made first.
  Recorder* make(s32 kind, u32 touches = 1, u32 tapsOrDirection = 0, Recorder* dependOn = nullptr) {
    auto* r = new Recorder(kind);
    r->mAttribute.touches = touches;
    r->mAttribute.taps = tapsOrDirection;
    EXPECT_TRUE(native::gesture::createHandle(r, dependOn));
    return r;
  }
  static iOSTouch touch(u64 hash, f64 x, f64 y, s32 phase) { return iOSTouch{hash, x, y, phase}; }

  iOSAppDelegate mDelegate;
  iOSView* mpView = nullptr;
};

TEST_F(iOSGestureHandleTest, RegistersOnTheMainThreadAfterCreation) {
  Recorder* h = nullptr;
  // The join makes sure h is written before the test reads it. No main-thread work has run by
  // then, so the view still counts no touch handle.
  std::thread game([&] { h = make(native::GESTURE_TOUCH); });
  game.join();
  EXPECT_EQ(mpView->getUserTouchCount(), 0u) << "registered before the main thread ran";
  const iOSTouch t = touch(1, 10, 10, 0);
  // No separate call to runMainThreadWork is needed: touchesBegan carries out the waiting
  // registration first, so the handle already gets the very touch that triggers it.
  mpView->touchesBegan(&t, 1);
  EXPECT_EQ(mpView->getUserTouchCount(), 1u);
  EXPECT_EQ(h->calls, "b");
  delete h;
  mpView->runMainThreadWork();
  EXPECT_EQ(mpView->getUserTouchCount(), 0u);
}

TEST_F(iOSGestureHandleTest, RawTouchHandlesGetEveryPhaseAndRecogniserHandlesOnlyTheirGesture) {
  Recorder* raw = make(native::GESTURE_TOUCH);
  Recorder* tap = make(native::GESTURE_TAP, 1, 1);
  // The finger slides too far for a tap.
  const iOSTouch t = touch(0x1234567890ull, 10, 20, 0);
  // The same hash keeps this the same finger, now 50 points to the right of where it went down.
  const iOSTouch slid = touch(0x1234567890ull, 60, 20, 1);
  mpView->touchesBegan(&t, 1);
  mpView->touchesMoved(&slid, 1);
  mpView->touchesEnded(&slid, 1);
  // Each of the four touch calls adds one letter to the raw log, so the order "bcex" shows both
  // that all arrived and that none was doubled.
  mpView->touchesCancelled(&t, 1);
  EXPECT_EQ(raw->calls, "bcex");
  EXPECT_EQ(raw->last.touches[0].touch_id, 0x34567890u) << "the low 32 bits of the hash";
  EXPECT_EQ(tap->calls, "");
  mpView->tap(1, 1, 10, 20);
  // A tap has no course to follow, so its handle gets the single end callback and no begin before
  // it.
  EXPECT_EQ(tap->calls, "e");
  // The tap's record lists the touches of the latest event.
  EXPECT_EQ(tap->last.num, 1u);
  EXPECT_EQ(tap->last.touches[0].position.x, 10);
  EXPECT_EQ(tap->last.touches[0].position.y, 20);
  delete raw;
  delete tap;
}

TEST_F(iOSGestureHandleTest, AnUnknownKindIsReportedAndGetsNoRecogniser) {
  // The sink is a plain function pointer, so the text lands in a static: empty it
  // first so a repeated run starts from nothing.
  static std::string printed;
  printed.clear();
  nativeSetDebugOutput([](int, const char* text) { printed += text; });
  // Kind 7 has no recogniser. Creation still succeeds and leaves the object with a handle, so code
  // using getRecognizer must allow for null.
  auto* odd = new Recorder(7);
  EXPECT_TRUE(native::gesture::createHandle(odd, nullptr));
  nativeSetDebugOutput(nullptr);
  EXPECT_EQ(printed, "Logical error.");
  EXPECT_EQ(odd->getHandle()->getRecognizer(), nullptr);
  // The refused second call leaves the first handle in place; the checks below still read its
  // record.
  EXPECT_FALSE(native::gesture::createHandle(odd, nullptr)) << "one handle per object";
  EXPECT_FALSE(native::gesture::createHandle(nullptr, nullptr));
  const iOSTouch t = touch(1, 10, 10, 0);
  mpView->touchesBegan(&t, 1);
  mpView->tap(1, 1, 10, 10);
  EXPECT_EQ(odd->calls, "") << "neither touches nor gestures call it";
  EXPECT_EQ(odd->getHandle()->getInfo().num, 1u) << "its record still lists the touches";
  delete odd;
}

TEST_F(iOSGestureHandleTest, TouchListsHoldAtMostTenTouches) {
  Recorder* raw = make(native::GESTURE_TOUCH);
  iOSTouch t[12];
  // Touch i gets id i + 1 and position (i, 2i); the first six have phase 0 and the rest phase 2.
  // The last slot kept is i = 9, hence id 10, phase 2 and y 18, while ids 11 and 12 are dropped.
  for (u32 i = 0; i < 12; ++i) t[i] = touch(i + 1, i, 2 * i, i < 6 ? 0 : 2);
  mpView->touchesBegan(t, 12);
  EXPECT_EQ(raw->last.num, 10u);
  EXPECT_EQ(raw->last.touches[9].touch_id, 10u);
  EXPECT_EQ(raw->last.touches[9].touch_phase, 2);
  EXPECT_EQ(raw->last.touches[9].position.y, 18);
  // A phase outside 0-4 keeps the slot's previous phase.
  iOSTouch odd = touch(1, 0, 0, 7);
  mpView->touchesMoved(&odd, 1);
  EXPECT_EQ(raw->last.touches[0].touch_phase, 0);
  delete raw;
}

TEST_F(iOSGestureHandleTest, DisabledHandlesGetNothingAndKeepTheirRecord) {
  Recorder* raw = make(native::GESTURE_TOUCH);
  Recorder* pinch = make(native::GESTURE_PINCH);
  const iOSTouch first = touch(1, 10, 10, 0);
  mpView->touchesBegan(&first, 1);
  // From here both records are frozen: the second touch reaches neither, so each still lists touch
  // 1 when the handle is enabled again.
  raw->setEnabled(false);
  pinch->setEnabled(false);
  const iOSTouch second = touch(2, 50, 50, 0);
  mpView->touchesBegan(&second, 1);
  mpView->pinch(R::BEGAN, 1.0f, 0.0f, &second, 1);
  EXPECT_EQ(raw->calls, "b");
  EXPECT_EQ(pinch->calls, "");
  EXPECT_EQ(raw->last.touches[0].touch_id, 1u);
  raw->setEnabled(true);
  pinch->setEnabled(true);
  // The begin was swallowed while the handle was off, so its first callback is a change. A
  // receiver cannot count on seeing "b" before "c".
  mpView->pinch(R::CHANGED, 1.0f, 0.0f, &second, 1);
  EXPECT_EQ(pinch->calls, "c") << "the recogniser ran on while the callbacks were off";
  EXPECT_EQ(pinch->last.touches[0].touch_id, 1u) << "the record was not refilled while disabled";
  delete raw;
  delete pinch;
}

TEST_F(iOSGestureHandleTest, PinchAndRotationReportTheirStatesValuesAndVelocity) {
  Recorder* pinch = make(native::GESTURE_PINCH);
  Recorder* rotation = make(native::GESTURE_ROTATION);
  const iOSTouch t[2] = {touch(1, 0, 0, 0), touch(2, 100, 0, 0)};
  // The arguments after the state are the scale and the velocity. The velocity is what comes back
  // as scale_factor: 0.75 in the change below, next to a scale of 1.25.
  mpView->pinch(R::BEGAN, 1.0f, 0.5f, t, 2);
  mpView->pinch(R::CHANGED, 1.25f, 0.75f, t, 2);
  EXPECT_EQ(pinch->last.scale, 1.25f);
  EXPECT_EQ(pinch->last.scale_factor, 0.75f);
  mpView->pinch(R::ENDED, 1.5f, 0.0f, t, 2);
  mpView->rotation(R::BEGAN, 0.1f, 1.0f, t, 2);
  // A cancel still delivers its value: the angle 0.2 reaches the record together with the "x".
  mpView->rotation(R::CANCELLED, 0.2f, 0.0f, t, 2);
  EXPECT_EQ(pinch->calls, "bce");
  EXPECT_EQ(rotation->calls, "bx");
  EXPECT_EQ(rotation->last.rotation, 0.2f);
  // Leaving set 3 cancels a running pinch.
  mpView->pinch(R::BEGAN, 1.0f, 0.0f, t, 2);
  native::setGestureSet(1);
  // The cancel caused by the change of set is looked for after the main-thread work has run. It
  // adds the final "x" to the "b" of the new pinch.
  mpView->runMainThreadWork();
  EXPECT_EQ(pinch->calls, "bcebx");
  delete pinch;
  delete rotation;
}

TEST_F(iOSGestureHandleTest, TapChainFiresOnlyTheTapsThatHappened) {
  // As the gesture system builds them: the double tap waits for the triple
  // to fail, the single for the double.
  Recorder* triple = make(native::GESTURE_TAP, 1, 3);
  Recorder* twice = make(native::GESTURE_TAP, 1, 2, triple);
  Recorder* once = make(native::GESTURE_TAP, 1, 1, twice);
  Recorder* twoFingers = make(native::GESTURE_TAP, 2, 1);
  struct Case {
    u32 taps, fingers;
    const char *once, *twice, *triple, *twoFingers;
  };
  const Case cases[] = {
      {1, 1, "e", "", "", ""},
      {2, 1, "", "e", "", ""},
      {3, 1, "", "", "e", ""},
      {1, 2, "", "", "", "e"},
      {2, 2, "", "", "", "ee"},  // no failure requirement: every tap counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.taps << " taps, " << c.fingers << " fingers");
    // The recorders are shared by all rows, so the logs are emptied before each one; otherwise a
    // row would also see the callbacks of the rows before it.
    for (Recorder* r : {once, twice, triple, twoFingers}) r->calls.clear();
    mpView->tap(c.taps, c.fingers, 5, 5);
    EXPECT_EQ(once->calls, c.once);
    EXPECT_EQ(twice->calls, c.twice);
    EXPECT_EQ(triple->calls, c.triple);
    EXPECT_EQ(twoFingers->calls, c.twoFingers);
  }
  // The handle waited on may end first: the one that waits keeps it alive.
  delete triple;
  mpView->runMainThreadWork();
  once->calls.clear();
  // The log of the double tap needs no clearing here, because the last row of the table left it
  // empty. The "e" therefore comes from this tap.
  mpView->tap(2, 1, 5, 5);
  EXPECT_EQ(twice->calls, "e");
  delete twice;
  delete once;
  delete twoFingers;
}

TEST_F(iOSGestureHandleTest, SwipeDirectionsTurnWithTheDeviceOrientation) {
  // The two mappings undo each other but are not the same. In orientation 3 a swipe to the
  // device's right (1) is the game's up (4), while a handle that wants the game's right has to
  // watch for the device's down (8). Orientation 4 swaps these two results.
  struct Case {
    s32 orientation;
    u32 recognisedRight;  // a swipe to the device's right, in the game's frame
    u32 aimForRight;      // the recogniser of a handle that wants right
  };
  for (const Case& c : {Case{1, 1, 1}, Case{2, 2, 2}, Case{3, 4, 8}, Case{4, 8, 4}}) {
    SCOPED_TRACE(c.orientation);
    EXPECT_EQ(iOSGestureHandle::toGameDirection(native::SWIPE_RIGHT, c.orientation), c.recognisedRight);
    EXPECT_EQ(iOSGestureHandle::toDeviceDirection(native::SWIPE_RIGHT, c.orientation), c.aimForRight);
    // Every direction maps back to itself.
    for (u32 d : {1u, 2u, 4u, 8u})
      EXPECT_EQ(iOSGestureHandle::toGameDirection(iOSGestureHandle::toDeviceDirection(d, c.orientation),
                                                  c.orientation),
                d);
  }
  // Direction bits are mapped one by one and joined again: in orientation 3 right (1) becomes up
  // (4) and up (4) becomes left (2), which gives 6.
  EXPECT_EQ(iOSGestureHandle::toGameDirection(1 | 4, 3), 4u | 2u);
  EXPECT_EQ(iOSGestureHandle::toDeviceDirection(2, 9), 2u) << "an unknown orientation counts as 1";

  // The orientation is set before the handle is made, so that its recogniser is aimed with it: the
  // wanted right turns into down.
  mDelegate.setDeviceOrientation(3);
  Recorder* right = make(native::GESTURE_SWIPE, 1, native::SWIPE_RIGHT);
  mpView->runMainThreadWork();
  iOSGestureRecognizer* r = right->getHandle()->getRecognizer();
  EXPECT_EQ(r->getDirection(), u32(native::SWIPE_DOWN));
  mpView->swipe(native::SWIPE_DOWN, 1, 0, 0);
  EXPECT_EQ(right->calls, "e");
  EXPECT_EQ(right->last.swipe_dir, s32(native::SWIPE_RIGHT));
  mpView->swipe(native::SWIPE_RIGHT, 1, 0, 0);
  EXPECT_EQ(right->calls, "e") << "the device's right is the game's up";

  // This turns the existing recogniser instead of replacing it, so r stays valid. For orientation
  // 1 the wanted right is the device's right again.
  mpView->changeSwipeGestureDirection(1);
  EXPECT_EQ(r->getDirection(), u32(native::SWIPE_RIGHT));
  // The delegate still reports orientation 3, under which left would be mapped to up. Reading left
  // back from the recogniser shows that this call bypasses the mapping.
  native::gesture::setSwipeDirection(right, native::SWIPE_LEFT);
  EXPECT_EQ(right->getDirection(), s32(native::SWIPE_LEFT));
  EXPECT_EQ(r->getDirection(), u32(native::SWIPE_LEFT)) << "given unmapped";
  delete right;
}

// The engine's set of gesture objects: the view feeds the touches to the
// recognisers before it hands them to the handles, as the platform does.
TEST_F(iOSGestureHandleTest, TouchesReachTheEngineObjectsThroughTheirRecognisers) {
  mDelegate.setDeviceOrientation(3);
  Recorder* raw = make(native::GESTURE_TOUCH);
  Recorder* triple = make(native::GESTURE_TAP, 1, 3);
  Recorder* twice = make(native::GESTURE_TAP, 1, 2, triple);
  Recorder* once = make(native::GESTURE_TAP, 1, 1, twice);
  Recorder* swipe[4];
  for (u32 i = 0; i < 4; ++i) swipe[i] = make(native::GESTURE_SWIPE, 1, 1u << i);  // right, left, up, down
  Recorder* pinch = make(native::GESTURE_PINCH);
  mpView->runMainThreadWork();
  Recorder* const all[] = {raw, triple, twice, once, swipe[0], swipe[1], swipe[2], swipe[3], pinch};
  f64 now = 10.0;
  // The phase selects the view's method, and any phase other than 0, 1 and 3 sends nothing. The
  // time goes along explicitly, so the gestures depend on now and not on how fast the test runs.
  auto feed = [&](s32 phase, u64 hash, f64 x, f64 y) {
    const iOSTouch t = touch(hash, x, y, phase);
    if (phase == 0) mpView->touchesBegan(&t, 1, now);
    if (phase == 1) mpView->touchesMoved(&t, 1, now);
    if (phase == 3) mpView->touchesEnded(&t, 1, now);
  };
  // Timeouts run out only when the clock is advanced, so the wait steps it in 1/60 s frames. It
  // may pass the end by part of a frame.
  auto wait = [&](f64 seconds) {
    for (f64 end = now + seconds; now < end;) {
      now += 1.0 / 60.0;
      mpView->advanceTime(now);
    }
  };
  auto clear = [&] {
    for (Recorder* r : all) r->calls.clear();
  };

  // A tap: the touch object sees it, then the single tap once the double
  // tap has run out.
  feed(0, 7, 100, 200);
  now += 0.05;
  feed(3, 7, 100, 200);
  EXPECT_EQ(raw->calls, "be");
  EXPECT_EQ(once->calls, "");
  wait(0.5);
  EXPECT_EQ(once->calls, "e");
  EXPECT_EQ(twice->calls + triple->calls, "");
  EXPECT_EQ(once->last.num, 1u);
  // With W = 320, the view point (100, 200) becomes (200, 320 - 100) = (200, 220).
  EXPECT_EQ(once->last.touches[0].position.x, 200) << "game orientation: (y, W - x)";
  EXPECT_EQ(once->last.touches[0].position.y, 220);

  // A swipe to the device's right is the game's up in orientation 3.
  clear();
  feed(0, 8, 100, 200);
  // Four moves of 20 points, 0.04 s apart, carry the finger from x = 100 to 180 in 0.16 s.
  for (u32 i = 1; i <= 4; ++i) {
    now += 0.04;
    feed(1, 8, 100 + 20 * i, 200);
  }
  feed(3, 8, 180, 200);
  wait(0.5);
  EXPECT_EQ(swipe[2]->calls, "e");
  EXPECT_EQ(swipe[2]->last.swipe_dir, s32(native::SWIPE_UP));
  EXPECT_EQ(swipe[0]->calls + swipe[1]->calls + swipe[3]->calls, "");
  EXPECT_EQ(once->calls + twice->calls + triple->calls, "") << "a swipe is no tap";

  // Two fingers pinching apart.
  clear();
  feed(0, 1, 100, 100);
  feed(0, 2, 100, 200);
  now += 0.1;
  // The fingers were 100 points apart and are now 200 apart, so the pinch begins with scale 2.
  feed(1, 2, 100, 300);
  EXPECT_EQ(pinch->calls, "b");
  EXPECT_FLOAT_EQ(pinch->last.scale, 2.0f);
  EXPECT_GT(pinch->last.scale_factor, 0.0f) << "the velocity";
  // Lifting one of the two fingers is enough to end the pinch; the other one is still down.
  feed(3, 2, 100, 300);
  EXPECT_EQ(pinch->calls, "be");
  feed(3, 1, 100, 100);
  // The triple tap is deleted before the double tap that waits for it, which the handles allow.
  for (Recorder* r : all) delete r;
}

TEST_F(iOSGestureHandleTest, NoCallbackReachesAnEndedHandle) {
  Recorder* raw = make(native::GESTURE_TOUCH);
  const iOSTouch t = touch(1, 10, 10, 0);
  mpView->touchesBegan(&t, 1);
  // Ending the handle leaves the recorder itself alive, so its log can still be read after the
  // move that must not reach it.
  raw->terminate();
  mpView->touchesMoved(&t, 1);
  EXPECT_EQ(raw->calls, "b");
  delete raw;
  // Ended before the main thread ever registered it.
  Recorder* early = make(native::GESTURE_PINCH);
  delete early;
  // A touch carries out waiting registrations, so a handle deleted while still queued would show
  // up in the count now.
  mpView->touchesBegan(&t, 1);
  EXPECT_EQ(mpView->getUserGestureCount(), 0u);
  // A handle outliving the view.
  Recorder* late = make(native::GESTURE_TAP, 1, 1);
  // The handle is registered first, so the view really holds it when the view goes away. The null
  // pointer afterwards keeps TearDown from deleting the view twice.
  mpView->runMainThreadWork();
  delete mpView;
  mpView = nullptr;
  delete late;
}

TEST_F(iOSGestureHandleTest, RecognisersRunOnlyInGestureSetThree) {
  native::setGestureSet(1);
  Recorder* tap = make(native::GESTURE_TAP, 1, 1);
  mpView->tap(1, 1, 0, 0);
  EXPECT_EQ(tap->calls, "");
  // The handle was made under set 1 and is not made again: the change of set alone brings its
  // recogniser into use.
  native::setGestureSet(3);
  mpView->tap(1, 1, 0, 0);
  EXPECT_EQ(tap->calls, "e");
  delete tap;
}

}  // namespace
