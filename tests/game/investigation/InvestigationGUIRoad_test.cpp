// The investigation controller in the real main system, headless: its mode
// word driven by the script's commands, its starting routine, and its block
// of the save record written, checked and read back through the sub-panel
// controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/sScenario.h"
#include "game/script/sScenarioRecord.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using Inv = uInvestigationGUI;

enum : s32 { L_START, L_EXAMINE, L_POINT_OUT, L_POINT_OUT_TWICE, L_CHECK_IN_POINT_OUT, L_CHECK_AND_LEAVE };
constexpr u32 kDone = 1;
constexpr s32 kMissNo = 9, kRow = 3, kEvidence = 2;
constexpr u32 kBlock = uSubPanelCtrlGUI::OFS_INVESTIGATION;

// Each stretch marks register 3 and waits on its page.
ScriptFixture story() {
  ScriptFixture s("sce01");
  s.label("start").text("S");
  s.label("examine").command(311, {kMissNo}).command(20, {3, kDone}).text("e");
  s.label("point out").command(311, {kMissNo}).command(306, {kRow, 0, 0}).command(20, {3, kDone}).text("p");
  s.label("point out twice").command(311, {kMissNo}).command(306, {kRow, 0, 0}).command(306, {kRow, 0, 0});
  s.command(20, {3, kDone}).text("t");
  s.label("check in point out").command(306, {kRow, 0, 0}).command(292, {kEvidence}).command(20, {3, kDone}).text("c");
  s.label("check and leave").command(311, {kMissNo}).command(292, {kEvidence}).command(310).command(20, {3, kDone});
  s.text("l");
  return s;
}

uSubPanelCtrlGUI* panel() { return sAppUnit::get()->getSubPanelCtrlGUI().get(); }
Inv* inv() { return panel()->getInvestigationGUI(); }

// The investigation's block of a save taken now; game thread.
std::vector<u8> block() {
  std::vector<u8> record(sScenario::RECORD_SIZE);
  sScenario::get()->save(record.data());
  const u8* b = record.data() + ScenarioRecord::SUB_PANEL.offset + kBlock;
  return std::vector<u8>(b, b + Inv::SAVE_SIZE);
}

class InvestigationGUIRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    row = h.addScript(story());
    ASSERT_TRUE(h.start());
  }
  void playTo(s32 label) {
    h.onGame([] { sScenario::get()->mReg[3] = 0; });
    ASSERT_TRUE(h.play(row, u32(label)));
    ASSERT_TRUE(h.waitUntil([] { return sScenario::get()->mReg[3] == kDone; }, 300));
  }
  // A block the controller would write in mode 1, with its examination
  // fields set by `edit`.
  static std::vector<u8> examineBlock() {
    std::vector<u8> b(uSubPanelCtrlGUI::SAVE_SIZE);
    cSaveBlock out(b.data(), u32(b.size()));
    panel()->saveState(out);
    cSaveBlock sub = out.sub(kBlock, Inv::SAVE_SIZE);
    sub.putU8(12, Inv::MODE_EXAMINE);
    sub.putU8(184, 0xFF);
    sub.putU8(29, 0xFF);
    sub.putU16(712, 0xFFFF);
    return b;
  }

  ScenarioHarness h;
  u32 row = 0;
};

