// The investigation controller in the real main system, headless: its mode
// word driven by the script's commands, its starting routine, and its block
// of the save record written, checked and read back through the sub-panel
// controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/collision/sCollision.h"
#include "engine/framework/uCoord.h"
#include "game/court/uMentalGaugeGUI.h"
#include "game/court/uObjectionGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/sScenario.h"
#include "game/script/sScenarioRecord.h"
#include "game/script/uEventcutGUI.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/engine/collision/SbcTestMesh.h"
#include "tests/game/investigation/FingerprintPrints.h"
#include "tests/support/KxSoundCalls.h"
#include "tests/support/KxTestResource.h"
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
    ASSERT_TRUE(h.addBundleFiles(
        {"UI/0_system/02_common/invest_cursor.gui", "UI/0_system/02_common/invest_sub.gui",
         // an evidence check starts only for a row of its table
         "table/APP_PARAM_INV_EVI.prp"}));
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
      inv()->mEvidenceNo = -1;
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
    EXPECT_EQ(inv()->mEvidenceNo, kEvidence);
    EXPECT_EQ(inv()->mIsDecided, 0);
    EXPECT_EQ(inv()->mIsStartPending, 1);
  });
}

TEST_F(InvestigationGUIRoad, TheStartingRoutineWaitsForTheGUIsAndClearsThePendingStart) {
  playTo(L_EXAMINE);
  h.onGame([] {
    inv()->closeCursors();
    inv()->mpEvidenceGUI->mBusy = true;
    inv()->resumeMode();
    EXPECT_TRUE(inv()->isFrontShown());
    EXPECT_TRUE(inv()->isCursorShown());
    EXPECT_TRUE(inv()->isStartRoutine());
  });
  // Longer than the cursor's appear and the front GUI's opening.
  h.frames(20);
  h.onGame([] {
    EXPECT_EQ(inv()->mIsStartPending, 1) << "a busy GUI holds the start";
    inv()->mpEvidenceGUI->mBusy = false;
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
    EXPECT_EQ(g->mViewNum, Inv::VIEW_NUM);
    EXPECT_EQ(g->mView[2], 12);
    EXPECT_EQ(g->mViewHistoryDepth, 2);
    ASSERT_EQ(g->mClearFlagNum, Inv::CLEAR_FLAG_NUM);
    EXPECT_EQ(g->mClearFlag[63].no, 63);
    std::vector<u8> again(Inv::SAVE_SIZE);
    cSaveBlock out(again.data(), u32(again.size()));
    g->store(out);
    EXPECT_EQ(0, std::memcmp(again.data() + 184, b.data() + kBlock + 184, 3));
    EXPECT_EQ(0, std::memcmp(again.data() + 712, b.data() + kBlock + 712, Inv::CLEAR_FLAG_NUM * 4));
  });
}

// An examination comes back as the sub-panel state shows it: in the examine
// state with its front GUI, cursor and caption, in another with none.
TEST_F(InvestigationGUIRoad, ARestoredExaminationShowsItsGUIsInTheExamineState) {
  h.frames(2);
  const struct {
    s32 state;
    bool shown;
  } cases[] = {{12, true}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    h.onGame([&] {
      Inv* g = inv();
      for (cUnit* u : std::initializer_list<cUnit*>{g->mpFrontGUI.get(), g->mpMainGUI.get(), g->mpCursor.get()})
        u->setShown(false);
      g->mpFrontGUI->reset();
      g->mpCursor->mState = uInvestigationPointGUI::STATE_IDLE;
      std::vector<u8> b = examineBlock();
      cSaveBlock(b.data(), u32(b.size())).putS32(0x08, c.state);
      ASSERT_TRUE(panel()->loadState(cSaveBlockView(b.data(), u32(b.size()))));
      EXPECT_EQ(g->isFrontShown(), c.shown);
      // A placed cursor first turns the camera back, then shows.
      EXPECT_EQ(g->isCursorShown() || g->mpCursor->isBusy(), c.shown) << "the cursor opens";
      EXPECT_EQ(g->mpMainGUI->isShown(), c.shown);
      EXPECT_EQ(g->mRoutine, Inv::ROUTINE_RESTORE);
    });
  }
}

