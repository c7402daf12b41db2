// The virtual pad of gesture set 2: hit tests of the stick's ring and the
// buttons, the touch owning each control, disabled controls, and the corner
// triple tap.
#include "platform/ios/iOSPadMode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "engine/core/KxDebugReport.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSGestureRecognizer.h"
#include "platform/ios/iOSView.h"

namespace {

// Stick at (100, 300), dead zone 10, ring to 60; A at (250, 300) r 20; B at
// (200, 300) r 0; X at (250, 250) r 20; Y disabled.
iOSVPadAttrib layout() {
  // The braces zero every field, so whatever is not assigned below is off or 0. That is how B gets
  // its radius of 0 and how Y stays disabled despite having a place and a size.
  iOSVPadAttrib a{};
  a.dpad_x = 100;
  a.dpad_y = 300;
  a.dpad_in_r = 10;
  a.dpad_out_r = 60;
  a.enable_dpad = true;
  a.btn_a_pos_x = 250;
  a.btn_a_pos_y = 300;
  a.btn_a_r = 20;
  a.enable_btn_a = true;
  a.btn_b_pos_x = 200;
  a.btn_b_pos_y = 300;
  a.enable_btn_b = true;
  a.btn_x_pos_x = 250;
  a.btn_x_pos_y = 250;
  a.btn_x_r = 20;
  a.enable_btn_x = true;
  a.btn_y_pos_x = 200;
  a.btn_y_pos_y = 250;
  a.btn_y_r = 20;
  return a;
}

// Upright at scale 1, so view points are game pixels. The pad is driven the
// way the engine and the platform reach it: the layout and the state through
// the bridge, the touches through the view in gesture set 2.
class iOSPadModeTest : public ::testing::Test {
 protected:
  // The layout is sent after the view exists and before set 2 is chosen. Each test thus begins
  // with the pad active and no finger on it.
  void SetUp() override {
    iOSAppDelegate::setFrameworkAppDelegate(&mDelegate);
    mpView = new iOSView(320, 480, 1.0f);
    const iOSVPadAttrib a = layout();
    native::setVirtualPadAttribute(&a);
    native::setGestureSet(2);
  }
  void TearDown() override {
    delete mpView;
    native::setGestureSet(1);
    iOSAppDelegate::setFrameworkAppDelegate(nullptr);
  }
  void began(u64 finger, f64 x, f64 y) { send(0, finger, x, y); }
  void moved(u64 finger, f64 x, f64 y) { send(1, finger, x, y); }
  void ended(u64 finger, f64 x, f64 y) { send(3, finger, x, y); }
  void cancelled(u64 finger, f64 x, f64 y) { send(4, finger, x, y); }
  // The bridge answers only in gesture set 2, so calling this in another set fails the test and
  // returns a pad at rest.
  iOSVirtualPad state() const {
    iOSVirtualPad p{};
    EXPECT_TRUE(native::getVirtualPad(&p));
    return p;
  }

  iOSAppDelegate mDelegate;
  iOSView* mpView = nullptr;

