// The keyboard's state machine, which has no key source on this platform.
#include "engine/framework/sKeyboard.h"

#include <gtest/gtest.h>

#include "engine/core/KxPropertyList.h"

#include "tests/engine/framework/InputFixture.h"

namespace {

class TestKeyboard : public sKeyboard {
 public:
  void press(u32 key) { mOn.set(key); }
};

class sKeyboardTest : public InputTest {};

TEST_F(sKeyboardTest, AKeySetBetweenUpdatesShowsAsAReleaseOnly) {
  TestKeyboard k;
  EXPECT_EQ(sKeyboard::get(), &k);
  for (u32 key : {0u, 31u, 32u, 200u, 255u}) {
    SCOPED_TRACE(key);
    k.press(key);
    frameStart(33);
    k.update();
    EXPECT_TRUE(k.getOld().test(key));
    EXPECT_TRUE(k.getRel().test(key));
    EXPECT_TRUE(k.getChg().test(key));
    EXPECT_FALSE(k.getTrg().test(key));
    EXPECT_FALSE(k.getOn().test(key));
    EXPECT_FALSE(k.getRep().test(key));
    frameStart(33);
    k.update();
    EXPECT_FALSE(k.getRel().test(key));
    EXPECT_FALSE(k.getOld().test(key));
  }
  EXPECT_EQ(k.mRepeatStartTime, 500u);
  EXPECT_EQ(k.mRepeatTime, 100u);
}

TEST_F(sKeyboardTest, PropertiesAreTheRepeatTimesAndTheSwitch) {
  sKeyboard k;
  KxPropertyList list;
  k.registerProperties(&list);
  ASSERT_EQ(list.getCount(), 3u);
  EXPECT_EQ(list.findProperty("mRepeatStartTime")->getU32(), 500u);
  EXPECT_EQ(list.findProperty("mActive")->getType(), KX_PROP_BOOL);
}

}  // namespace
