// The message window through the unit system: its display states frame by
// frame, the caption shift, the auto mark, and the window state record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "game/script/uMsgCaptionGUI.h"
#include "game/script/uMsgInput.h"
#include "game/script/uMsgWndGUI.h"
#include "tests/game/framework/MsgFixture.h"

namespace {

// Drives the message window that the unit hub already owns and checks its state after each pass of
// the unit system. Requests such as an open, a caption shift or a dim go to the window itself, and
// frame() then lets it advance by one step. The scenario's flag words, the player's flags and the
// camera's layout class are its other inputs, so tests write them directly between frames. The
// window here has no layout parts, so the checks rest on its own fields and not on drawn
// instances.
class MsgWndTest : public MsgTest {
 protected:
  void SetUp() override {
    // The base fixture comes first because the hub that supplies the window is made there. A
    // failed ASSERT in SetUp keeps the test body from running with a null window.
    MsgTest::SetUp();
    mpWnd = mpUnits->getMsgWndGUI().get();
    ASSERT_NE(mpWnd, nullptr);
  }
  uMsgWndGUI* mpWnd = nullptr;
};

TEST_F(MsgWndTest, MissingLayoutPartsArePrintedAndSkipped) {
  // No frame has run in this test yet, so these messages were printed during the fixture's set-up.
  EXPECT_TRUE(printed("uAppGUI::getInstance() cGUIInstAnimation is null.\nname=i_window"));
  EXPECT_TRUE(printed("name=Null_window"));
  EXPECT_EQ(mpWnd->getPlate(), nullptr);
  EXPECT_EQ(mpWnd->getColorAdjustValue(), 0.0f);
  // Every operation still runs on the window's own state.
  mpWnd->setNameTag(3);
  mpWnd->setTestimonyMark(true);
  mpWnd->setDim(true);
  mpWnd->setDim(false);
  frame();
  EXPECT_EQ(mpWnd->mNameTagID, 3u);
  EXPECT_TRUE(mpWnd->isTestimonyMark());
}

TEST_F(MsgWndTest, ConstructionCreatesTheCaptionOnItsLine) {
  EXPECT_EQ(mpWnd->getDispState(), uMsgWndGUI::DISP_STEADY);
  // Tag 10 is one of the tags that show the plate without its name part, so a new window names no
  // speaker.
  EXPECT_EQ(mpWnd->mNameTagID, 10u);
  EXPECT_EQ(mpWnd->mAlphaScale, 0.0f);
  uMsgCaptionGUI* caption = mpWnd->getCaption();
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->getMoveLine(), u32(sAppUnit::LINE_GUI_00));
  // Comparing the masked value with the mask demands every pause bit while leaving other group
  // bits free.
  EXPECT_EQ(caption->getUnitGroup() & sAppUnit::MASK_PAUSE_GUI, sAppUnit::MASK_PAUSE_GUI);
}

TEST_F(MsgWndTest, AnimatedOpenCountsAsOpenFromTheFifthFrame) {
  mpWnd->open(false);
  // Opacity rises by 0.25 a frame and is full on the fourth, yet the window still counts as busy
  // there. It settles one pass later, so isOpen() and isBusy() swap on the fifth frame (f == 4).
  const f32 alpha[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f};
  for (u32 f = 0; f < 6; ++f) {
    frame();
    EXPECT_FLOAT_EQ(mpWnd->mAlphaScale, alpha[f]) << "frame " << f + 1;
    EXPECT_EQ(mpWnd->isOpen(), f >= 4) << "frame " << f + 1;
    EXPECT_EQ(mpWnd->isBusy(), f < 4) << "frame " << f + 1;
  }
  mpWnd->close(false);
  for (u32 f = 0; f < 5; ++f) frame();
  EXPECT_EQ(mpWnd->mAlphaScale, 0.0f);
  EXPECT_FALSE(mpWnd->isBusy());
  // With true the fade is skipped: the result holds at once, with no frame in between.
  mpWnd->open(true);
  EXPECT_TRUE(mpWnd->isOpen());
  mpWnd->close(true);
  EXPECT_EQ(mpWnd->mAlphaScale, 0.0f);
  EXPECT_FALSE(mpWnd->isOpen());
}