// The script may list more cuts than the block keeps: a view past the
// third is saved as none of them, and the block is still taken.
TEST_F(InvestigationGUIRoad, AViewPastTheThreeTheBlockKeepsStillRestores) {
  playTo(L_EXAMINE);
  h.onGame([] {
    Inv* g = inv();
    g->clearCameraList();
    for (s32 cut = 10; cut < 15; ++cut) g->addCameraCut(cut);
    g->mViewIndex = 4;
    std::vector<u8> b(uSubPanelCtrlGUI::SAVE_SIZE);
    cSaveBlock out(b.data(), u32(b.size()));
    panel()->saveState(out);
    EXPECT_EQ(b[kBlock + 28], Inv::VIEW_NUM);
    ASSERT_TRUE(panel()->loadState(cSaveBlockView(b.data(), u32(b.size()))));
    EXPECT_EQ(g->mViewNum, Inv::VIEW_NUM);
    EXPECT_EQ(g->mViewIndex, Inv::VIEW_NUM);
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

// The block's floats become positions and angles: one that is not a number
// refuses the block, in the fields the block's mode reads.
TEST_F(InvestigationGUIRoad, ABlockWithAFloatThatIsNotANumberIsRefused) {
  const struct {
    const char* name;
    u8 mode;
    u32 offset;
    f32 value;
    bool ok;
  } cases[] = {
      {"saved cursor", Inv::MODE_NONE, 180, NAN, false},
      {"look point", Inv::MODE_EXAMINE, 4, INFINITY, false},
      {"camera angle", Inv::MODE_POINT_OUT, 68, NAN, false},
      {"camera angle unread in mode 0", Inv::MODE_NONE, 64, NAN, true},
      {"pan offset", Inv::MODE_EVIDENCE, 8, -INFINITY, false},
      {"camera end", Inv::MODE_EVIDENCE, 120, NAN, false},
      {"motion frame", Inv::MODE_EVIDENCE, 164, NAN, false},
      {"zoom", Inv::MODE_EVIDENCE, 172, INFINITY, false},
      {"a finite evidence block", Inv::MODE_EVIDENCE, 160, 0.5f, true},
  };
  h.onGame([&] {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<u8> b = examineBlock();
      cSaveBlock sub = cSaveBlock(b.data(), u32(b.size())).sub(kBlock, Inv::SAVE_SIZE);
      sub.putU8(12, c.mode);
      sub.putF32(c.offset, c.value);
      EXPECT_EQ(uSubPanelCtrlGUI::checkState(cSaveBlockView(b.data(), u32(b.size()))), c.ok);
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
    EXPECT_FLOAT_EQ(inv()->getCursorX(), 533.0f * longSide / Inv::LAYOUT_W);
    EXPECT_FLOAT_EQ(inv()->getCursorY(), 160.0f * shortSide / Inv::LAYOUT_H);
    EXPECT_FLOAT_EQ(inv()->mpEvidenceCursor->getPositionX(), inv()->getCursorX()) << "both cursors";
    EXPECT_FLOAT_EQ(inv()->mpEvidenceCursor->getPositionY(), inv()->getCursorY());
    EXPECT_EQ(inv()->mViewportSize[0], size[0]);
  });
}

// The controller's units stand on their own lines and groups, and the
// message window and event-cut GUI it uses are the hub's.
TEST_F(InvestigationGUIRoad, TheModeUnitsStandOnTheirLinesAndGroups) {
  h.onGame([] {
    const Inv* g = inv();
    constexpr u64 kExceptMovie = 1ull << sAppUnit::GROUP_EXCEPT_MOVIE;
    const struct {
      const char* name;
      const cUnit* unit;
      u32 line;
      u64 group;
    } cases[] = {
        {"main", g->mpMainGUI.get(), sAppUnit::LINE_GUI, kExceptMovie},
        {"front", g->mpFrontGUI.get(), sAppUnit::LINE_ETC, 0},
        {"evidence", g->mpEvidenceGUI.get(), sAppUnit::LINE_GUI_01, 0},
        {"evidence background", g->mpEvidenceBgGUI.get(), sAppUnit::LINE_GUI, kExceptMovie},
        {"cursor", g->mpCursor.get(), sAppUnit::LINE_GUI_01, kExceptMovie},
        {"evidence cursor", g->mpEvidenceCursor.get(), sAppUnit::LINE_GUI_01, kExceptMovie},
        {"effect", g->mpEffectGUI.get(), sAppUnit::LINE_GUI_01, kExceptMovie},
        {"collision", g->mpCollision.get(), sAppUnit::LINE_ETC, 1ull << sAppUnit::GROUP_COLLISION},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      ASSERT_NE(c.unit, nullptr);
      EXPECT_EQ(c.unit->getMoveLine(), c.line);
      if (c.group) {
        EXPECT_TRUE(c.unit->getUnitGroup() & c.group);
      }
    }
    EXPECT_NE(g->mpCursor.get(), g->mpEvidenceCursor.get());
    EXPECT_EQ(g->mpMsgWndGUI.get(), sAppUnit::get()->getMsgWndGUI().get());
    EXPECT_EQ(g->mpEventcutGUI.get(), sAppUnit::get()->getEventcutGUI().get());
  });
}

// A screen end kills every unit outside the static group, the controller's
// own before the controller: what it holds of them must empty itself.
TEST_F(InvestigationGUIRoad, AfterTheScreensUnitsDieTheControllerTouchesNoneOfThem) {
  playTo(L_EXAMINE);
  h.onGame([] {
    Inv* g = inv();
    g->resumeMode();
    for (cUnit* u : std::initializer_list<cUnit*>{g->mpMainGUI.get(), g->mpFrontGUI.get(), g->mpEvidenceGUI.get(),
                                                  g->mpEvidenceBgGUI.get(), g->mpCursor.get(),
                                                  g->mpEvidenceCursor.get(), g->mpEffectGUI.get(),
                                                  g->mpCollision.get()})
      u->kill();
  });
  h.frames(3);
  h.onGame([] {
    Inv* g = inv();
    EXPECT_EQ(g->mpFrontGUI.get(), nullptr);
    EXPECT_EQ(g->mpCursor.get(), nullptr);
    EXPECT_EQ(g->mpCollision.get(), nullptr);
    const s32 modes[] = {Inv::MODE_EXAMINE, Inv::MODE_POINT_OUT, Inv::MODE_EVIDENCE, Inv::MODE_FINGERPRINT};
    for (s32 mode : modes) {
      SCOPED_TRACE(mode);
      g->mMode = mode;
      g->suspendMode(true);
      g->resumeMode();
      g->mIsEffectDecide = 1;
      g->endMode();
      g->mIsEffectDecide = 0;
      g->setCursor(10.0f, 10.0f);
      EXPECT_EQ(g->getCursorX(), 0.0f);
      EXPECT_FALSE(g->isInputLocked() && !g->mIsDecided);
      EXPECT_FALSE(g->isFrontAndCursorShown());
    }
    cResource* none = nullptr;
    g->setCollision(&none);
    g->kill();
  });
  h.frames(3);
}

// The examine decide clicks; a presentation in the evidence check shouts
// for the player character, plays that character's voice and clears the
// gauge and the window away.
TEST_F(InvestigationGUIRoad, APresentationsDecideShoutsAndClearsTheGaugeAndWindow) {
  const struct {
    s32 player;
    s32 seKind;  // -1: no voice
  } cases[] = {{0, 32}, {1, 33}, {2, 35}, {3, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.player);
    h.onGame([&] {
      sAppUnit* units = sAppUnit::get();
      units->createObjectionGUI();
      units->createMentalGaugeGUI();
    });
    h.frames(2);
    h.onGame([&] {
      sAppUnit* units = sAppUnit::get();
      units->getMentalGaugeGUI()->appear();
      uMsgWndGUI* window = units->getMsgWndGUI().get();
      window->mBasePos = KxVector3(0.0f, -64.0f, 0.0f);
      sScenario::get()->mPlayer = c.player;
      Inv* g = inv();
      g->mMode = Inv::MODE_EVIDENCE;
      g->mIsDecided = 0;
      g->mIsSilent = 0;
      g->mIsPresent = 1;
      g->mpCursor->open();
      kxtest::SoundCallLog& log = kxtest::soundCalls(sAppSound::get());
      log.clear();
      const u32 shouts = units->getObjectionGUI()->mRequestCount;
      g->endMode();
      EXPECT_EQ(g->mIsDecided, 1);
      const uObjectionGUI* shout = units->getObjectionGUI().get();
      EXPECT_EQ(shout->mRequestCount, shouts + 1);
      EXPECT_EQ(shout->mKind, 4);
      EXPECT_EQ(shout->mSpeaker, uScriptPlayer::getPlayerCharaType(c.player));
      auto played = [&](s32 kind, s32 no) {
        for (const kxtest::SoundCall& call : log.calls())
          if (std::string(call.op) == "playSe" && call.args[0] == kind && call.args[1] == no) return true;
        return false;
      };
      EXPECT_TRUE(played(0, 1)) << "the decide's click";
      if (c.seKind >= 0) {
        EXPECT_TRUE(played(c.seKind, 3));
      }
      EXPECT_EQ(played(32, 3) || played(33, 3) || played(35, 3), c.seKind >= 0);
      EXPECT_FALSE(units->getMentalGaugeGUI()->isAppear());
      EXPECT_EQ(window->mBasePos.y, 0.0f);
      EXPECT_NE(window->getDispState(), uMsgWndGUI::DISP_STEADY) << "the window fades out";
      // A second decide keeps quiet.
      log.clear();
      g->mpCursor->open();
      g->mIsPresent = 0;
      g->endMode();
      EXPECT_FALSE(played(0, 1));
      g->mMode = Inv::MODE_NONE;
      g->closeCursors();
      window->open(true);
    });
  }
}

// The dusting's decide clicks only once every print is done, and decides
// nothing with no powder left; the powder decide itself decides nothing.
TEST_F(InvestigationGUIRoad, AFingerprintDecideClicksOnceThePrintsAreDone) {
  h.frames(2);
  struct Case {
    bool found;
    u32 powderLeft;
    bool click;
  };
  for (const Case c : {Case{false, 120, false}, Case{true, 120, true}, Case{true, 0, false}}) {
    SCOPED_TRACE(::testing::Message() << c.found << " " << c.powderLeft);
    h.onGame([&] {
      Inv* g = inv();
      g->mMode = Inv::MODE_FINGERPRINT;
      g->mIsDecided = 0;
      g->mPowderLeft = c.powderLeft;
      kxtest::setPrintState(kxtest::givePrints(g, {kxtest::printAt(0, 0, true)}), 0,
                            c.found ? Inv::PRINT_FOUND : Inv::PRINT_NOT_ENOUGH);
      g->mpCursor->open();
      kxtest::SoundCallLog& log = kxtest::soundCalls(sAppSound::get());
      log.clear();
      g->endMode();
      bool clicked = false;
      for (const kxtest::SoundCall& call : log.calls())
        clicked |= std::string(call.op) == "playSe" && call.args[0] == 0 && call.args[1] == 1;
      EXPECT_EQ(clicked, c.click);
      EXPECT_EQ(g->mIsDecided, 0);
      g->mMode = Inv::MODE_NONE;
      g->mPowderLeft = 120;
      kxtest::dropPrints(g);
      g->closeCursors();
    });
  }
}

// The busy test asks each part in turn; the input lock of the evidence
// check leaves out the evidence GUI's drag and the glide.
TEST_F(InvestigationGUIRoad, TheBusyAndLockTestsAskEachPart) {
  h.frames(2);
  h.onGame([] {
    Inv* g = inv();
    g->mMode = Inv::MODE_NONE;
    g->closeCursors();
    g->mpFrontGUI->reset();
    g->mRoutine = Inv::ROUTINE_IDLE;
    g->mIsDecided = 0;
    ASSERT_FALSE(g->isBusy());
    const struct {
      const char* name;
      std::function<void(bool)> set;
    } busy[] = {
        {"front", [](bool on) { inv()->mpFrontGUI->mState = on ? uInvestigationFrontGUI::STATE_OPEN : 0; }},
        {"view move", [](bool on) { inv()->mRoutine = on ? Inv::ROUTINE_CAMERA_MOVE : Inv::ROUTINE_IDLE; }},
        {"cursor", [](bool on) { inv()->mpCursor->mState = on ? uInvestigationPointGUI::STATE_OPEN : 0; }},
        {"evidence cursor",
         [](bool on) { inv()->mpEvidenceCursor->mState = on ? uInvestigationPointGUI::STATE_DECIDE : 0; }},
        {"window", [](bool on) { on ? inv()->mpMsgWndGUI->close(false) : inv()->mpMsgWndGUI->open(true); }},
        {"evidence", [](bool on) { inv()->mpEvidenceGUI->mBusy = on; }},
    };
    for (const auto& b : busy) {
      SCOPED_TRACE(b.name);
      b.set(true);
      EXPECT_TRUE(g->isBusy());
      b.set(false);
      EXPECT_FALSE(g->isBusy());
    }
    const struct {
      const char* name;
      s32 mode;
      std::function<void()> set;
      bool locked;
    } locks[] = {
        {"front drag", Inv::MODE_EXAMINE, [] { inv()->mpFrontGUI->mState = uInvestigationFrontGUI::STATE_DRAG; }, true},
        {"front drag in the check", Inv::MODE_EVIDENCE,
         [] { inv()->mpFrontGUI->mState = uInvestigationFrontGUI::STATE_DRAG; }, true},
        {"decided in the check", Inv::MODE_EVIDENCE, [] { inv()->mIsDecided = 1; }, true},
        {"evidence drag", Inv::MODE_FINGERPRINT,
         [] { inv()->mpEvidenceGUI->mState = &uInvestigationEvidenceGUI::stateDragTurn; }, true},
        {"evidence drag in the check", Inv::MODE_EVIDENCE,
         [] { inv()->mpEvidenceGUI->mState = &uInvestigationEvidenceGUI::stateDragTurn; }, false},
        {"glide", Inv::MODE_FINGERPRINT, [] { inv()->mIsCursorGliding = 1; }, true},
        {"glide in the check", Inv::MODE_EVIDENCE, [] { inv()->mIsCursorGliding = 1; }, false},
    };
    for (const auto& l : locks) {
      SCOPED_TRACE(l.name);
      g->mMode = l.mode;
      l.set();
      EXPECT_EQ(g->isInputLocked(), l.locked);
      g->mpFrontGUI->reset();
      g->mpEvidenceGUI->mState = &uInvestigationEvidenceGUI::stateIdle;
      g->mIsDecided = g->mIsCursorGliding = 0;
    }
    g->mMode = Inv::MODE_NONE;
  });
}

// In the evidence modes a glide halves the way each frame and ends on the
// goal; a pan target starts the pan once nothing else runs.
TEST_F(InvestigationGUIRoad, TheEvidenceCursorGlidesAndThePanStepsToItsTarget) {
  h.onGame([] {
    Inv* g = inv();
    g->mMode = Inv::MODE_EVIDENCE;
    g->setCursor(0.0f, 0.0f);
    g->glideCursorTo(64.0f, 32.0f, true);
  });
  h.frame();
  h.onGame([] {
    EXPECT_FLOAT_EQ(inv()->getCursorX(), 32.0f);
    EXPECT_FLOAT_EQ(inv()->getCursorY(), 16.0f);
  });
  EXPECT_TRUE(h.runUntil([] { return !inv()->mIsCursorGliding; }, 20));
  h.onGame([] {
    Inv* g = inv();
    EXPECT_EQ(g->getCursorX(), 64.0f);
    EXPECT_EQ(g->getCursorY(), 32.0f);
  });
  // A step moves the speed times the speed, never past the target; a speed
  // of 0 or less (a fingerprint file's) steps by 1 and still arrives.
  struct PanCase {
    f32 speed, firstX, firstY;
  };
  for (const PanCase c : {PanCase{1.0f, 1.0f, -1.0f}, PanCase{0.0f, 1.0f, -1.0f}, PanCase{-2.0f, 1.0f, -1.0f},
                          PanCase{1.5f, 2.25f, -2.0f}, PanCase{2.5f, 3.0f, -2.0f}}) {
    SCOPED_TRACE(c.speed);
    h.onGame([c] {
      Inv* g = inv();
      g->mPanLimit[0] = g->mPanLimit[1] = 10.0f;
      g->mPanSpeed = c.speed;
      g->mPanTarget = KxVector3(3.0f, -2.0f, 0.0f);
      g->mPanOffset = KxVector3(0.0f, 0.0f, 0.0f);
    });
    h.frame();
    h.onGame([c] {
      EXPECT_FLOAT_EQ(inv()->mPanOffset.x, c.firstX) << "one step a frame";
      EXPECT_FLOAT_EQ(inv()->mPanOffset.y, c.firstY);
    });
    EXPECT_LT(h.runUntil([] { return !inv()->isSubRoutineExecute(); }, 10), 10u);
    h.onGame([] {
      EXPECT_EQ(inv()->mPanOffset.x, 3.0f);
      EXPECT_EQ(inv()->mPanOffset.y, -2.0f);
    });
  }
  // A target past the limits ends where the pan stops.
  h.onGame([] {
    Inv* g = inv();
    g->mPanSpeed = 1.0f;
    g->mPanTarget = KxVector3(30.0f, 0.0f, 0.0f);
  });
  EXPECT_LT(h.runUntil([] { return !inv()->isSubRoutineExecute(); }, 20), 20u);
  h.onGame([] {
    Inv* g = inv();
    EXPECT_EQ(g->mPanOffset.x, 10.0f);
    EXPECT_EQ(g->mPanTarget.x, 0.0f);
    g->mMode = Inv::MODE_NONE;
  });
}

// A dusting tap glides the evidence cursor and dusts where the glide ends,
// unless the dusting is decided already.
TEST_F(InvestigationGUIRoad, ADustAskedAtTheGoalDecidesWhenTheGlideEnds) {
  for (const bool decided : {false, true}) {
    SCOPED_TRACE(decided);
    u32 ends = 0;
    h.onGame([&] {
      Inv* g = inv();
      g->mMode = Inv::MODE_FINGERPRINT;
      g->mIsDecided = decided;
      g->mpCursor->open();
      g->mpEvidenceCursor->setPositionX(0.0f);
      g->mpEvidenceCursor->setPositionY(0.0f);
      g->glideCursorTo(40.0f, 20.0f, true);
      g->mIsDustAtGoal = 1;
      ends = g->mEndCount;
    });
    h.frame();
    h.onGame([&] { EXPECT_EQ(inv()->mEndCount, ends) << "not before the goal"; });
    EXPECT_TRUE(h.runUntil([] { return !inv()->mIsCursorGliding; }, 20));
    h.onGame([&] {
      Inv* g = inv();
      EXPECT_EQ(g->mpEvidenceCursor->getPositionX(), 40.0f);
      EXPECT_EQ(g->mIsDustAtGoal, 0);
      EXPECT_EQ(g->mEndCount, ends + (decided ? 0 : 1));
      g->mMode = Inv::MODE_NONE;
      g->mIsDecided = 0;
      g->closeCursors();
    });
  }
}

// The scene hands over the layout's collision reference: the collision unit
// lists what it refers to and lets it go when the reference is dropped.
TEST_F(InvestigationGUIRoad, TheCollisionUnitListsTheLayoutsCollisionAndLetsItGo) {
  s32 released = -1;
  h.onGame([&] {
    Inv* g = inv();
    rCollision* blob = kxtest::makeTestMesh({-1, 1, 2, 3});
    ASSERT_NE(blob, nullptr);
    cResource* field = blob;
    g->setCollision(&field);
    const uScrollCollisionSbc* unit = g->mpCollision.get();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->getResource(), blob);
    EXPECT_GE(unit->getSbcHandle(), 0);
    EXPECT_EQ(uScrollCollisionSbc::getSbcHandle(g->getCollision()), unit->getSbcHandle());
    EXPECT_EQ(sCollision::get()->getSbc(unit->getSbcHandle())->mPartNum, 4u) << "the mesh's parts";
    // It follows a unit that moves before it, not one that moves after.
    auto* later = new uCoord;
    ASSERT_TRUE(sAppUnit::get()->addUnit(later, sAppUnit::LINE_ETC + 1, 0));
    g->mpCollision->setOwner(later);
    EXPECT_EQ(unit->getOwner(), nullptr);
    auto* earlier = new uCoord;  // left alive: a bound unit ends with its owner
    ASSERT_TRUE(sAppUnit::get()->addUnit(earlier, sAppUnit::LINE_ETC - 1, 0));
    g->mpCollision->setOwner(earlier);
    EXPECT_EQ(unit->getOwner(), earlier);
    later->kill();
    // The same collision again keeps its entry.
    const s32 handle = unit->getSbcHandle();
    g->setCollision(&field);
    EXPECT_EQ(unit->getSbcHandle(), handle);
    g->setCollision(nullptr);
    EXPECT_EQ(unit->getResource(), nullptr);
    EXPECT_EQ(unit->getSbcHandle(), -1);
    // Switched off now, out of the table at the next collision frame.
    EXPECT_FALSE(sCollision::get()->isSbcActive(handle));
    released = handle;
    blob->release();
  });
  h.frames(1);
  EXPECT_EQ(h.onGameValue([&] { return sCollision::get()->getSbc(released); }), nullptr);
}

// Mode 8 writes the live camera as the end it stands at, and the rest of
// its block as it read it.
TEST_F(InvestigationGUIRoad, AnEvidenceCheckSavesTheLiveCameraAtItsEnd) {
  const struct {
    f32 rate;
    u32 liveAt, otherAt;
  } cases[] = {{0.0f, 96, 112}, {-1.0f, 96, 112}, {1.0f, 112, 96}, {2.0f, 112, 96}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    h.onGame([&] {
      Inv* g = inv();
      g->mMode = Inv::MODE_EVIDENCE;
      g->mModePrev = Inv::MODE_EXAMINE;
      g->mEvidenceNo = 0;
      g->mZoomT = c.rate;
      g->mZoomStartPos = g->mZoomEndPos = KxVector3(7.0f, 7.0f, 7.0f);
      // The live camera and model (a unit without a model file is enough).
      auto* camera = new uFreeCamera;
      auto* model = new uModelExt;
      ASSERT_TRUE(sAppUnit::get()->addUnit(camera, sAppUnit::LINE_CAMERA, 0));
      ASSERT_TRUE(sAppUnit::get()->addUnit(model, sAppUnit::LINE_GUI_01, 0));
      g->mEvidenceCamera = camera;
      g->mpEvidenceModel = model;
      camera->mCameraPos = KxVector3(1.0f, 2.0f, 3.0f);
      model->mQuat = KxQuaternion(0.0f, 0.5f, 0.0f, 0.5f);
      g->mPanOffset.x = 4.0f;
      g->mMotionFrame = 12.0f;
      g->mMotionNo = 2;
      g->mpEvidenceGUI->mZoom = -20.0f;
      std::vector<u8> b(Inv::SAVE_SIZE);
      cSaveBlock out(b.data(), u32(b.size()));
      g->store(out);
      const cSaveBlockView v(b.data(), u32(b.size()));
      EXPECT_EQ(v.getU8(12), 0x18);
      EXPECT_EQ(v.getF32(c.liveAt), 1.0f);
      EXPECT_EQ(v.getF32(c.liveAt + 8), 3.0f);
      EXPECT_EQ(v.getF32(c.otherAt), 7.0f);
      EXPECT_EQ(v.getF32(c.liveAt == 96 ? 128 + 4 : 144 + 4), 0.5f);
      EXPECT_EQ(v.getF32(160), c.rate);
      EXPECT_EQ(v.getF32(4), 4.0f);
      EXPECT_EQ(v.getF32(164), 12.0f);
      EXPECT_EQ(v.getU8(168), 2);
      EXPECT_EQ(v.getF32(172), -20.0f);
      // Read into a fresh state, the block comes back the same.
      std::vector<u8> whole(uSubPanelCtrlGUI::SAVE_SIZE);
      cSaveBlock wholeOut(whole.data(), u32(whole.size()));
      panel()->saveState(wholeOut);
      g->mpEvidenceGUI->mZoom = 0.0f;
      ASSERT_TRUE(panel()->loadState(cSaveBlockView(whole.data(), u32(whole.size()))));
      std::vector<u8> again(Inv::SAVE_SIZE);
      cSaveBlock againOut(again.data(), u32(again.size()));
      g->store(againOut);
      EXPECT_EQ(again, std::vector<u8>(whole.begin() + kBlock, whole.begin() + kBlock + Inv::SAVE_SIZE));
      g->mMode = g->mModePrev = Inv::MODE_NONE;
      camera->kill();
      model->kill();
      g->mEvidenceCamera = nullptr;
      g->mpEvidenceModel = nullptr;
    });
  }
}

// The controller loads the bundle's three investigation tables as it sets
// itself up.
TEST(InvestigationGUITables, TheBundlesTablesAreLoadedAtSetUp) {
  if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
  ScenarioHarness h;
  ScenarioHarness::Options options;
  options.scenario = false;
  options.openWindow = false;
  options.resourceRoot = KX_BUNDLE_FOLDER;
  ASSERT_TRUE(h.start(options));
  Inv* g = nullptr;
  h.onGame([&] {
    g = new Inv;
    ASSERT_TRUE(sAppUnit::get()->addUnit(g, sAppUnit::LINE_GUI_00, sAppUnit::MASK_PAUSE));
  });
  h.frames(2);
  h.onGame([&] {
    EXPECT_TRUE(g->mPointOutTable.isLoaded());
    EXPECT_TRUE(g->mEvidenceTable.isLoaded());
    EXPECT_TRUE(g->mTargetTable.isLoaded());
    ASSERT_GE(g->mEvidenceTable.rowCount(), 1u);
    EXPECT_EQ(g->mEvidenceTable.row(0)->frame, 30u);
    g->kill();
  });
  h.frames(3);
}

}  // namespace
