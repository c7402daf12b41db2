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

// The window's keys reach the system through the view: a key down and up
// before one update is one press, as a key held over frames is.
TEST_F(sKeyboardTest, AWindowKeyDownAndUpBeforeAnUpdateIsOnePress) {
  sKeyboard k;
  constexpr u32 key = 41;  // Escape
  struct Case {
    const char* name;
    u32 heldFrames;  // 0: let go before the first update
  };
  for (const Case& c : {Case{"quick", 0}, Case{"held", 3}}) {
    SCOPED_TRACE(c.name);
    mpView->setKey(key, true);
    if (c.heldFrames == 0) mpView->setKey(key, false);
    u32 presses = 0, releases = 0;
    for (u32 f = 0; f < 6; ++f) {
      if (c.heldFrames != 0 && f == c.heldFrames) mpView->setKey(key, false);
      frameStart(33);
      k.update();
      presses += k.getTrg().test(key);
      releases += k.getRel().test(key);
    }
    EXPECT_EQ(presses, 1u);
    EXPECT_EQ(releases, 1u);
    EXPECT_FALSE(k.getOn().test(key));
  }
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
