// A cross-examination end to end in the real main system, headless: two
// scenes of a story written by the script fixture, started as the title
// starts a new game. The first scene gives the court record and jumps to
// the second, which registers a testimony with its answer and steps into
// it. The player flicks between statements on the testimony panel, presses
// one, presents wrong items and then the right one; the damage runs the
// life down to 0 and the game over's continue starts the scene again with
// the court record it began with.
#include <gtest/gtest.h>

#include <vector>

#include "game/court/uCourtFileGUI.h"
#include "game/court/uObjectionGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/aScrnCheck.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uGameOverGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/menu/SysMsgTestSupport.h"
#include "tests/game/menu/TitleGUIRoadSupport.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;

// Labels of the second scene.
enum : s32 {
  L_START,
  L_S0,
  L_S1,
  L_S2,
  L_CLOSE,
  L_PRESS,
  L_WRONG,
  L_RIGHT,
  L_LOST,
};
constexpr s32 kRightItem = 5, kWrongItem = 6;
// The press and present buttons, and the game-over menu's continue button.
// The bar layout's press (instance 38) and present (40) buttons.
constexpr f32 kPressX = 130, kPresentX = 830, kButtonY = 380;
constexpr f32 kContinueX = 480, kContinueY = 280, kTitleY = 420;
// The system message window's answers.
constexpr f32 kYes = 330, kNo = 630, kAnswerY = 410;

ScriptFixture firstScene() {
  ScriptFixture s("sce00");
  s.label("start").text("Morning").command(100, {0, 3}).command(100, {0, 5}).command(100, {1, 2});
  s.command(31, {0, 1});
  return s;
}

ScriptFixture trial() {
  ScriptFixture s("sce01");
  s.label("start").text("Trial").command(240);
  for (s32 label : {L_S0, L_S1, L_S2}) s.command(241, {0, 0, label, L_PRESS, label == L_S1 ? L_RIGHT : L_CLOSE, L_WRONG});
  s.command(242, {L_CLOSE}).command(244, {L_RIGHT, 0, kRightItem}).command(280, {0}).command(243);
  s.label("s0").text("One").command(23).page();
  s.label("s1").text("Two").command(23).page();
  s.label("s2").text("Three").command(23).page();
  s.label("close").text("End").command(23).page();
  s.label("press").text("Press").command(243);
  s.label("wrong").text("Wrong").command(279, {30}).command(283).command(282).command(284, {L_LOST}).command(243);
  s.label("right").text("Right").command(100, {0, 9}).command(101, {0, 3});
  s.command(279, {100}).command(283).command(282).command(284, {L_LOST}).text("Still").command(23).page();
  s.label("lost").text("Lost").command(285);
  return s;
}

class CourtCommandsRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    std::vector<std::string> files = titletest::bundleFiles();
    files.push_back("UI/4_menu/40_title/title_gameover.gui");
    for (const char* f : {"UI/0_system/03_panel/sys_panel03.gui", "msg/UI_eng.gmd", "UI/0_system/03_panel/sys_panel00.gui",
                          "UI/0_system/03_panel/sys_panel01.gui"})
      files.push_back(f);
    ASSERT_TRUE(h.addBundleFiles(files));
    ASSERT_TRUE(titletest::copyBundleFile(h, "gui/font/kw2font.gfd", "UI/0_system/00_font/font00_eng.gfd"));
    h.addScript(firstScene());
    h.addScript(trial());
    ASSERT_TRUE(h.start());
    main = h.getMain();
    ASSERT_TRUE(h.startStory(sAppSaveData::START_NEW_GAME));
    preparePanels();
  }

  // The testimony panel shown; the bar's press and present buttons stand
  // where its layout puts them.
  void preparePanels() { h.setPanel(1, 1); }

  sAppUnit* units() const { return main->getUnit(); }
  static sScenario* sce() { return sScenario::get(); }
  uScriptPlayer* player() const { return sce()->getScriptPlayer(1); }

  // Frames until player 1 waits at the testimony page end of `label`, ready
  // for input.
  bool atStatement(s32 label) {
    return h.waitUntil(
        [&] {
          const uScriptPlayer* p = player();
          return p && p->mScriptIndex == 1 && s32(p->mLabelNo) == label &&
                 p->getScriptObj()->getTypingState() == cGUIObjText::STATE_PAGE && p->mRoutineNo == 1 &&
                 (sce()->mSceFlag & sScenario::SCE_FLAG_TESTIMONY) &&
                 !units()->getSubPanelCtrlGUI()->isStateChanging();
        },
        200);
  }
  s32 statementNo() { return h.onGameValue([] { return sce()->mStatementNo; }); }
  // A flick on the panel's second button: left steps on, right steps back.
  void flick(bool left) {
    const auto at = h.panelButton(1);
    const f32 from = left ? at[0] + 60 : at[0] - 60;
    const f32 to = left ? from - 150 : from + 150;
    h.touchBegan(from, at[1]);
    h.frame();
    h.touchMoved(to, at[1]);
    h.frame();
    h.touchEnded(to, at[1]);
    h.frames(2);
  }
  // The present button, then the court record's choice as its page would
  // give it once the panel has opened.
  void present(s32 id) {
    h.tap(h.viewPointOf(kPresentX, kButtonY));
    ASSERT_TRUE(h.waitUntil([&] { return player()->mRoutineNo == 9; }, 60));
    h.onGame([&] {
      uCourtFileGUI* file = units()->getCourtFileGUI().get();
      file->mSelectKind = 0;
      file->mSelectId = id;
      units()->getSubPanelCtrlGUI()->mEventFlag[0] = uSubPanelCtrlGUI::EVENT_PRESENT;
    });
  }

  bool menuSelecting() {
    return h.waitUntil(
        [&] {
          const uGameOverGUI* menu = units()->getGameOverGUI().get();
          return menu && menu->isSelecting();
        },
        300);
  }
  bool answer(f32 x) {
    if (!h.waitUntil([&] { return kxtest::waitsInChoice(units()->getSysMsgGUI().get(), 28); }, 300)) return false;
    h.tap(h.viewPointOf(x, kAnswerY));
    return true;
  }

  ScenarioHarness h;
  sMobileSkeletonMain* main = nullptr;
};

