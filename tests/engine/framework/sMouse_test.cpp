// The mouse made from the view's single touch of gesture set 1.
#include "engine/framework/sMouse.h"

#include <gtest/gtest.h>

#include "engine/core/KxPropertyList.h"

#include <string>

#include "tests/engine/framework/InputFixture.h"

namespace {

using R = iOSGestureRecognizer;

// Touches go to the view and the mouse picks them up in its next update, so the order of touch and
// frame() calls decides which events fall into one update. A frame lasts 50 ms unless a test says
// otherwise, and the repeat strings below count on that.
class sMouseTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    // Made after the base set-up and deleted before the base tear-down, so the mouse never
    // outlives what the fixture provides.
    mpMouse = new sMouse;
  }
  void TearDown() override {
    delete mpMouse;
    InputTest::TearDown();
  }
  void frame(u64 ms = 50) {
    frameStart(ms);
    mpMouse->update();
  }
  void down(f64 x, f64 y) {
    const iOSTouch t = touch(1, x, y, 0);
    mpView->touchesBegan(&t, 1);
  }
  void up(f64 x, f64 y) {
    // The same first argument as in down() makes this the end of that touch, not of another
    // finger.
    const iOSTouch t = touch(1, x, y, 3);
    mpView->touchesEnded(&t, 1);
  }

  sMouse* mpMouse = nullptr;
};

TEST_F(sMouseTest, StartsWithNothingHeldAndIgnoresTheOtherSets) {
  frame();
  EXPECT_EQ(mpMouse->getButtons(), 0u);
  down(10, 20);
  frame();
  // The switch comes while the left button is held at 10, 20, so the later lift and the new touch
  // must change neither position nor button.
  native::setGestureSet(3);
  // The single-touch state no longer changes: the last position and button stay.
  up(30, 40);
  down(50, 60);
  frame();
  EXPECT_EQ(mpMouse->getX(), 10);
  EXPECT_EQ(mpMouse->getY(), 20);
  EXPECT_EQ(mpMouse->getButtons(), u32(sMouse::BUTTON_LEFT));
}

TEST_F(sMouseTest, LongPressTurnsTheLeftButtonIntoTheRight) {
  down(10, 20);
  frame();
  EXPECT_EQ(mpMouse->getTrigger(), u32(sMouse::BUTTON_LEFT));
  EXPECT_EQ(mpMouse->getX(), 10);
  // Held still for a second: the platform's long press begins.
  for (int i = 0; i < 19; ++i) frame();
  // The first argument picks the recognizer: 0 leads to the right button here, 1 to the middle
  // button in the test of a press after a tap.
  mpView->longPress(0, R::BEGAN, 10, 20);
  std::string repeats;
  for (int i = 0; i < 16; ++i) {
    frame();
    if (i == 0) {
      EXPECT_EQ(mpMouse->getRelease(), u32(sMouse::BUTTON_LEFT));
      EXPECT_EQ(mpMouse->getTrigger(), u32(sMouse::BUTTON_RIGHT));
    }
    EXPECT_EQ(mpMouse->getButtons(), u32(sMouse::BUTTON_RIGHT));
    // One digit per frame: digit 0 is the press, digit 10 is 10 * 50 = 500 ms later, and digits 12
    // and 14 follow at 100 ms each.
    repeats += mpMouse->getRepeat() ? '1' : '0';
  }
  // 50 ms frames: at once, 500 ms later, then every 100 ms.
  EXPECT_EQ(repeats, "1000000000101010");
  mpView->longPress(0, R::ENDED, 10, 20);
  frame();
  // The finger was never lifted with up(), yet the left button doesn't return when the long press
  // ends.
  EXPECT_EQ(mpMouse->getButtons(), 0u);
  EXPECT_EQ(mpMouse->getRelease(), u32(sMouse::BUTTON_RIGHT));
}

