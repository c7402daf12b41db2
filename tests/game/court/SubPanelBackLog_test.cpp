// The sub panel on the built bundle's sample story, headless. The backlog
// state: the reading state's backlog button lays the read pages out and
// opens the backlog, which pauses the story; back closes it and returns to
// the state it was opened from, and the story goes on. Buttons are decided
// by the pad keys of their kinds, the bar being laid out from the bundle's
// layout. The choice panel: its answers read the bundle's choice messages,
// and during the objection combo they wait for the combo's cards.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "engine/gui/rGUIMessage.h"
#include "game/court/cChoiceTable.h"
#include "game/court/uObjectionComboController.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelChoiceGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/court/CourtHarnessSupport.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using C = uSubPanelCtrlGUI;

// The pad key of back (kind 4).
constexpr u32 PAD_BACK = 1;
constexpr u32 OPERABLE = 1u << 6;

class BundleStory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = kxtest::bundleSkipReason(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(kxtest::startBundleStory(h));
    ASSERT_TRUE(h.waitAtPageEnd(0));
    // A tap on the page-clear panel turns the first page.
    const auto at = h.panelButton(0);
    ASSERT_GE(at[0], 0.0f);
    h.touchBegan(at);
    h.frame();
    h.touchEnded(at);
    ASSERT_TRUE(h.waitAtPageEnd(1));
    ASSERT_TRUE(waitState(C::STATE_PLAIN, 120));
  }
  static C* ctrl() { return kxtest::courtCtrl(); }
  static uBackLogGUI* log() { return sAppUnit::findSlot<uBackLogGUI>(sAppUnit::SLOT_BackLogGUI); }
  // The state waiting with no decision pending.
  bool waitState(s32 state, u32 limit = 120) { return kxtest::waitCtrlState(h, state, limit); }
  // A button's pad key, pressed once the controller can take it.
  void press(u32 pad) {
    h.runUntil([] { return !ctrl()->isStateChanging() && !ctrl()->isBusy() && C::isInputEnable(); }, 120);
    h.pressPad(pad);
  }

  // The backlog button of the layout's form (kind 6 in portrait, else 5),
  // tapped on a point the bar's own hit test finds on it.
  void tapBackLogButton() {
    h.runUntil([] { return !ctrl()->isStateChanging() && !ctrl()->isBusy() && C::isInputEnable(); }, 120);
    const auto at = h.pointOn([]() -> ScenarioHarness::HitTarget {
      uSubPanelButtonGUI* bar = ctrl()->getButtonGUI();
      const cSubPanelButton* button = bar->getButton(ctrl()->isPortraitLayout() ? 6 : 5);
      return {bar, button ? button->mTouch.getTarget() : nullptr};
    });
    ASSERT_GE(at[0], 0.0f) << "the backlog button is on the screen";
    h.tap(at);
  }

  ScenarioHarness h;
};

class SubPanelBackLog : public BundleStory {};

TEST_F(SubPanelBackLog, TheBacklogButtonOpensTheReadPagesAndBackReturnsToTheReadingState) {
  const u32 page = h.onGameValue([] { return sScenario::get()->getScriptPlayer(1)->mPageNo; });
  tapBackLogButton();
  ASSERT_TRUE(waitState(16));
  ASSERT_TRUE(h.runUntil([] { return log()->mState == uBackLogGUI::STATE_OPEN; }, 60) < 60);
  h.onGame([] {
    const uBackLogGUI* l = log();
    EXPECT_TRUE(l->isOpen());
    EXPECT_FALSE(l->isPlaceholder()) << "the first page was logged";
    EXPECT_TRUE(l->getInfo(u32(l->mLogTop)).active);
    EXPECT_TRUE(nScriptScenario::isBacklogOpen()) << "the story waits while it is open";
    EXPECT_TRUE(sScenario::get()->mSceFlag2 & OPERABLE);
    EXPECT_EQ(ctrl()->mStatePrev, C::STATE_PLAIN);
  });
  // Advancing does nothing while it is open.
  h.pressPad(0);
  h.frames(10);
  EXPECT_EQ(h.onGameValue([] { return sScenario::get()->getScriptPlayer(1)->mPageNo; }), page);

  press(PAD_BACK);
  ASSERT_TRUE(waitState(C::STATE_PLAIN));
  ASSERT_TRUE(h.runUntil([] { return log()->mState == uBackLogGUI::STATE_CLOSED; }, 60) < 60);
  h.onGame([] {
    EXPECT_FALSE(log()->isOpen());
    EXPECT_FALSE(nScriptScenario::isBacklogOpen());
    EXPECT_FALSE(sScenario::get()->mSceFlag2 & OPERABLE);
  });
  ASSERT_TRUE(h.advancePage()) << "the story goes on";
}