TEST_F(MsgWndTest, CaptionShiftAndTheBacklogPause) {
  // Caption 50 is set without moving the window, while caption 7 below starts the slide.
  mpWnd->shiftOut(50);  // shown in place
  frame();
  EXPECT_EQ(mpWnd->getCaption()->getCaption(), 50);
  EXPECT_FALSE(mpWnd->isShiftedOut());
  EXPECT_FALSE(mpWnd->isBusy());

  mpWnd->shiftOut(7);
  // The slide moves 21 a frame and stops at its end: after -63 a full step would give -84, so the
  // last one is cut to -64. The way back mirrors it, -64, -43, -22, -1, and then 0 instead of 20.
  const f32 y[] = {-21.0f, -42.0f, -63.0f, -64.0f};
  for (f32 expected : y) {
    frame();
    EXPECT_EQ(mpWnd->mBasePos.y, expected);
  }
  // Unlike the opening fade, the slide needs no extra frame: the window is idle on the frame that
  // reaches -64.
  EXPECT_FALSE(mpWnd->isBusy());
  EXPECT_TRUE(mpWnd->isShiftedOut());

  // Nothing moves while the backlog is open.
  mpWnd->shiftBack();
  // The way back is requested before the backlog flag goes up, so the frame below shows that a
  // pending slide is held, not dropped. It goes on from -64 once the flag is cleared.
  mpScenario->mSceFlag = sScenario::SCE_FLAG_BACKLOG;
  frame();
  EXPECT_EQ(mpWnd->mBasePos.y, -64.0f);
  mpScenario->mSceFlag = 0;
  for (f32 expected : {-43.0f, -22.0f, -1.0f, 0.0f}) {
    frame();
    EXPECT_EQ(mpWnd->mBasePos.y, expected);
  }
  EXPECT_FALSE(mpWnd->isShiftedOut());
  EXPECT_EQ(mpWnd->getDispState(), uMsgWndGUI::DISP_STEADY);
}

TEST_F(MsgWndTest, LayoutOffsetAndAutoMark) {
  mpCamera->mLayoutClass = 4;
  // The offset follows the camera's layout class at the moment of the call, so no frame is needed
  // after changing it.
  EXPECT_EQ(uMsgWndGUI::getLayoutOffset(), -16);
  mpCamera->mLayoutClass = 2;
  EXPECT_EQ(uMsgWndGUI::getLayoutOffset(), 0);

  uSubPanelPageClearGUI* panel = addPageClear(0, 1);
  ASSERT_NE(panel, nullptr);
  uMsgInput* input = mpScenario->getMsgInput();
  frame();
  EXPECT_FALSE(uMsgWndGUI::isAutoMark());
  panel->mState = uSubPanelPageClearGUI::STATE_AUTO_MARK;
  EXPECT_TRUE(uMsgWndGUI::isAutoMark());
  // The panel's own mark is taken away first, so that the long touch is the only possible source
  // below.
  panel->mState = 0;
  // No frame may follow this write, because the input's own pass would build the mask anew and
  // lose the bit.
  input->mInput = uMsgInput::INPUT_TOUCH_LONG;
  EXPECT_FALSE(uMsgWndGUI::isAutoMark());  // the long touch counts only in the auto mode
  mpFlag->mSysFlag.on(uMsgInput::SYS_FLAG_AUTO);
  EXPECT_TRUE(uMsgWndGUI::isAutoMark());
}

TEST_F(MsgWndTest, ArrowShownOnlyAtAPageEndOutsideATestimony) {
  struct Case {
    const char* what;
    bool active;
    u32 playerFlag, sceFlag, sceFlag2;
    bool shown;
  } cases[] = {
      {"page end", true, 1u << 2, 0, 0, true},
      {"no page end", true, 0, 0, 0, false},
      {"no player", false, 1u << 2, 0, 0, false},
      {"two speakers", true, (1u << 2) | (1u << 20), 0, 0, false},
      {"testimony", true, 1u << 2, sScenario::SCE_FLAG_TESTIMONY, 0, false},
      {"second flag word bit 0", true, 1u << 2, 0, 1, false},
  };
  // All rows share one window and one scenario, so each row sets the player and both flag words
  // again. A value left from the row before would decide the result.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setPlayer(c.active, c.playerFlag);
    mpScenario->mSceFlag = c.sceFlag;
    mpScenario->mSceFlag2 = c.sceFlag2;
    frame();
    EXPECT_EQ(mpWnd->isArrowVisible(), c.shown);
  }
}

