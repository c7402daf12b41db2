// The gesture system fed through the headless view in gesture set 3: the
// handles it registers, the finger list, the pending bits and the frame's
// masks.
#include "engine/framework/sGesture.h"

#include <gtest/gtest.h>

#include "engine/core/KxPropertyList.h"

#include <atomic>
#include <thread>
#include <vector>

#include "tests/engine/framework/InputFixture.h"

namespace {

using R = iOSGestureRecognizer;

class sGestureTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    native::setGestureSet(3);
    mpGesture = new sGesture;
    mpGesture->update();  // the first update registers the handles
  }
  void TearDown() override {
    delete mpGesture;
    InputTest::TearDown();
  }
  void event(s32 phase, u64 id, f64 x, f64 y) {
    const iOSTouch t = touch(id, x, y, phase);
    switch (phase) {
      case 0: mpView->touchesBegan(&t, 1); break;
      case 1: mpView->touchesMoved(&t, 1); break;
      case 3: mpView->touchesEnded(&t, 1); break;
      default: mpView->touchesCancelled(&t, 1); break;
    }
  }
  void down(u64 id, f64 x, f64 y) { event(0, id, x, y); }
  void move(u64 id, f64 x, f64 y) { event(1, id, x, y); }
  void up(u64 id, f64 x, f64 y) { event(3, id, x, y); }

  struct Masks {
    u32 on, trg, rel;
  };
  Masks frame() {
    mpGesture->update();
    return {mpGesture->getOn(), mpGesture->getTrg(), mpGesture->getRel()};
  }

  sGesture* mpGesture = nullptr;
};

TEST_F(sGestureTest, RegistersItsHandlesOnTheFirstUpdate) {
  EXPECT_TRUE(mpGesture->isHandlesRegistered());
  EXPECT_EQ(mpGesture->getHandleCount(), 10u);
  mpView->runMainThreadWork();
  EXPECT_EQ(mpView->getUserTouchCount(), 1u);
  EXPECT_EQ(mpView->getUserGestureCount(), 9u);
  EXPECT_EQ(mpGesture->getGestureSet(), 1u);
  mpGesture->setGestureSet(2);
  EXPECT_EQ(native::getGestureSet(), 2u);
}

