// The touch summary: one stable copy per frame of the live buffer, the
// previous frame's copy, the finger count and the pinch values.
#include "engine/framework/sAppTouch.h"

#include <gtest/gtest.h>

#include "engine/core/KxPropertyList.h"

#include "engine/framework/sAppGesture.h"
#include "tests/engine/framework/InputFixture.h"

namespace {

using R = iOSGestureRecognizer;

class sAppTouchTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    native::setGestureSet(3);
    mpGesture = new sAppGesture;
    // The summary reads the gesture system's live buffer, so it is made after that system and
    // deleted before it.
    mpTouch = new sAppTouch;
  }
  void TearDown() override {
    delete mpTouch;
    delete mpGesture;
    InputTest::TearDown();
  }
  // The order matters: the gesture system refreshes the live buffer, then the summary copies it.
  // The other way round, each copy would be one frame late.
  void frame() {
    mpGesture->update();
    mpTouch->update();
  }

  sAppGesture* mpGesture = nullptr;
  sAppTouch* mpTouch = nullptr;
};

TEST_F(sAppTouchTest, KeepsThisFramesAndLastFramesBuffer) {
  EXPECT_EQ(sAppTouch::get(), mpTouch);
  const iOSTouch d = touch(1, 10, 20, 0);
  mpView->touchesBegan(&d, 1);
  frame();
  EXPECT_EQ(mpTouch->getCurrent()->mTrigger, 1);
  // Before the first copy there was no touch, so the previous buffer still has no trigger.
  EXPECT_EQ(mpTouch->getPrevious()->mTrigger, 0);
  EXPECT_EQ(mpTouch->getTouchCount(), 1u);
  const iOSTouch m = touch(1, 30, 20, 1);
  mpView->touchesMoved(&m, 1);
  frame();
  EXPECT_EQ(mpTouch->getCurrent()->mCurrent, KxVector2(30, 20));
  EXPECT_EQ(mpTouch->getPrevious()->mTrigger, 1);
  // The previous copy keeps the position of its own frame, although the live buffer has moved on
  // to (30, 20).
  EXPECT_EQ(mpTouch->getPrevious()->mCurrent, KxVector2(10, 20));
  // Screens change the live buffer, not the copies.
  mpGesture->getTouchBuffer()->mUserId = 9;
  EXPECT_EQ(mpTouch->getCurrent()->mUserId, 0u);
}

TEST_F(sAppTouchTest, PinchScaleIsClampedToAHundredthAndAHundred) {
  struct Case {
    f32 platform, read;
  };
  const iOSTouch t[2] = {touch(1, 0, 0, 0), touch(2, 40, 0, 0)};
  mpView->touchesBegan(t, 2);
  mpView->pinch(R::BEGAN, 1.0f, 0.0f, t, 2);
  // 0 is raised to 0.01, 250 is lowered to 100, and 2.5 passes through as it is. The change value
  // comes from the pinch velocity and stays 0.25 in all three cases.
  for (const Case& c : {Case{0.0f, 0.01f}, Case{250.0f, 100.0f}, Case{2.5f, 2.5f}}) {
    SCOPED_TRACE(c.platform);
    mpView->pinch(R::CHANGED, c.platform, 0.25f, t, 2);
    frame();
    EXPECT_TRUE(mpTouch->isPinch());
    EXPECT_EQ(mpTouch->getPinchScale(), c.read);
    EXPECT_EQ(mpTouch->getPinchChange(), 0.25f);
  }
  mpView->pinch(R::ENDED, 1.0f, 0.0f, t, 2);
  frame();
  EXPECT_FALSE(mpTouch->isPinch());
  EXPECT_EQ(mpTouch->getPinchScale(), 1.0f);
}

TEST_F(sAppTouchTest, ResetClearsTheCountAndThePinch) {
  const iOSTouch d = touch(1, 10, 20, 0);
  mpView->touchesBegan(&d, 1);
  const iOSTouch t[2] = {touch(1, 0, 0, 2), touch(2, 40, 0, 2)};
  mpView->pinch(R::BEGAN, 3.0f, 0.0f, t, 2);
  frame();
  // No update follows, so the values read next come from the reset alone, while the gesture system
  // still has its finger and its pinch.
  mpTouch->reset();
  EXPECT_EQ(mpTouch->getTouchCount(), 0u);
  EXPECT_FALSE(mpTouch->isPinch());
  EXPECT_EQ(mpTouch->getPinchScale(), 1.0f);
}

TEST_F(sAppTouchTest, PropertiesIncludeTheLiveBuffer) {
  KxPropertyList list;
  mpTouch->registerProperties(&list);
  EXPECT_STREQ(list.getProperty(0)->getName(), "タッチ数");
  EXPECT_STREQ(list.getProperty(3)->getName(), "ピンチの変化量");
  EXPECT_EQ(list.getProperty(3)->getFlags(), KX_PROP_NO_TABLE);
  // Four entries belong to the summary itself, and the other 37 are the live buffer's own, listed
  // through it.
  EXPECT_EQ(list.getCount(), 4u + 37u);
  EXPECT_EQ(list.findProperty("減衰速度")->getOwner(), mpGesture->getTouchBuffer());
  delete mpGesture;
  // Cleared so that TearDown deletes a null pointer, which does nothing, and not the same object
  // twice.
  mpGesture = nullptr;
  KxPropertyList alone;
  mpTouch->registerProperties(&alone);
  // The gesture system is looked up at each registration, so once it is gone only the summary's
  // own four entries remain.
  EXPECT_EQ(alone.getCount(), 4u);
  mpTouch->update();  // without the gesture system nothing is copied
}

}  // namespace