// Opened from the covered choice state the backlog uncovers the screen over
// 20 frames; back covers it again at once for the choice.
TEST_F(SubPanelBackLog, FromTheCoveredChoiceStateItUncoversAndCoversAgainOnTheWayBack) {
  auto master = [] { return sAppFade::get()->mpMasterFader[0].get(); };
  h.onGame([] { sAppUnit::get()->setStateSubPanelCtrlGUI(50); });
  ASSERT_TRUE(waitState(50));
  h.onGame([] { sAppUnit::get()->setStateSubPanelCtrlGUI(16); });
  ASSERT_TRUE(h.runUntil([] { return ctrl()->mState == 16 && ctrl()->mStateProcInit; }, 60) < 60);
  h.onGame([&] {
    EXPECT_TRUE(sAppFlag::isSystemFlag(1));
    EXPECT_EQ(master()->mStart.x, 1.0f);
    EXPECT_EQ(master()->mEnd.x, 0.0f);
    EXPECT_EQ(master()->mFrameMax, 20.0f);
  });
  ASSERT_TRUE(waitState(16));
  press(PAD_BACK);
  ASSERT_TRUE(h.runUntil([] { return ctrl()->mState == 50; }, 120) < 120);
  h.frame();
  h.onGame([&] {
    EXPECT_FALSE(sAppFlag::isSystemFlag(1));
    EXPECT_EQ(master()->mEnd.x, 1.0f);
    EXPECT_EQ(master()->mValue.x, 1.0f) << "covered at once";
    EXPECT_EQ(master()->getColor(), KxColor(0, 0, 0, 255));
  });
}

class SubPanelChoiceMessages : public BundleStory {
 protected:
  void TearDown() override { nChoiceTable::setRows({}); }
};

// Three answers of the common file and one of scenario 0's, by the table's
// rows: each answer holds its message as the bundle's file writes it.
TEST_F(SubPanelChoiceMessages, TheAnswersReadTheirTextsFromTheChoiceFilesOfTheTableRows) {
  struct Case {
    s32 file, message;
    const char* text;
  };
  const Case cases[] = {{-1, 2, "Let me think about it."}, {11, 0, "Yes."}, {0, 1, "The clock."}};
  std::vector<nChoiceTable::Row> rows;
  for (const Case& c : cases) rows.push_back({c.message, 0, 0, 0, c.file});
  h.onGame([&] {
    nChoiceTable::setRows(rows);
    sScenario* s = sScenario::get();
    s->clearChoice();
    for (s32 i = 0; i < 3; ++i) s->addChoice(i, 10 + i);
    s->mChoiceNo = 0;
    sAppUnit::get()->setStateSubPanelCtrlGUI(7);
  });
  ASSERT_TRUE(h.runUntil([] { return ctrl()->getChoiceGUI()->mMode == uSubPanelChoiceGUI::MODE_CHOOSING; }, 120) <
              120);
  for (u32 i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    h.onGame([&] {
      const cSubPanelChoiceButton& b = ctrl()->getChoiceGUI()->mChoiceButton[i];
      ASSERT_NE(b.mpMessageRes, nullptr);
      ASSERT_NE(b.mpObjMess, nullptr) << "the label object of the language";
      EXPECT_EQ(b.mMessageNo, cases[i].message);
      const char* text = b.mpMessageRes->getMessage(b.mMessageNo);
      EXPECT_STREQ(text ? text : "", cases[i].text);
    });
  }
}

class SubPanelChoiceCombo : public BundleStory {};

// The combo's answer: its cards come after 35 frames and their sequence;
// until then the choice panel's answers stay in their appear step.
TEST_F(SubPanelChoiceCombo, DuringTheComboTheAnswersWaitForTheCards) {
  using Combo = uObjectionComboController;
  h.onGame([] {
    sAppFlag::get()->onFlag(0, 10);
    sScenario* s = sScenario::get();
    s->clearChoice();
    s->addChoice(0, 10);
    s->addChoice(1, 11);
    Combo* combo = s->getObjectionComboController();
    combo->start(0);
    combo->setAnswer(1);
    sAppUnit::get()->setStateSubPanelCtrlGUI(7);
  });
  u32 waited = 0;
  bool early = false, cards = false;
  const u32 frames = h.runUntil(
      [&] {
        const Combo* combo = sScenario::get()->mObjectionComboCtrl.get();
        const uSubPanelChoiceGUI* panel = ctrl()->getChoiceGUI();
        const bool choosing = panel->mMode == uSubPanelChoiceGUI::MODE_CHOOSING;
        if (combo->isCardWait()) {
          ++waited;
          early |= choosing;
        }
        cards |= combo->getMainGUI()->getFlowEntry() == uObjectionComboMainGUI::FLOW_CARDS_IN_2;
        return choosing;
      },
      200);
  EXPECT_LT(frames, 200u);
  EXPECT_FALSE(early) << "an answer was ready before the cards";
  EXPECT_TRUE(cards) << "the two-choice cards came in";
  EXPECT_GE(waited, 35u);
  h.onGame([] {
    const Combo* combo = sScenario::get()->mObjectionComboCtrl.get();
    EXPECT_EQ(combo->mAnswer, 1);
    EXPECT_FALSE(combo->isBusy());
    EXPECT_EQ(sScenario::get()->mChoiceNo, 0);
    sAppFlag::get()->offFlag(0, 10);
  });
}

}  // namespace