TEST_F(sGestureTest, RecognisedGesturesLastOneFrame) {
  struct Case {
    const char* name;
    void (*make)(iOSView*);
    u32 bit;
  };
  const Case cases[] = {
      {"tap", [](iOSView* v) { v->tap(1, 1, 0, 0); }, sGesture::GESTURE_TAP},
      {"double tap", [](iOSView* v) { v->tap(2, 1, 0, 0); }, sGesture::GESTURE_DOUBLE_TAP},
      {"triple tap", [](iOSView* v) { v->tap(3, 1, 0, 0); }, sGesture::GESTURE_TRIPLE_TAP},
      {"swipe", [](iOSView* v) { v->swipe(native::SWIPE_LEFT, 1, 0, 0); }, sGesture::GESTURE_SWIPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The finger's own touches come first, so the gesture's record lists it;
    // they show as the touch bit beside the gesture's.
    constexpr u32 gestures = ~u32(sGesture::GESTURE_TOUCH);
    down(1, 0, 0);
    up(1, 0, 0);
    c.make(mpView);
    Masks m = frame();
    EXPECT_EQ(m.on & gestures, c.bit) << "exactly one gesture";
    EXPECT_EQ(m.trg & gestures, c.bit);
    m = frame();
    EXPECT_EQ(m.on, 0u);
    EXPECT_EQ(m.rel & gestures, c.bit);
    EXPECT_EQ(frame().rel, 0u);
  }
  EXPECT_EQ(mpGesture->getSwipeDirection(), u32(native::SWIPE_LEFT));
}

TEST_F(sGestureTest, SwipeDirectionIsTheGameFrames) {
  mDelegate.setDeviceOrientation(3);
  // Re-aim the swipes for the new orientation, as a rotation does.
  mpView->changeSwipeGestureDirection(3);
  // A record that lists no finger gives no direction.
  mpView->swipe(native::SWIPE_RIGHT, 1, 0, 0);
  EXPECT_EQ(frame().on, u32(sGesture::GESTURE_SWIPE));
  EXPECT_EQ(mpGesture->getSwipeDirection(), 0u);
  down(1, 0, 0);
  up(1, 0, 0);
  mpView->swipe(native::SWIPE_RIGHT, 1, 0, 0);  // the device's right
  EXPECT_EQ(frame().on & u32(sGesture::GESTURE_SWIPE), u32(sGesture::GESTURE_SWIPE));
  EXPECT_EQ(mpGesture->getSwipeDirection(), u32(native::SWIPE_UP));
}

TEST_F(sGestureTest, PinchAndRotationStayOnUntilTheyEnd) {
  const iOSTouch t[2] = {touch(1, 0, 0, 2), touch(2, 50, 0, 2)};
  mpView->pinch(R::BEGAN, 1.0f, 0.0f, t, 2);
  EXPECT_EQ(frame().trg, u32(sGesture::GESTURE_PINCH));
  mpView->rotation(R::BEGAN, 0.0f, 0.0f, t, 2);
  for (int i = 0; i < 3; ++i) {
    mpView->pinch(R::CHANGED, 1.1f, 0.0f, t, 2);
    mpView->rotation(R::CHANGED, 0.1f, 0.0f, t, 2);
    EXPECT_EQ(frame().on, u32(sGesture::GESTURE_PINCH | sGesture::GESTURE_ROTATION));
  }
  mpView->pinch(R::ENDED, 1.2f, 0.0f, t, 2);
  mpView->rotation(R::CANCELLED, 0.2f, 0.0f, t, 2);
  const Masks m = frame();
  EXPECT_EQ(m.on, 0u);
  EXPECT_EQ(m.rel, u32(sGesture::GESTURE_PINCH | sGesture::GESTURE_ROTATION));
}

TEST_F(sGestureTest, FingerListKeepsTheOldestFirst) {
  down(11, 10, 20);
  down(12, 30, 40);
  EXPECT_EQ(frame().trg, u32(sGesture::GESTURE_TOUCH));
  EXPECT_EQ(mpGesture->getTouchNum(), 2u);
  move(12, 35, 45);
  move(99, 0, 0);  // not in the list: ignored
  EXPECT_EQ(mpGesture->getTouchPos(1), KxVector2(35, 45));
  // The first finger lifts: the second moves forward, the touch stays on.
  up(11, 15, 25);
  EXPECT_EQ(mpGesture->getTouchNum(), 1u);
  EXPECT_EQ(mpGesture->getTouchId(0), 12u);
  EXPECT_EQ(mpGesture->getTouchPos(0), KxVector2(35, 45));
  EXPECT_EQ(mpGesture->getReleaseNum(), 0u);
  EXPECT_EQ(mpGesture->getMultiTouchReleaseNum(), 1u);
  EXPECT_EQ(mpGesture->getReleasePos(0), KxVector2(15, 25));
  EXPECT_EQ(frame().on, u32(sGesture::GESTURE_TOUCH));
  // The last finger lifts.
  up(12, 36, 46);
  EXPECT_EQ(mpGesture->getReleaseNum(), 1u);
  EXPECT_EQ(mpGesture->getTouchNum(), 0u);
  const Masks m = frame();
  EXPECT_EQ(m.rel, u32(sGesture::GESTURE_TOUCH));
  EXPECT_EQ(mpGesture->getReleaseNum(), 0u);
  EXPECT_EQ(mpGesture->getMultiTouchReleaseNum(), 0u);
}

TEST_F(sGestureTest, EndedTouchesOfOneEventCountTogether) {
  const iOSTouch downs[3] = {touch(1, 1, 1, 0), touch(2, 2, 2, 0), touch(3, 3, 3, 0)};
  mpView->touchesBegan(downs, 3);
  frame();  // seen, so the ends are taken at once
  EXPECT_EQ(mpGesture->getTouchNum(), 3u);
  // Two end; the third stays (stationary) in the same event.
  const iOSTouch ups[3] = {touch(1, 1, 1, 3), touch(2, 2, 2, 4), touch(3, 3, 3, 2)};
  mpView->touchesEnded(ups, 3);
  EXPECT_EQ(mpGesture->getTouchNum(), 1u);
  EXPECT_EQ(mpGesture->getReleaseNum(), 0u) << "fingers remain";
  const iOSTouch last[2] = {touch(3, 3, 3, 3), touch(77, 9, 9, 3)};  // 77 was never down
  mpView->touchesEnded(last, 2);
  EXPECT_EQ(mpGesture->getReleaseNum(), 2u);
  EXPECT_EQ(mpGesture->getMultiTouchReleaseNum(), 4u);
  EXPECT_EQ(mpGesture->getReleasePos(3), KxVector2(9, 9)) << "an unknown id still records its release";
}

// A touch shorter than a frame: what each of the next frames shows.
TEST_F(sGestureTest, ATouchBetweenTwoUpdatesIsOneFrameDownAndOneUp) {
  struct Case {
    const char* name;
    std::vector<std::pair<s32, f64>> events;  // phase and x of finger 5 (or 6 for x >= 100)
    std::vector<Masks> frames;
    f64 pressX;  // the first finger's position in the down frame
  };
  constexpr u32 T = sGesture::GESTURE_TOUCH;
  const Case cases[] = {
      {"down and up", {{0, 1}, {3, 2}}, {{T, T, 0}, {0, 0, T}, {0, 0, 0}}, 1},
      {"down, moved and up", {{0, 1}, {1, 7}, {3, 8}}, {{T, T, 0}, {0, 0, T}, {0, 0, 0}}, 7},
      {"two clicks", {{0, 1}, {3, 1}, {0, 100}, {3, 100}},
       {{T, T, 0}, {0, 0, T}, {T, T, 0}, {0, 0, T}, {0, 0, 0}}, 1},
      {"down and cancelled", {{0, 1}, {4, 1}}, {{T, T, 0}, {0, 0, T}, {0, 0, 0}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [phase, x] : c.events) event(phase, x >= 100 ? 6 : 5, x, 2);
    for (size_t f = 0; f < c.frames.size(); ++f) {
      const Masks m = frame();  // the touch bit; the recognisers may add a tap
      EXPECT_EQ(m.on & T, c.frames[f].on) << "frame " << f;
      EXPECT_EQ(m.trg & T, c.frames[f].trg) << "frame " << f;
      EXPECT_EQ(m.rel & T, c.frames[f].rel) << "frame " << f;
      if (f == 0) {
        EXPECT_EQ(mpGesture->getTouchNum(), 1u) << "the down frame lists the finger";
        EXPECT_EQ(mpGesture->getTouchPos(0), KxVector2(f32(c.pressX), 2));
      }
    }
    EXPECT_EQ(mpGesture->getTouchNum(), 0u);
  }
}

TEST_F(sGestureTest, EventsAfterAHeldEndWaitTheirTurnInOrder) {
  down(5, 1, 1);
  up(5, 1, 1);  // held: no update saw the touch yet
  down(6, 3, 3);
  move(6, 4, 4);
  move(6, 5, 5);  // folds into the move before
  constexpr u32 T = sGesture::GESTURE_TOUCH;
  EXPECT_EQ(frame().trg & T, T);
  EXPECT_EQ(mpGesture->getTouchPos(0), KxVector2(1, 1)) << "the later finger waits";
  EXPECT_EQ(frame().rel & T, T);
  EXPECT_EQ(frame().trg & T, T);
  EXPECT_EQ(mpGesture->getTouchPos(0), KxVector2(5, 5));
  // Queue empty again: a longer touch's end is taken at once.
  up(6, 5, 5);
  EXPECT_EQ(mpGesture->getTouchNum(), 0u);
  EXPECT_EQ(frame().rel & T, T);
  // More quick clicks than the queue holds between two frames: the oldest
  // give way, the list stays whole and the last click still shows.
  for (u64 id = 10; id < 40; ++id) {
    down(id, f64(id), 0);
    up(id, f64(id), 0);
  }
  u32 downs = 0;
  for (u32 f = 0; f < 40; ++f) {
    if (frame().trg & T) ++downs;
    EXPECT_LE(mpGesture->getTouchNum(), 1u);
  }
  EXPECT_GE(downs, 1u);
  EXPECT_EQ(mpGesture->getOn() & T, 0u);
  EXPECT_EQ(mpGesture->getTouchNum(), 0u);
}

TEST_F(sGestureTest, CancelledTouchesEmptyTheList) {
  down(1, 1, 1);
  down(2, 2, 2);
  frame();
  event(4, 1, 1, 1);
  EXPECT_EQ(mpGesture->getTouchNum(), 0u);
  EXPECT_EQ(frame().rel, u32(sGesture::GESTURE_TOUCH));
}

TEST_F(sGestureTest, LostTouchEndsNeverGrowTheListPastSixteen) {
  // Fingers go down in set 3 and lift while set 1 is active, so their ends
  // never reach the system.
  u64 id = 100;
  for (u32 round = 0; round < 3; ++round) {
    native::setGestureSet(3);
    iOSTouch downs[10];
    for (u32 i = 0; i < 10; ++i) {
      ++id;
      downs[i] = touch(id, f64(id), 0, 0);
    }
    mpView->touchesBegan(downs, 10);
    EXPECT_LE(mpGesture->getTouchNum(), sGesture::MAX_FINGERS);
    native::setGestureSet(1);
    for (iOSTouch& t : downs) t.phase = 3;
    mpView->touchesEnded(downs, 10);
    frame();
  }
  native::setGestureSet(3);
  EXPECT_EQ(mpGesture->getTouchNum(), 16u);
  // The newest sixteen remain, oldest first.
  EXPECT_EQ(mpGesture->getTouchId(0), u32(id - 15));
  EXPECT_EQ(mpGesture->getTouchId(15), u32(id));
  // A finger already in the list only moves.
  down(id, 1, 2);
  EXPECT_EQ(mpGesture->getTouchNum(), 16u);
  EXPECT_EQ(mpGesture->getTouchPos(15), KxVector2(1, 2));
  // The list still empties.
  for (u64 k = id - 15; k <= id; ++k) up(k, 0, 0);
  EXPECT_EQ(mpGesture->getTouchNum(), 0u);
  EXPECT_EQ(frame().on, 0u);
}

TEST_F(sGestureTest, CallbacksAndUpdatesShareTheSystemSafely) {
  // The test thread is the platform's main thread; a second thread runs the
  // frames as the game thread does.
  std::atomic<bool> stop{false};
  std::atomic<u32> worst{0};
  std::thread game([&] {
    while (!stop.load()) {
      mpGesture->update();
      const u32 n = mpGesture->getTouchNum();
      if (n > worst.load()) worst.store(n);
    }
  });
  for (u32 i = 0; i < 2000; ++i) {
    const iOSTouch t[2] = {touch(1 + i % 20, f64(i), 0, 0), touch(500, 0, 0, 2)};
    mpView->touchesBegan(t, 2);
    if (i % 3 == 0) {
      const iOSTouch u = touch(1 + i % 20, 0, 0, 3);
      mpView->touchesEnded(&u, 1);
    }
  }
  stop.store(true);
  game.join();
  EXPECT_LE(worst.load(), sGesture::MAX_FINGERS);
}

TEST_F(sGestureTest, NoCallbackArrivesOnceTheSystemIsGone) {
  delete mpGesture;
  mpGesture = nullptr;
  EXPECT_EQ(sGesture::get(), nullptr);
  down(1, 1, 1);
  mpView->tap(1, 1, 0, 0);
  mpView->runMainThreadWork();
  EXPECT_EQ(mpView->getUserTouchCount(), 0u);
  EXPECT_EQ(mpView->getUserGestureCount(), 0u);
}

TEST_F(sGestureTest, PropertiesListTheFrameState) {
  KxPropertyList list;
  mpGesture->registerProperties(&list);
  EXPECT_EQ(list.getCount(), 11u);
  const char* names[] = {"mGestureSet", "On", "Old", "Trg", "Rel", "Touch Num", "Touch Pos", "Touch ID",
                         "Release Num", "MultiTouch Release Num", "Release Pos"};
  for (u32 i = 0; i < 11; ++i) EXPECT_STREQ(list.getProperty(i)->getName(), names[i]);
  EXPECT_EQ(list.findProperty("Touch ID")->getArrayCount(), 16u);
  EXPECT_EQ(list.findProperty("On")->getFlags(), KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
  // The set goes to the platform through its accessor.
  list.findProperty("mGestureSet")->setU32(2);
  EXPECT_EQ(mpGesture->getGestureSet(), 2u);
  EXPECT_EQ(native::getGestureSet(), 2u);
}

}  // namespace
