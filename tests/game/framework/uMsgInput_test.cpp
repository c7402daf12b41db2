// The message input over scripted pad and touch input, through the unit
// system's first pass after the input systems' frame.
#include <gtest/gtest.h>

#include "game/script/uMsgInput.h"
#include "tests/game/framework/MsgFixture.h"

namespace {

constexpr u32 kPad0 = 0x2000;   // entry 0: advance
constexpr u32 kPad1 = 0x4000;   // entry 1: skip
constexpr u32 kPad14 = 0x01000000;

class MsgInputTest : public MsgTest {
 protected:
  void SetUp() override {
    MsgTest::SetUp();
    mpInput = mpScenario->getMsgInput();
    ASSERT_NE(mpInput, nullptr);
    frame();  // its set-up pass
  }
  uMsgInput* mpInput = nullptr;
};

TEST_F(MsgInputTest, SkipHeldSixteenFramesIsLongFromTheSixteenth) {
  ASSERT_NE(addPageClear(0, 1), nullptr);
  for (u32 f = 1; f <= 17; ++f) {
    frame(kPad1);
    u32 expected = uMsgInput::INPUT_SKIP;
    if (f == 1) expected |= uMsgInput::INPUT_SKIP_TRG;
    if (f >= 16) expected |= uMsgInput::INPUT_SKIP_LONG;
    EXPECT_EQ(mpInput->mInput, expected) << "frame " << f;
  }
  frame(0);
  EXPECT_EQ(mpInput->mInput, 0u);
  EXPECT_EQ(mpInput->mSkipHoldTime, 0.0f);
}

TEST_F(MsgInputTest, AdvanceHeldIsLongAfterThirtyFrames) {
  ASSERT_NE(addPageClear(2, 1), nullptr);  // type 2: pad 0 gives only the press and the long hold
  for (u32 f = 1; f <= 31; ++f) {
    frame(kPad0);
    u32 expected = f == 1 ? uMsgInput::INPUT_ADVANCE_TRG : 0u;
    if (f >= 31) expected |= uMsgInput::INPUT_ADVANCE_LONG;
    EXPECT_EQ(mpInput->mInput, expected) << "frame " << f;
  }
}

TEST_F(MsgInputTest, PageTouchHeldThirtyOneFramesGivesBothLongBits) {
  ASSERT_NE(addPageClear(0, 1), nullptr);
  touchBegan(50, 440);
  for (u32 f = 1; f <= 31; ++f) {
    frame();
    u32 expected = f == 1 ? uMsgInput::INPUT_PAGE_TAP : 0u;
    if (f == 31) expected |= uMsgInput::INPUT_TOUCH_LONG | uMsgInput::INPUT_TOUCH_LONG2;
    EXPECT_EQ(mpInput->mInput, expected) << "frame " << f;
  }
  touchEnded(50, 440);
  frame();
  EXPECT_EQ(mpInput->mInput, 0u);
}

// One scripted touch: a press at (x, y), an optional move, the release.
struct Gesture {
  f64 x, y, toX;
};

TEST_F(MsgInputTest, TestimonyPanelStepsStatementsByFlickAndTapRelease) {
  struct Case {
    const char* what;
    Gesture g;
    bool latch, lock;
    u32 onRelease;  // the mask of the release frame
  } cases[] = {
      {"flick left on the second", {240, 440, 100}, false, false, uMsgInput::INPUT_NEXT},
      {"flick right on the second", {200, 440, 300}, false, false, uMsgInput::INPUT_PREV},
      {"tap on the second", {240, 440, 240}, false, false, uMsgInput::INPUT_NEXT},
      {"tap on the first", {120, 470, 120}, false, false, uMsgInput::INPUT_PREV},
      {"flick left with the touch lock: no step", {240, 440, 100}, false, true, 0},
      // The latch blocks tap releases only; the new touch clears it.
      {"tap after a skip start, new touch", {240, 440, 240}, true, false, uMsgInput::INPUT_NEXT},
  };
  uSubPanelPageClearGUI* panel = addPageClear(1, 1);
  ASSERT_NE(panel, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    panel->mTouchLock = 0;
    frame();
    mpInput->mTapLatch = c.latch;
    touchBegan(c.g.x, c.g.y);
    frame();
    const u32 press = c.g.x >= 160 ? uMsgInput::INPUT_ADVANCE_TRG | uMsgInput::INPUT_ADVANCE
                                   : uMsgInput::INPUT_SKIP_TRG;
    EXPECT_EQ(mpInput->mInput, press);
    EXPECT_FALSE(mpInput->mTapLatch);
    panel->mTouchLock = c.lock;
    if (c.g.toX != c.g.x) {
      touchMoved(c.g.toX, c.g.y);
      frame();
    }
    touchEnded(c.g.toX, c.g.y);
    frame();
    EXPECT_EQ(mpInput->mInput & (uMsgInput::INPUT_NEXT | uMsgInput::INPUT_PREV), c.onRelease);
    panel->mTouchLock = 0;  // a locked panel keeps its buttons' last state
    frame();
    EXPECT_EQ(mpInput->mInput, 0u);
  }
}

TEST_F(MsgInputTest, LatchSetDuringTheTouchBlocksItsTapRelease) {
  ASSERT_NE(addPageClear(1, 1), nullptr);
  touchBegan(240, 440);
  frame();
  mpInput->mTapLatch = true;  // a skip started while the finger is down
  touchEnded(240, 440);
  frame();
  EXPECT_EQ(mpInput->mInput & uMsgInput::INPUT_NEXT, 0u);
  // A flick still steps: it is not a tap release.
  touchBegan(240, 440);
  frame();
  touchMoved(100, 440);
  frame();
  touchEnded(100, 440);
  frame();
  EXPECT_EQ(mpInput->mInput & (uMsgInput::INPUT_NEXT | uMsgInput::INPUT_PREV), uMsgInput::INPUT_NEXT);
}

TEST_F(MsgInputTest, SourcesByPanelTypeAndShownState) {
  struct Case {
    const char* what;
    s32 type, state;
    bool flag32, flag44;
    u32 raw;
    bool touch;  // a press at the first button's place
    u32 expected;
  } cases[] = {
      {"type 2: pad 10 held is skip", 2, 1, false, false, 0x10, false, 0x8},
      {"type 2: pad 12 held is advance", 2, 1, false, false, 0x40, false, 0x1},
      {"type 2: pad 0 and 1 not held bits", 2, 1, false, false, kPad0 | kPad1, false, 0x2 | 0x10},
      {"type 1: pad 11 pressed advances", 1, 1, false, false, 0x20, false, 0x2},
      {"type 1: pad 13 pressed skips", 1, 1, false, false, 0x80, false, 0x10},
      {"type 0: pad 11 does nothing", 0, 1, false, false, 0x20, false, 0},
      {"type 0: pad 13 does nothing", 0, 1, false, false, 0x80, false, 0},
      {"type 2: first button held is skip", 2, 1, false, false, 0, true, 0x8},
      {"type 3 shown: tap", 3, 1, false, false, 0, true, 0x80},
      {"hidden: a tap alone gives nothing", 0, 0, false, false, 0, true, 0},
      {"hidden, flag 44: tap", 0, 0, false, true, 0, true, 0x80},
      {"hidden, flag 44: pad 14 pressed", 0, 0, false, true, kPad14, false, 0x80},
      {"hidden, flag 32: tap advances", 0, 0, true, false, 0, true, 0x2},
      {"hidden, flags 32 and 44", 0, 0, true, true, 0, true, 0x82},
      {"shown, flag 32: the panel's own rules", 0, 1, true, false, 0, true, 0x80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(addPageClear(c.type, c.state), nullptr);
    mpFlag->mSysFlag.offAll();
    if (c.flag32) mpFlag->mSysFlag.on(32);
    if (c.flag44) mpFlag->mSysFlag.on(44);
    if (c.touch) touchBegan(50, 440);
    frame(c.raw);
    EXPECT_EQ(mpInput->mInput, c.expected);
    if (c.touch) touchEnded(50, 440);
    frame();
    frame();
  }
}

TEST_F(MsgInputTest, AutoHoldInAutoModeGivesTheHeldBits) {
  ASSERT_NE(addPageClear(0, 0), nullptr);
  mpFlag->mSysFlag.on(32);
  mpInput->mAutoHoldEnable = true;
  for (u32 f = 1; f <= 31; ++f) {
    frame(kPad14);
    const u32 expected = f == 1 ? uMsgInput::INPUT_ADVANCE_TRG : f == 31 ? 0x109u : 0u;
    EXPECT_EQ(mpInput->mInput, expected) << "frame " << f;
  }
  EXPECT_EQ(mpInput->mTouchHoldTime, 0.0f);  // kept at 0 in the auto mode
}

TEST_F(MsgInputTest, EmptyMasks) {
  uSubPanelPageClearGUI* panel = addPageClear(0, 1);
  ASSERT_NE(panel, nullptr);
  // Input not enabled: the pad and the touch buttons read nothing.
  mpScenario->mState = 0;
  touchBegan(50, 440);
  frame(kPad0);
  EXPECT_EQ(mpInput->mInput, 0u);
  touchEnded(50, 440);
  frame();
  mpScenario->mState = 1;

  // A state change of the controller keeps the timers.
  frame(kPad0);
  frame(kPad0);
  EXPECT_EQ(mpInput->mHoldTime, 2.0f);
  mpCtrl->mStateProc = 1;
  frame(kPad0);
  EXPECT_EQ(mpInput->mInput, 0u);
  EXPECT_EQ(mpInput->mHoldTime, 2.0f);
  mpCtrl->mStateProc = 0;

  // No active player: the hold timer is dropped.
  setPlayer(false, 0);
  frame(kPad0);
  EXPECT_EQ(mpInput->mInput, 0u);
  EXPECT_EQ(mpInput->mHoldTime, 0.0f);
  setPlayer(true, 0);

  // No page-clear panel is a program error: printed, timers dropped.
  mpCtrl->mpPageClearGUI.setUnit(nullptr);
  mpInput->mSkipHoldTime = 5.0f;
  frame(kPad0);
  EXPECT_EQ(mpInput->mInput, 0u);
  EXPECT_EQ(mpInput->mSkipHoldTime, 0.0f);
  EXPECT_TRUE(printed("uSubPanelPageClearGUI"));
}

}  // namespace