TEST_F(MsgWndTest, StateRecordRoundTripsAndRefusesBadRecords) {
  mpWnd->open(true);
  mpWnd->setNameTag(4);
  mpWnd->mBasePos = {1.5f, -64.0f, 2.0f};
  // No frame runs before the save, so the window has not begun to slide and the record holds the
  // exact position set above.
  mpWnd->shiftOut(12);
  mpWnd->setTestimonyMark(true);
  u8 record[uMsgWndGUI::STATE_SIZE];
  // The filler makes bytes that saveState() leaves alone visible: they must still read 0xAA
  // afterwards.
  std::memset(record, 0xAA, sizeof record);
  mpWnd->saveState(record);
  // The fields are copied out with memcpy because a byte buffer has no alignment guarantee for a
  // u32.
  u32 word;
  std::memcpy(&word, record, 4);
  EXPECT_EQ(word, u32(uMsgWndGUI::DISP_SHIFT_OUT));
  std::memcpy(&word, record + 8, 4);
  EXPECT_EQ(word, 12u);
  std::memcpy(&word, record + 12, 4);
  EXPECT_EQ(word, 4u);
  std::memcpy(&word, record + 28, 4);
  EXPECT_EQ(word, 0u);
  for (u32 i = 32; i < 37; ++i) EXPECT_EQ(record[i], 0xAA) << i;  // not written
  EXPECT_EQ(record[37], 1);
  for (u32 i = uMsgWndGUI::STATE_WRITTEN; i < uMsgWndGUI::STATE_SIZE; ++i) EXPECT_EQ(record[i], 0xAA) << i;

  // Every saved value is moved away first, so a match after the restore can only come from the
  // record.
  mpWnd->close(true);
  mpWnd->setNameTag(10);
  mpWnd->mBasePos = {0, 0, 0};
  mpWnd->setTestimonyMark(false);
  mpWnd->getCaption()->setCaption(0);
  ASSERT_TRUE(mpWnd->restoreState(record));
  EXPECT_EQ(mpWnd->getDispState(), uMsgWndGUI::DISP_SHIFT_OUT);
  EXPECT_EQ(mpWnd->mAlphaScale, 1.0f);
  EXPECT_EQ(mpWnd->mNameTagID, 4u);
  EXPECT_EQ(mpWnd->mBasePos.x, 1.5f);
  EXPECT_EQ(mpWnd->mBasePos.y, -64.0f);
  EXPECT_EQ(mpWnd->mBasePos.z, 2.0f);
  EXPECT_EQ(mpWnd->getCaption()->getCaption(), 12);
  EXPECT_TRUE(mpWnd->isTestimonyMark());

  struct Bad {
    const char* what;
    // Byte offsets in the record: 0 display state, 4 opacity, 8 caption, 12 name tag, and 16, 20
    // and 24 the position's x, y and z.
    u32 offset;
    u32 value;
  };
  const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
  // The floats are kept as bit patterns so that one u32 column can break integer and float fields
  // alike.
  u32 nanBits, infBits;
  std::memcpy(&nanBits, &nan, 4);
  std::memcpy(&infBits, &inf, 4);
  const Bad bad[] = {
      {"display state 6", 0, 6},
      {"display state huge", 0, 0xFFFFFFFFu},
      {"opacity NaN", 4, nanBits},
      {"x infinite", 16, infBits},
      {"y NaN", 20, nanBits},
      {"z infinite", 24, infBits},
  };
  // The window now differs from the record in opacity (0 against 1) and display state. A restore
  // that wrote the good fields before meeting the bad one would therefore show in the checks
  // below.
  mpWnd->close(true);
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    u8 broken[uMsgWndGUI::STATE_SIZE];
    std::memcpy(broken, record, sizeof broken);
    std::memcpy(broken + b.offset, &b.value, 4);
    EXPECT_FALSE(mpWnd->restoreState(broken));
    EXPECT_EQ(mpWnd->mAlphaScale, 0.0f);  // nothing changed
    EXPECT_EQ(mpWnd->getDispState(), uMsgWndGUI::DISP_STEADY);
  }
  EXPECT_FALSE(mpWnd->restoreState(nullptr));
}

}  // namespace