TEST_F(CourtCommandsRoad, ACrossExaminationLostToTheGaugeRetriesWithTheSceneStartsCourtRecord) {
  // The first scene's court record, then the testimony's first statement.
  ASSERT_TRUE(atStatement(L_S0));
  EXPECT_EQ(h.onGameValue([] { return sce()->mSceneNo; }), 1u);
  EXPECT_EQ(h.onGameValue([] { return sce()->mStatementNum; }), 4);
  EXPECT_EQ(h.onGameValue([] { return sce()->mStatementTitleNo; }), 3);
  EXPECT_EQ(h.onGameValue([&] { return units()->getSubPanelCtrlGUI()->mState; }), 2);

  // Next and back with flicks.
  flick(true);
  ASSERT_TRUE(atStatement(L_S1));
  EXPECT_EQ(statementNo(), 1);
  flick(false);
  ASSERT_TRUE(atStatement(L_S0));
  flick(true);
  ASSERT_TRUE(atStatement(L_S1));

  // A press: the hold-it shout, the press label, then the next statement.
  const u32 shouts = h.onGameValue([&] { return units()->getObjectionGUI()->mRequestCount; });
  h.tap(h.viewPointOf(kPressX, kButtonY));
  ASSERT_TRUE(h.waitUntil([&] { return s32(player()->mLabelNo) == L_PRESS; }, 120));
  EXPECT_EQ(h.onGameValue([&] { return units()->getObjectionGUI()->mRequestCount; }), shouts + 1);
  ASSERT_TRUE(atStatement(L_S2));
  flick(false);
  ASSERT_TRUE(atStatement(L_S1));

  // Two wrong items: each costs 30 and the second turns the hint on.
  for (s32 n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    ASSERT_NO_FATAL_FAILURE(present(kWrongItem));
    ASSERT_TRUE(h.waitUntil([&] { return s32(player()->mLabelNo) == L_WRONG; }, 120));
    ASSERT_TRUE(atStatement(L_S1));
    EXPECT_EQ(h.onGameValue([] { return sce()->mMissCount; }), n);
    EXPECT_EQ(h.onGameValue([] { return sce()->getLife(); }), 100 - 30 * n);
  }
  EXPECT_EQ(h.onGameValue([] { return sce()->mIsMissHint; }), 1);

  // The right item: the objection and the statement's key label.
  ASSERT_NO_FATAL_FAILURE(present(kRightItem));
  ASSERT_TRUE(h.waitUntil([&] { return s32(player()->mLabelNo) == L_RIGHT; }, 120));
  EXPECT_EQ(h.onGameValue([&] { return units()->getObjectionGUI()->mKind; }), 0);

  // Its damage empties the gauge: the game over, and its continue.
  ASSERT_TRUE(h.waitUntil([&] { return s32(player()->mLabelNo) == L_LOST; }, 200));
  EXPECT_EQ(h.onGameValue([] { return sce()->getLife(); }), 0);
  EXPECT_TRUE(h.onGameValue([] { return sce()->hasEvidence(9) && !sce()->hasEvidence(3); }));
  ASSERT_TRUE(menuSelecting());
  h.tap(h.viewPointOf(kContinueX, kContinueY));
  ASSERT_TRUE(h.waitUntil(
      [] {
        const sAppSaveData* save = sAppSaveData::get();
        return save && save->mStartRequest == sAppSaveData::START_RETRY;
      },
      300));
  ASSERT_TRUE(h.runStory(300));

  // The same scene again, with the court record it began with and the
  // misses kept.
  EXPECT_EQ(h.onGameValue([] { return sce()->mSceneNo; }), 1u);
  EXPECT_EQ(h.onGameValue([] {
              std::vector<u32> ids;
              for (u32 i = 0; i < sce()->getEvidenceNum(); ++i) ids.push_back(sce()->getEvidence(i));
              return ids;
            }),
            (std::vector<u32>{3, 5}));
  EXPECT_TRUE(h.onGameValue([] { return sce()->getProfileNum() == 1 && sce()->hasProfile(2); }));
  EXPECT_EQ(h.onGameValue([] { return sce()->mMissCount; }), 2);
  preparePanels();
  ASSERT_TRUE(atStatement(L_S0));
  EXPECT_EQ(h.onGameValue([] { return sce()->getLife(); }), 100);
}

// The game over's title button asks first: no goes back to the menu, yes
// fades out and leaves the scenario for the title through the start-up check.
TEST_F(CourtCommandsRoad, TheGameOversTitleChoiceAsksThenLeavesForTheTitle) {
  ASSERT_TRUE(atStatement(L_S0));
  h.onGame([&] {
    sce()->setLife(0);
    player()->mReqLabelNo = L_LOST;
    player()->storeFlag(player()->loadFlag() | uScriptPlayer::FLAG_REQ_LABEL);
  });
  ASSERT_TRUE(menuSelecting());
  h.tap(h.viewPointOf(kContinueX, kTitleY));
  ASSERT_TRUE(answer(kNo));
  ASSERT_TRUE(menuSelecting()) << "no goes back to the menu";
  h.tap(h.viewPointOf(kContinueX, kTitleY));
  ASSERT_TRUE(answer(kYes));
  ASSERT_TRUE(h.waitUntil([] { return sAppArea::isCurrentArea(&aScrnCheck::DTI); }, 300));
  EXPECT_FALSE(h.onGameValue([&] { return units()->isExistSlot(sAppUnit::SLOT_GameOverGUI); }));
}

}  // namespace