TEST_F(sMouseTest, ATouchBetweenTwoUpdatesHoldsTheLeftButtonForOneFrame) {
  frame();
  down(10, 20);
  up(30, 40);
  frame();
  // At this update the touch is already over, so looking only at what is held now would miss the
  // click.
  EXPECT_EQ(mpMouse->getTrigger(), u32(sMouse::BUTTON_LEFT));
  EXPECT_EQ(mpMouse->getX(), 30) << "where it ended";
  frame();
  EXPECT_EQ(mpMouse->getRelease(), u32(sMouse::BUTTON_LEFT));
  frame();
  EXPECT_EQ(mpMouse->getChange(), 0u);
  // One taken while the mouse is off is not pressed when it comes back.
  mpMouse->mActive = false;
  down(1, 1);
  up(1, 1);
  // This update runs with the mouse off and has to use up the tap, or the next one would press the
  // button late.
  frame();
  mpMouse->mActive = true;
  frame();
  EXPECT_EQ(mpMouse->getButtons(), 0u);
}

TEST_F(sMouseTest, LongPressAfterATapIsTheMiddleButton) {
  mpView->longPress(1, R::BEGAN, 10, 20);
  frame();
  EXPECT_EQ(mpMouse->getButtons(), u32(sMouse::BUTTON_MIDDLE));
}

TEST_F(sMouseTest, PinchStepTurnsTheWheel) {
  struct Case {
    f32 from, to;  // a pinch whose fingers start 20 points apart
    s32 wheel;
  };
  // The expected steps fit 25 per point of change in finger distance: 0.1 * 20 = 2 points give 50,
  // and -0.25 * 20 = -5 points give -125. A change of -0.016 points comes to -0.4 and ends as 0.
  for (const Case& c : {Case{1.0f, 1.1f, 50}, Case{1.0f, 0.9992f, 0}, Case{1.0f, 0.75f, -125}}) {
    SCOPED_TRACE(c.to);
    const iOSTouch t[2] = {touch(1, 0, 0, 0), touch(2, 20, 0, 0)};
    mpView->pinch(R::BEGAN, c.from, 0.0f, t, 2);
    // The touches are the same as at the start, so the wheel step can only come from the changed
    // scale.
    mpView->pinch(R::CHANGED, c.to, 0.0f, t, 2);
    frame();
    EXPECT_EQ(mpMouse->getWheel(), c.wheel);
    EXPECT_EQ(mpMouse->getButtons(), 0u);
    mpView->pinch(R::ENDED, c.to, 0.0f, t, 2);
    frame();
    EXPECT_EQ(mpMouse->getWheel(), 0);
  }
}

TEST_F(sMouseTest, InactiveMouseReportsNothingButKeepsItsPosition) {
  down(10, 20);
  frame();
  mpMouse->mActive = false;
  const iOSTouch m = touch(1, 70, 80, 1);
  mpView->touchesMoved(&m, 1);
  frame();
  EXPECT_EQ(mpMouse->getButtons(), 0u);
  // Switching off while the button is held counts as letting go, so users of the mouse still see
  // the release.
  EXPECT_EQ(mpMouse->getRelease(), u32(sMouse::BUTTON_LEFT));
  EXPECT_EQ(mpMouse->getX(), 10);
  EXPECT_EQ(mpMouse->getWheel(), 0);
}

TEST_F(sMouseTest, AnIntervalLongerThanTheDelayWaitsForIt) {
  // Here the delay is the shorter time. With 50 ms frames the repeats fall on digit 2 (100 ms) and
  // digit 8 (100 + 300 = 400 ms).
  mpMouse->mRepeatStartTime = 100;
  mpMouse->mRepeatTime = 300;
  down(1, 1);
  std::string repeats;
  for (int i = 0; i < 12; ++i) {
    frame();
    repeats += mpMouse->getRepeat() ? '1' : '0';
  }
  // At once, after 100 ms, then every 300 ms.
  EXPECT_EQ(repeats, "101000001000");
}

TEST_F(sMouseTest, PropertiesAreTheRepeatTimesAndTheSwitch) {
  KxPropertyList list;
  mpMouse->registerProperties(&list);
  ASSERT_EQ(list.getCount(), 3u);
  const char* names[] = {"mRepeatStartTime", "mRepeatTime", "mActive"};
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_STREQ(list.getProperty(i)->getName(), names[i]);
    EXPECT_EQ(list.getProperty(i)->getFlags(), KX_PROP_NO_SAVE);
  }
  list.findProperty("mRepeatTime")->setU32(40);
  EXPECT_EQ(mpMouse->mRepeatTime, 40u);
}

}  // namespace