 private:
  void send(s32 phase, u64 finger, f64 x, f64 y) {
    const iOSTouch t{finger, x, y, phase};
    if (phase == 0) mpView->touchesBegan(&t, 1);
    if (phase == 1) mpView->touchesMoved(&t, 1);
    if (phase == 3) mpView->touchesEnded(&t, 1);
    if (phase == 4) mpView->touchesCancelled(&t, 1);
  }
};

TEST_F(iOSPadModeTest, StartsWithEveryControlOffAndNothingHeld) {
  // The fixture's view already has a layout, so a new one is needed to see the defaults. TearDown
  // deletes the replacement.
  delete mpView;
  mpView = new iOSView(320, 480, 1.0f);
  native::setGestureSet(2);
  const iOSVPadAttrib a = mpView->getVirtualPadAttribute();
  EXPECT_FALSE(a.enable_dpad || a.enable_btn_a || a.enable_btn_b || a.enable_btn_x || a.enable_btn_y);
  // This point is 40 below the stick's centre in the fixture's layout, and would move the stick if
  // that layout had carried over to the new view.
  began(1, 100, 340);
  EXPECT_EQ(state().axis_x, 0.0f);
  EXPECT_EQ(state().axis_y, 0.0f);
  EXPECT_FALSE(state().button_a || state().button_b || state().button_x || state().button_y);
}

TEST_F(iOSPadModeTest, OnlyGestureSetTwoHasAPadAndSwitchingKeepsItsState) {
  began(1, 250, 300);
  for (u32 set : {1u, 3u, 0u}) {
    native::setGestureSet(set);
    iOSVirtualPad p;
    EXPECT_FALSE(native::getVirtualPad(&p)) << set;
  }
  native::setGestureSet(2);
  EXPECT_TRUE(state().button_a) << "the state and its owner outlive the other sets";
  // The finger went down before the sets changed. That its end releases the button shows the pad
  // still knew the owner.
  ended(1, 250, 300);
  EXPECT_FALSE(state().button_a);
}

TEST_F(iOSPadModeTest, StickTakesTouchesOnItsRingOnly) {
  struct Case {
    const char* name;
    f64 x, y;
    f32 axisX, axisY;
  };
  // An axis is the offset from the centre divided by 50, the ring's width of 60 - 10, with up
  // positive: 40 right gives 0.8 and 55 above gives 1.1. The point (105, 305) is about 7 away and
  // inside the dead zone; at exactly 60 the touch is already off the ring.
  const Case cases[] = {
      {"40 right", 140, 300, 0.8f, 0.0f},
      {"55 above: beyond 1", 100, 245, 0.0f, 1.1f},
      {"unrounded", 130.5, 300, 0.61f, 0.0f},
      {"the centre", 100, 300, 0.0f, 0.0f},
      {"the dead zone", 105, 305, 0.0f, 0.0f},
      {"the outer edge", 160, 300, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    began(1, c.x, c.y);
    EXPECT_FLOAT_EQ(state().axis_x, c.axisX);
    EXPECT_FLOAT_EQ(state().axis_y, c.axisY);
    // Each row lifts its finger, so the next one finds a stick without an owner.
    ended(1, c.x, c.y);
    EXPECT_EQ(state().axis_x, 0.0f);
  }
}

TEST_F(iOSPadModeTest, TheStickFollowsItsOwnerThroughTheDeadZoneAndBack) {
  began(1, 140, 300);
  began(2, 120, 300);  // a second touch on the ring takes it over
  EXPECT_FLOAT_EQ(state().axis_x, 0.4f);
  moved(1, 150, 300);
  EXPECT_FLOAT_EQ(state().axis_x, 0.4f) << "the first touch no longer owns it";
  moved(2, 102, 300);
  EXPECT_EQ(state().axis_x, 0.0f) << "the dead zone";
  // The distance here is exactly 10, so the inner edge belongs to the ring although the outer one
  // does not: -10 / 50 = -0.2.
  moved(2, 90, 300);
  EXPECT_FLOAT_EQ(state().axis_x, -0.2f) << "back out, without a new touch";
  moved(2, 300, 300);
  EXPECT_EQ(state().axis_x, 0.0f) << "beyond the ring";
  // Finger 1 lost the stick to finger 2, so its end must not release it. Finger 2 then reads 30 /
  // 50 = 0.6.
  ended(1, 150, 300);
  moved(2, 130, 300);
  EXPECT_FLOAT_EQ(state().axis_x, 0.6f) << "still the owner";
  ended(2, 130, 300);
  moved(1, 140, 300);
  EXPECT_FLOAT_EQ(state().axis_x, 0.8f) << "a moving touch takes a free stick";
}

TEST_F(iOSPadModeTest, ButtonsBelongToOneTouchAtATime) {
  began(5, 200, 300);
  // A button's edge counts as a hit, so with radius 0 the centre alone presses it; one pixel
  // beside it misses.
  EXPECT_TRUE(state().button_b) << "the centre of a button of radius 0";
  ended(5, 200, 300);
  began(5, 201, 300);
  EXPECT_FALSE(state().button_b);
  ended(5, 201, 300);

  began(1, 250, 300);
  began(2, 255, 300);  // a second finger takes the held button over
  ended(1, 250, 300);
  EXPECT_TRUE(state().button_a) << "held by the second finger";
  // At 40 from the centre the finger is outside the radius of 20. The button reads as up but stays
  // with this finger, which presses it again at a distance of 10.
  moved(2, 290, 300);
  EXPECT_FALSE(state().button_a) << "slid off";
  moved(2, 260, 300);
  EXPECT_TRUE(state().button_a) << "slid back";
  moved(3, 250, 250);  // a moving touch takes a free button
  EXPECT_TRUE(state().button_x);
  EXPECT_TRUE(state().button_a);
  cancelled(2, 260, 300);
  EXPECT_FALSE(state().button_a) << "a cancel ends like an end";
  began(4, 200, 250);
  EXPECT_FALSE(state().button_y) << "disabled";
}

TEST_F(iOSPadModeTest, DisabledControlsReadAtRestButKeepTheirOwners) {
  began(1, 140, 300);
  began(2, 250, 300);
  iOSVPadAttrib off = layout();
  off.enable_dpad = false;
  off.enable_btn_a = false;
  native::setVirtualPadAttribute(&off);
  // The owner goes on moving while its stick is disabled, and the axis must stay at 0 all the
  // same.
  moved(1, 145, 300);
  EXPECT_EQ(state().axis_x, 0.0f);
  EXPECT_FALSE(state().button_a);
  began(3, 150, 300);
  EXPECT_EQ(state().axis_x, 0.0f) << "a disabled stick under a new finger";
  ended(3, 150, 300);
  const iOSVPadAttrib on = layout();
  native::setVirtualPadAttribute(&on);
  // Neither finger went down again. Moving is enough to bring the controls back: (150 - 100) / 50
  // = 1.0 for the stick, and 1 pixel from the centre for the button.
  moved(1, 150, 300);
  moved(2, 251, 300);
  EXPECT_FLOAT_EQ(state().axis_x, 1.0f) << "the owner came back with the stick";
  EXPECT_TRUE(state().button_a);
}

// The engine reads the state and replaces the layout from its game thread
// while the main thread hands touches over.
TEST_F(iOSPadModeTest, TheGameThreadReadsAndLaysOutWhileTouchesArrive) {
  std::atomic<bool> done{false};
  std::thread game([&] {
    iOSVPadAttrib a = layout();
    for (u32 i = 0; !done.load(std::memory_order_acquire); ++i) {
      iOSVirtualPad p{};
      native::getVirtualPad(&p);
      // The bound holds for both layouts: the farthest touch is at x = 150, which gives 50 / 50 =
      // 1.0 with the centre at 100 and 49 / 50 = 0.98 at 101. The pad starts zeroed, so the check
      // is also defined if the call fills nothing in.
      EXPECT_LE(p.axis_x, 1.0f);
      a.dpad_x = 100 + s32(i % 2);
      native::setVirtualPadAttribute(&a);
    }
  });
  for (u32 i = 0; i < 2000; ++i) {
    began(1, 140, 300);
    moved(1, 150, 300);
    ended(1, 150, 300);
  }
  // The loop in the thread ends only on this flag, so it has to be set before the join or the join
  // would never return.
  done.store(true, std::memory_order_release);
  game.join();
  EXPECT_EQ(state().axis_x, 0.0f);
}

TEST(iOSPadModeCorner, TripleTapIsTakenNearTheGameScreensTopRight) {
  struct Case {
    f64 x, y;
    s32 orientation;
    bool taken;
  };
  // A 750 x 1334 view: g = 75; landscape centres on (1259, 75), upright on (675, 75).
  const Case cases[] = {
      {1259, 75, 3, true},    {1259 + 74, 75, 3, true}, {1259 + 75, 75, 3, false}, {1259, 1, 4, true},
      {1259, 0, 3, false},    {1200, 120, 3, true},     {1200, 140, 3, false},     {675, 75, 1, true},
      {1259, 75, 1, false},   {675, 75, 2, true},       {1259, 75, 5, false},
  };
  std::string printed;
  static std::string* sink = &printed;
  nativeSetDebugOutput([](int, const char* text) { *sink += text; });
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ") in orientation " << c.orientation);
    // The corner is a circle of radius g that leaves out its edge: 74 from the centre is taken and
    // 75 is not. Off the axes, (1200, 120) is about 74.2 away and taken, (1200, 140) about 87.8
    // and refused.
    EXPECT_EQ(iOSPadMode::isInTripleTapCorner(c.x, c.y, 750, 1334, c.orientation), c.taken);
  }
  nativeSetDebugOutput(nullptr);
  EXPECT_EQ(printed, "Logical error.") << "an orientation outside 1-4";
}