TEST_F(InvestigationGUIRoad, TheScriptsStartsMoveTheModeWord) {
  const struct {
    const char* name;
    s32 label;
    s32 mode, prev;
  } cases[] = {
      {"examine", L_EXAMINE, Inv::MODE_EXAMINE, Inv::MODE_NONE},
      {"a point-out from examine", L_POINT_OUT, Inv::MODE_POINT_OUT, Inv::MODE_EXAMINE},
      {"a second point-out keeps the first's previous mode", L_POINT_OUT_TWICE, Inv::MODE_POINT_OUT,
       Inv::MODE_EXAMINE},
      {"an evidence check in a point-out keeps the point-out", L_CHECK_IN_POINT_OUT, Inv::MODE_POINT_OUT,
       Inv::MODE_POINT_OUT},
      {"leaving a check started from examine", L_CHECK_AND_LEAVE, Inv::MODE_NONE, Inv::MODE_NONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h.onGame([] {
      inv()->mMode = inv()->mModePrev = Inv::MODE_POINT_OUT;
      inv()->mEvidenceRow = -1;
      inv()->mIsDecided = 1;
    });
    playTo(c.label);
    h.onGame([&] {
      EXPECT_EQ(inv()->mMode, c.mode);
      EXPECT_EQ(inv()->mModePrev, c.prev);
    });
  }
  // The check in a point-out still loaded its evidence and reset its state.
  playTo(L_CHECK_IN_POINT_OUT);
  h.onGame([] {
    EXPECT_EQ(inv()->mEvidenceRow, kEvidence);
    EXPECT_EQ(inv()->mIsDecided, 0);
    EXPECT_EQ(inv()->mIsStartPending, 1);
  });
}

TEST_F(InvestigationGUIRoad, TheStartingRoutineWaitsForTheGUIsAndClearsThePendingStart) {
  playTo(L_EXAMINE);
  h.onGame([] {
    inv()->closeCursors();
    inv()->mBusy = true;
    inv()->resumeMode();
    EXPECT_TRUE(inv()->mFrontOpen);
    EXPECT_TRUE(inv()->mCursorOpen[0]);
    EXPECT_TRUE(inv()->isStartRoutine());
  });
  h.frames(3);
  h.onGame([] {
    EXPECT_EQ(inv()->mIsStartPending, 1) << "a busy GUI holds the start";
    inv()->mBusy = false;
  });
  h.frames(2);
  h.onGame([] {
    EXPECT_EQ(inv()->mIsStartPending, 0);
    EXPECT_FALSE(inv()->isStartRoutine());
  });
}

// A save taken in each mode, continued in a fresh game, writes the same
// block again.
TEST_F(InvestigationGUIRoad, ASaveInEachModeRestoresIntoAFreshGameAsTheSameBlock) {
  const struct {
    const char* name;
    s32 label;
  } cases[] = {{"none", L_START}, {"examine", L_EXAMINE}, {"point-out", L_POINT_OUT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.label == L_START) {
      ASSERT_TRUE(h.play(row, L_START));
      h.frames(2);
      h.onGame([] { inv()->mMode = inv()->mModePrev = Inv::MODE_NONE; });
    } else {
      playTo(c.label);
    }
    h.onGame([] {
      Inv* g = inv();
      g->setCursor(200.0f, 100.0f);
      g->setAnswerFlag(2, 17);
      g->mLookArea[0] = 150;
      g->mCaptionNo = 4;
      g->mPointOutNo = -3;
      g->addCameraCut(5);
      g->addCameraCut(6);
      g->setExaminePoint(3, 20, 21, 2, 40);
      g->mClearFlag[0] = {2, 41};
      g->mClearFlagNum = 1;
    });
    const std::vector<u8> saved = h.onGameValue([] { return block(); });
    if (c.label == L_START) {
      EXPECT_EQ(cSaveBlockView(saved.data(), u32(saved.size())).getU32(0), 0u);
      EXPECT_EQ(saved[13], 0) << "a mode-0 block holds only the common fields";
      EXPECT_EQ(saved[184], 0);
    }
    h.onGame([] { sScenario::get()->save(sAppSaveData::get()->getGameBlock() + sAppSaveData::GAME_HEAD_SIZE); });
    ASSERT_TRUE(h.startStory(sAppSaveData::START_CONTINUE));
    h.frames(2);
    EXPECT_EQ(h.onGameValue([] { return block(); }), saved);
    EXPECT_EQ(h.onGameValue([] { return inv()->isAnswerFlag() ? 1 : inv()->mAnswerFlagNo; }), 17);
  }
}

TEST_F(InvestigationGUIRoad, ThreeViewsAndSixtyFourClearFlagsRestoreWhole) {
  h.onGame([] {
    std::vector<u8> b = examineBlock();
    cSaveBlock sub = cSaveBlock(b.data(), u32(b.size())).sub(kBlock, Inv::SAVE_SIZE);
    for (u32 i = 0; i < Inv::VIEW_NUM; ++i) sub.putU8(184 + i, u8(10 + i));
    sub.putU8(28, 2);
    sub.putU8(29, 2);
    for (u32 i = 0; i < Inv::CLEAR_FLAG_NUM; ++i) {
      sub.putU16(712 + i * 4, 1);
      sub.putU16(712 + i * 4 + 2, u16(i));
    }
    ASSERT_TRUE(panel()->loadState(cSaveBlockView(b.data(), u32(b.size()))));
    const Inv* g = inv();
    EXPECT_EQ(g->mMode, Inv::MODE_EXAMINE);
    EXPECT_EQ(g->mCameraListNum, Inv::VIEW_NUM);
    EXPECT_EQ(g->mCameraList[2], 12);
    EXPECT_EQ(g->mCameraHistoryIndex, 2);
    ASSERT_EQ(g->mClearFlagNum, Inv::CLEAR_FLAG_NUM);
    EXPECT_EQ(g->mClearFlag[63].no, 63);
    std::vector<u8> again(Inv::SAVE_SIZE);
    cSaveBlock out(again.data(), u32(again.size()));
    g->store(out);
    EXPECT_EQ(0, std::memcmp(again.data() + 184, b.data() + kBlock + 184, 3));
    EXPECT_EQ(0, std::memcmp(again.data() + 712, b.data() + kBlock + 712, Inv::CLEAR_FLAG_NUM * 4));
  });
}

// The save's mode and indices pick rows of the controller's tables: a block
// that names one outside them is refused whole.
TEST_F(InvestigationGUIRoad, ABlockWithAModeOrIndexOutOfRangeIsRefused) {
  const struct {
    const char* name;
    u32 offset;
    u8 value;
    bool ok;
  } cases[] = {
      {"mode 3", 12, 0x03, false},
      {"mode 15", 12, 0x0F, false},
      {"previous mode 3", 12, 0x31, false},
      {"mode 8 from examine", 12, 0x18, true},
      {"view index at the count", 28, 0, true},
      {"view index past the count", 28, 1, false},
      {"view index 255", 28, 0xFF, false},
      {"depth -1", 29, 0xFF, true},
      {"depth 2", 29, 2, true},
      {"depth 3", 29, 3, false},
      {"depth -2", 29, 0xFE, false},
  };
  h.onGame([&] {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<u8> b = examineBlock();
      b[kBlock + c.offset] = c.value;
      inv()->mMode = Inv::MODE_NONE;
      EXPECT_EQ(uSubPanelCtrlGUI::checkState(cSaveBlockView(b.data(), u32(b.size()))), c.ok);
      EXPECT_EQ(panel()->loadState(cSaveBlockView(b.data(), u32(b.size()))), c.ok);
      if (!c.ok) {
        EXPECT_EQ(inv()->mMode, Inv::MODE_NONE);
      }
    }
  });
}

