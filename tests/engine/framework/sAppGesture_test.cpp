// The game's gesture system: only raw touches and the pinch, the pinch's
// values, and the live touch buffer driven by the first finger.
#include "engine/framework/sAppGesture.h"

#include <gtest/gtest.h>

#include "tests/engine/framework/InputFixture.h"

namespace {

using R = iOSGestureRecognizer;

class sAppGestureTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    // The gesture set is chosen before the system is made, because the system registers its
    // handles in its constructor.
    native::setGestureSet(3);
    mpGesture = new sAppGesture;
  }
  void TearDown() override {
    // The system goes first, while the view and the rest of the input fixture still exist.
    delete mpGesture;
    InputTest::TearDown();
  }
  cTouchBuffer& buffer() { return *mpGesture->getTouchBuffer(); }

  sAppGesture* mpGesture = nullptr;
};

TEST_F(sAppGestureTest, ListensOnlyToTouchesAndThePinch) {
  EXPECT_EQ(sAppGesture::get(), mpGesture);
  EXPECT_EQ(sGesture::get(), mpGesture);
  EXPECT_TRUE(mpGesture->isHandlesRegistered()) << "from construction on";
  // One handle is for raw touches and one for the pinch. The taps and the swipe below have no
  // handle, so no gesture bit turns on.
  EXPECT_EQ(mpGesture->getHandleCount(), 2u);
  mpView->tap(1, 1, 0, 0);
  mpView->tap(2, 1, 0, 0);
  mpView->swipe(native::SWIPE_UP, 1, 0, 0);
  mpGesture->update();
  EXPECT_EQ(mpGesture->getOn(), 0u);
  EXPECT_EQ(mpGesture->getHandleCount(), 2u);
}

TEST_F(sAppGestureTest, PinchKeepsItsFingersScaleAndVelocity) {
  // The arguments of touch are the finger's id, its x and y, and its phase: 0 goes with
  // touchesBegan, 1 with touchesMoved and 3 with touchesEnded.
  const iOSTouch t[2] = {touch(1, 10, 20, 0), touch(2, 110, 20, 0)};
  mpView->touchesBegan(t, 2);
  mpView->pinch(R::BEGAN, 1.0f, 0.5f, t, 2);
  sAppGesture::Pinch p = mpGesture->getPinch();
  EXPECT_TRUE(p.pinching);
  EXPECT_EQ(p.scale, 1.0f);
  EXPECT_EQ(p.velocity, 0.5f);
  EXPECT_EQ(p.position[0][0], 10);
  EXPECT_EQ(p.position[1][0], 110);
  mpGesture->update();
  EXPECT_EQ(mpGesture->getTrg(), u32(sGesture::GESTURE_TOUCH | sGesture::GESTURE_PINCH));

  mpView->pinch(R::CHANGED, 1.5f, 2.0f, t, 2);
  p = mpGesture->getPinch();
  EXPECT_EQ(p.scale, 1.5f);
  EXPECT_EQ(p.velocity, 2.0f);
  // A change listing fewer than two fingers has no velocity.
  const iOSTouch one = touch(1, 12, 22, 1);
  // This move lists one finger, so the next pinch change finds a position for slot 0 only: slot 1
  // reads 0 and the given velocity of 3 is dropped, while the scale is still taken.
  mpView->touchesMoved(&one, 1);
  mpView->pinch(R::CHANGED, 1.6f, 3.0f, t, 2);
  p = mpGesture->getPinch();
  EXPECT_EQ(p.velocity, 0.0f);
  EXPECT_EQ(p.position[0][0], 12);
  EXPECT_EQ(p.position[1][0], 0);

  mpView->pinch(R::ENDED, 1.6f, 0.0f, t, 2);
  p = mpGesture->getPinch();
  EXPECT_FALSE(p.pinching);
  // The end puts the scale back to 1 and ignores the 1.6 that came with it.
  EXPECT_EQ(p.scale, 1.0f);
  EXPECT_EQ(p.position[0][0], 0);
  mpGesture->update();
  // Only the pinch is released, as no touchesEnded was sent for the two fingers.
  EXPECT_EQ(mpGesture->getRel(), u32(sGesture::GESTURE_PINCH));
}

TEST_F(sAppGestureTest, LiveBufferFollowsTheFirstFinger) {
  const iOSTouch d = touch(1, 100, 200, 0);
  mpView->touchesBegan(&d, 1);
  mpGesture->update();
  EXPECT_EQ(buffer().mOn, 1);
  EXPECT_EQ(buffer().mTrigger, 1);
  EXPECT_EQ(buffer().mPress, KxVector2(100, 200));
  EXPECT_EQ(buffer().mCurrent, KxVector2(100, 200));

  const iOSTouch m = touch(1, 100, 100, 1);
  mpView->touchesMoved(&m, 1);
  mpGesture->update();
  EXPECT_EQ(buffer().mTrigger, 0);
  EXPECT_EQ(buffer().mCurrent, KxVector2(100, 100));
  // The movement is current minus press: 100 - 200 gives -100, and y grows downwards, so the
  // finger went up.
  EXPECT_EQ(buffer().mMoveSincePress, KxVector2(0, -100));

  const iOSTouch u = touch(1, 100, 100, 3);
  mpView->touchesEnded(&u, 1);
  mpGesture->update();
  EXPECT_EQ(buffer().mOn, 0);
  EXPECT_EQ(buffer().mRelease, 1);
  EXPECT_EQ(buffer().mCurrent, KxVector2(100, 100)) << "the lifted finger's last position";
  EXPECT_EQ(buffer().mTap, 1);
  EXPECT_EQ(buffer().mUp, 1) << "100 pixels on a 320-pixel side";
}

TEST_F(sAppGestureTest, APinchStartingWithTheTouchKeepsThePressPosition) {
  const iOSTouch d = touch(1, 50, 50, 0);
  mpView->touchesBegan(&d, 1);
  mpGesture->update();
  const iOSTouch t[2] = {touch(1, 60, 60, 1), touch(2, 90, 90, 0)};
  mpView->touchesBegan(t, 2);
  mpView->touchesMoved(t, 2);
  mpView->pinch(R::BEGAN, 1.0f, 0.0f, t, 2);
  mpGesture->update();
  // The trigger field holds the pinch's gesture bit here, not the plain 1 of a first touch.
  EXPECT_EQ(buffer().mTrigger, s32(sGesture::GESTURE_PINCH));
  // The press stays where the finger landed one frame earlier; only the current position follows
  // it to (60, 60).
  EXPECT_EQ(buffer().mPress, KxVector2(50, 50));
  EXPECT_EQ(buffer().mCurrent, KxVector2(60, 60));
}

}  // namespace