TEST_F(iOSPadModeTest, PadTripleTapActionAnswersForTheRecognisedTapAtTheCorner) {
  // 375 x 667 points at scale 2, landscape: the portrait pixel (x, y) is the
  // game's (y, 750 - x).
  delete mpView;
  // The new view is made before the target below, which keeps a pointer to it for the action.
  mpView = new iOSView(375, 667, 2.0f);
  mDelegate.setDeviceOrientation(3);
  struct Target {
    const iOSView* view;
    std::string answers;
  } target{mpView, ""};
  // This recogniser is not attached to the view but fed by hand. It waits for no other, so its
  // action runs within the third touchesEnded and the clock needs no ticks.
  iOSGestureRecognizer tp(
      iOSGestureRecognizer::TAP,
      [](void* t, iOSGestureRecognizer* r) {
        auto* self = static_cast<Target*>(t);
        self->answers += iOSPadMode::handlePadTripleTapFrom(*r, *self->view) ? 'y' : 'n';
      },
      &target);
  tp.numberOfTapsRequired = 3;
  // At scale 2, x = 337.5 is portrait pixel 675 and the game's y = 750 - 675 = 75, the centre of
  // the corner. x = 300 gives 150, exactly 75 away and so just outside.
  for (f64 x : {337.5, 300.0}) {
    f64 now = 1.0;
    for (u32 i = 0; i < 3; ++i, now += 0.2) {
      const iOSTouch t{9, x, 629.5, 0};
      tp.touchesBegan(&t, 1, now);
      tp.touchesEnded(&t, 1, now + 0.05);
    }
  }
  EXPECT_EQ(target.answers, "yn") << "game pixels (1259, 75), then (1259, 150)";
  EXPECT_FALSE(iOSPadMode::handlePadTripleTapFrom(tp, *mpView)) << "outside the action: not recognised";
}

}  // namespace