// Four bits hold no 16: a fingerprint is saved as mode 0.
TEST_F(InvestigationGUIRoad, AFingerprintIsSavedAsModeNone) {
  h.onGame([] {
    inv()->mMode = Inv::MODE_FINGERPRINT;
    inv()->mModePrev = Inv::MODE_EXAMINE;
  });
  const std::vector<u8> b = h.onGameValue([] { return block(); });
  EXPECT_EQ(b[12], 0x10);
  EXPECT_EQ(cSaveBlockView(b.data(), u32(b.size())).getU32(0), 0u);
}

// The camera system lays the screen out again from the render target, so
// the size it is given holds until the controller's next pass.
TEST_F(InvestigationGUIRoad, AfterARestoreANewScreenSizeKeepsTheCursorsLayoutPosition) {
  s32 size[2] = {};
  h.onGame([&] {
    std::vector<u8> b = examineBlock();
    cSaveBlock sub = cSaveBlock(b.data(), u32(b.size())).sub(kBlock, Inv::SAVE_SIZE);
    sub.putU16(0, 533);
    sub.putU16(2, 160);
    ASSERT_TRUE(panel()->loadState(cSaveBlockView(b.data(), u32(b.size()))));
    sAppCamera* cameras = sAppCamera::get();
    size[0] = cameras->mScreenWidth *= 2;
    size[1] = cameras->mScreenHeight *= 2;
  });
  h.frame();
  h.onGame([&] {
    const f32 longSide = f32(std::max(size[0], size[1])), shortSide = f32(std::min(size[0], size[1]));
    EXPECT_FLOAT_EQ(inv()->mCursor[0], 533.0f * longSide / Inv::LAYOUT_W);
    EXPECT_FLOAT_EQ(inv()->mCursor[1], 160.0f * shortSide / Inv::LAYOUT_H);
    EXPECT_EQ(inv()->mViewportSize[0], size[0]);
  });
}

}  // namespace
