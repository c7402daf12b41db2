// The game's time factor: easing towards a target over frames of main delta
// time, immediate sets, the running test and the reset.
#include "engine/framework/sAppDeltaTime.h"

#include <gtest/gtest.h>

#include "engine/core/KxPropertyList.h"
#include "tests/engine/framework/MainSystemFixture.h"

namespace {

class sAppDeltaTimeTest : public MainSystemTest {
 protected:
  void SetUp() override {
    MainSystemTest::SetUp();
    frame();  // the first frame has a delta of 0
    frame();  // one frame at the rate: a delta of 1
    ASSERT_FLOAT_EQ(mpMain->getDeltaTime(), 1.0f);
  }
  sAppDeltaTime mTime;
};

}  // namespace

TEST_F(sAppDeltaTimeTest, StartsAtOneAndEasesTowardsATarget) {
  EXPECT_EQ(mTime.getAppDeltaTime(), 1.0f);
  EXPECT_EQ(mTime.getCurrentDeltaTime(), 1.0f);
  EXPECT_FALSE(mTime.isChanging());
  EXPECT_EQ(sAppDeltaTime::get(), &mTime);

  mTime.set(KX_EASE_LINEAR, false, 0.5f, 10.0f);
  EXPECT_TRUE(mTime.isChanging());
  mTime.update();
  EXPECT_FLOAT_EQ(mTime.getAppDeltaTime(), 0.95f);
  EXPECT_FLOAT_EQ(mTime.getCurrentDeltaTime(), 0.95f);
  for (int i = 0; i < 12; ++i) mTime.update();  // past the end: the time stops at the duration
  EXPECT_FLOAT_EQ(mTime.getAppDeltaTime(), 0.5f);
  EXPECT_EQ(mTime.getInterpolation().mTime, 10.0f);
  EXPECT_FALSE(mTime.isChanging());

  // The current value scales with the main delta time.
  frame(2 * kFrame30);
  mTime.update();
  EXPECT_FLOAT_EQ(mTime.getCurrentDeltaTime(), 1.0f);
}

TEST_F(sAppDeltaTimeTest, ImmediateNegativeAndTinyDurations) {
  mTime.set(KX_EASE_IN, true, 2.0f, 30.0f);
  EXPECT_EQ(mTime.getAppDeltaTime(), 2.0f);
  EXPECT_FALSE(mTime.isChanging());

  mTime.set(KX_EASE_LINEAR, false, 1.0f, 4.0f);
  mTime.update();
  mTime.update();
  // A negative duration keeps the running time and duration.
  mTime.set(KX_EASE_LINEAR, false, 3.0f, -1.0f);
  EXPECT_EQ(mTime.getInterpolation().mTime, 2.0f);
  EXPECT_EQ(mTime.getInterpolation().mDuration, 4.0f);
  EXPECT_EQ(mTime.getInterpolation().mStart, 1.5f);  // the factor when set
  EXPECT_TRUE(mTime.isChanging());

  // A duration of at most 2^-23 has ended already.
  mTime.set(KX_EASE_LINEAR, false, 1.0f, 1.0f / 8388608.0f);
  EXPECT_FALSE(mTime.isChanging());
}

TEST_F(sAppDeltaTimeTest, ResetAndProperties) {
  mTime.set(KX_EASE_OUT, false, 0.25f, 8.0f);
  mTime.update();
  mTime.reset();
  const cInterpolator<f32>& i = mTime.getInterpolation();
  EXPECT_EQ(i.mMode, 0u);
  EXPECT_EQ(i.mStart, 1.0f);
  EXPECT_EQ(i.mEnd, 1.0f);
  EXPECT_EQ(i.mTime, 1.0f);
  EXPECT_EQ(i.mDuration, 1.0f);
  EXPECT_EQ(mTime.getAppDeltaTime(), 1.0f);
  EXPECT_EQ(mTime.getCurrentDeltaTime(), 1.0f);

  KxPropertyList list;
  mTime.registerProperties(&list);
  ASSERT_EQ(list.getCount(), 3u);
  EXPECT_STREQ(list.getProperty(0)->getName(), "mInterPolation");
  EXPECT_EQ(list.getProperty(0)->getType(), KX_PROP_CLASS);
  EXPECT_EQ(list.getProperty(0)->getClass(), &i);
  EXPECT_STREQ(list.getProperty(1)->getName(), "mAppDeltaTime");
  EXPECT_STREQ(list.getProperty(2)->getName(), "mCurrentDeltaTime");
  for (u32 n = 1; n < 3; ++n) {
    EXPECT_EQ(list.getProperty(n)->getType(), KX_PROP_F32);
    EXPECT_EQ(list.getProperty(n)->getFlags(), KX_PROP_NO_TABLE);
  }
}
