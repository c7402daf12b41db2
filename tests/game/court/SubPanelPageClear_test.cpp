// The page-clear panel in the real main system over the bundle's single and
// double layouts: pages advanced by touches anywhere but not on a command
// button, the hold time by layout, testimony statements stepped by the
// double layout's signs, the page types' routine numbers and the save
// record with its checks and the emotion scope's sign set.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/gui/cGUIInstAnimation.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/court/uSubPanelPageClearGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/uKokoroScope.h"
#include "tests/game/court/CourtHarnessSupport.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;
using P = uSubPanelPageClearGUI;

// The bar's slot 2 (kind 3) at (560, 430); the double layout follows the
// screen: its left sign and the sign's base, from layout (120, 540) on,
// cover the view's point (70, 280).
constexpr f32 kButtonX = 560, kButtonY = 430, kLeftX = 70, kLeftY = 280;
constexpr f32 kScopeLeftX = 130, kScopeLeftY = 550;

class SubPanelPageClear : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ScriptFixture s("sce00");
    s.label("start").text("One").command(23).page();
    s.text("Two").command(23).page();
    s.text("Three").command(23).page();
    // Pages enough for every touch of the tests below.
    for (u32 i = 4; i <= 10; ++i) s.text("Page " + std::to_string(i)).command(23).page();
    ASSERT_EQ(h.addScript(s), 0u);
    ASSERT_TRUE(h.addBundleFiles(kxtest::courtFiles(
        {{"UI/0_system/03_panel/sys_panel00.gui", "UI/0_system/03_panel/sys_panel01.gui"}, kxtest::courtBarFiles()})));
    ASSERT_TRUE(kxtest::startCourtPageEnd(h));
    ASSERT_TRUE(h.onGameValue([&] { return panel() && panel()->mTouch[0].getTarget() != nullptr; }));
  }
  uSubPanelCtrlGUI* ctrl() const { return kxtest::courtCtrl(); }
  uSubPanelPageClearGUI* panel() const {
    uSubPanelCtrlGUI* c = ctrl();
    return c ? c->getPageClearGUI() : nullptr;
  }
  u32 page() { return h.onGameValue([&] { return h.getPlayer()->mPageNo; }); }
  s32 type() { return h.onGameValue([&] { return panel()->mState; }); }

  ScenarioHarness h;
};

// The states that list the page-clear panel give it its page types: the
// leaving state's hide type, then the new state's show type by the state
// left. Each type plays for frames before its handler moves on, so the
// types are collected frame by frame.
TEST_F(SubPanelPageClear, StateChangesGiveThePageClearPanelItsPageTypes) {
  struct Step {
    const char* what;
    s32 state;
    std::vector<s32> types;  // in the order they must appear
    s32 layout;
  };
  const Step steps[] = {
      {"reading to testimony", 2, {10, 16}, P::LAYOUT_DOUBLE},
      {"testimony to reading", 1, {17, 11}, P::LAYOUT_SINGLE},
      {"reading to backlog", 16, {12, 24}, P::LAYOUT_SINGLE},
      {"backlog to reading", 1, {25, 13}, P::LAYOUT_SINGLE},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    std::vector<s32> seen;
    h.onGame([&] { sAppUnit::get()->setStateSubPanelCtrlGUI(step.state); });
    h.runUntil(
        [&] {
          const s32 type = panel()->getPageType();
          if (seen.empty() || seen.back() != type) seen.push_back(type);
          return ctrl()->mState == step.state && ctrl()->mStateProc == uSubPanelCtrlGUI::PROC_WAIT && !ctrl()->isBusy();
        },
        120);
    // A few frames more let the show type play out.
    h.runUntil(
        [&] {
          const s32 type = panel()->getPageType();
          if (seen.back() != type) seen.push_back(type);
          return false;
        },
        20);
    auto at = seen.begin();
    for (s32 type : step.types) {
      at = std::find(at, seen.end(), type);
      ASSERT_NE(at, seen.end()) << "type " << type << " of " << ::testing::PrintToString(seen);
    }
    EXPECT_EQ(h.onGameValue([&] { return panel()->mResType; }), step.layout);
  }
}

TEST_F(SubPanelPageClear, ATouchAnywhereAdvancesButNotOnACommandButton) {
  EXPECT_EQ(h.onGameValue([&] { return panel()->mResType; }), P::LAYOUT_SINGLE);
  // The player waits operable: the sign shows.
  ASSERT_TRUE(h.waitUntil([&] { return panel()->mState == 2; }, 30));
  h.tap(h.viewPointOf(300, 100));
  ASSERT_TRUE(h.waitAtPageEnd(1));

  // A ready command button under the finger takes the touch.
  h.onGame([&] {
    uSubPanelButtonGUI* bar = ctrl()->getButtonGUI();
    bar->setButtonKind(3);
    bar->getButton(3)->mProc = cSubPanelButton::PROC_APPEAR;
  });
  ASSERT_TRUE(h.waitUntil(
      [&] { return ctrl()->getButtonGUI()->getButton(3)->mProc == cSubPanelButton::PROC_READY; }, 60));
  h.tap(h.viewPointOf(kButtonX, kButtonY));
  h.frames(10);
  EXPECT_EQ(page(), 1u);
  // The button itself opened the court record; back to reading first.
  ASSERT_TRUE(h.waitUntil([&] { return ctrl()->mState == uSubPanelCtrlGUI::STATE_CFILE; }, 120));
  h.onGame([&] { sAppUnit::get()->setStateSubPanelCtrlGUI(uSubPanelCtrlGUI::STATE_PLAIN); });
  ASSERT_TRUE(h.waitUntil(
      [&] { return ctrl()->mState == uSubPanelCtrlGUI::STATE_PLAIN && !ctrl()->isStateChanging() && !ctrl()->isBusy(); },
      240));

  h.tap(h.viewPointOf(900, 40));
  ASSERT_TRUE(h.waitAtPageEnd(2));
}

TEST_F(SubPanelPageClear, HoldingTheSignCountsOnlyInTheSingleLayouts) {
  struct Case {
    s32 layout;
    bool counts;
  };
  for (const Case c : {Case{P::LAYOUT_SINGLE, true}, Case{P::LAYOUT_SINGLE_TWO, true}, Case{P::LAYOUT_DOUBLE, false}}) {
    SCOPED_TRACE(c.layout);
    h.onGame([&] {
      panel()->setLayout(c.layout);
      // A resting type that leaves the layout alone.
      panel()->setPageType(26);
    });
    h.touchBegan(h.viewPointOf(kLeftX, kLeftY));
    h.frames(12);
    const f32 held = h.onGameValue([&] { return panel()->mPageClearHoldTime; });
    if (c.counts)
      EXPECT_GE(held, 9.0f);
    else
      EXPECT_EQ(held, 0.0f);
    h.touchEnded(h.viewPointOf(kLeftX, kLeftY));
    h.frames(2);
    EXPECT_EQ(h.onGameValue([&] { return panel()->mPageClearHoldTime; }), 0.0f);
  }
}

// Four statements in the double layout: the left sign steps back, a touch
// elsewhere forward; at the first statement the back is ignored and the
// left sign stays inactive; at the last the right sign shows its last look.
TEST_F(SubPanelPageClear, TestimonyStatementsAreSteppedInTheDoubleLayout) {
  h.onGame([&] {
    sScenario* s = sScenario::get();
    s->clearStatement();
    for (s32 i = 0; i < 4; ++i) s->addStatement(0, 0, 10 + i, 100 + i, 0);
    s->mStatementNo = s->getFirstStatementNo();
    panel()->setPageType(16);
  });
  ASSERT_TRUE(h.waitUntil([&] { return panel()->mState == 19; }, 120));
  auto sign = [&](u32 n) {
    return h.onGameValue([&] { return kxCast<cGUIInstAnimation>(panel()->mpInstIcon[n])->getSequenceId(); });
  };
  EXPECT_EQ(sign(0), 7);
  // Back at the first statement: nothing.
  h.tap(h.viewPointOf(kLeftX, kLeftY));
  h.frames(4);
  EXPECT_EQ(type(), 19);
  EXPECT_EQ(sign(0), 7);
  EXPECT_TRUE(h.onGameValue([&] { return panel()->mIsFirstStatement; }));

  // Forward, as often as the statements go; the script steps the statement.
  for (s32 next = 1; next < 4; ++next) {
    h.tap(h.viewPointOf(600, 200));
    ASSERT_TRUE(h.waitUntil([&] { return panel()->mState == 18 || panel()->mState == 20; }, 10)) << next;
    h.onGame([&] { sScenario::get()->mStatementNo = next; });
    ASSERT_TRUE(h.waitUntil([&] { return panel()->mState == 19; }, 120)) << next;
  }
  h.frames(2);
  EXPECT_TRUE(h.onGameValue([&] { return panel()->mIsLastActiveStatement; }));
  EXPECT_EQ(sign(1), P::SEQ_LAST_LEFT);
  EXPECT_EQ(sign(0), 1);
  // Back from the last statement.
  h.tap(h.viewPointOf(kLeftX, kLeftY));
  ASSERT_TRUE(h.waitUntil([&] { return panel()->mState == 18 || panel()->mState == 20; }, 10));
}

// The emotion scope's pages in the double layout: the signs wait for its
// input, the left sign does nothing on the first page, a touch elsewhere
// turns the page forward, and the last page gives the right sign its last
// look.
TEST_F(SubPanelPageClear, TheEmotionScopesPagesTurnByTheSigns) {
  h.onGame([&] {
    sAppUnit* units = h.getMain()->getUnit();
    units->createKokoroScope();
  });
  h.frames(2);
  auto scope = [&] { return h.getMain()->getUnit()->getKokoroScope().get(); };
  h.onGame([&] {
    ASSERT_NE(scope(), nullptr);
    const nKokoroScopeTable::KOKORO_TESTIMONY* t = nKokoroScopeTable::getTestimony(1, 0);
    scope()->mScope = 1;
    for (u32 i = 0; i < 3; ++i) scope()->mPageMgr.insertPage(i, i, &t->statements[i]);
    scope()->setRoutine(uKokoroScope::SLOT_INPUT_WAIT);
    panel()->setPageType(41);
  });
  ASSERT_TRUE(h.waitUntil([&] { return panel()->mState == 42 && panel()->mRno == 3; }, 60));
  auto sign = [&](u32 n) {
    return h.onGameValue([&] { return kxCast<cGUIInstAnimation>(panel()->mpInstIcon[n])->getSequenceId(); });
  };
  EXPECT_EQ(sign(0), 7);
  EXPECT_EQ(sign(1), 1);
  // The scope's sign set keeps the sub panel's own view: the sign is where
  // the layout puts it.
  h.tap(h.viewPointOf(kScopeLeftX, kScopeLeftY));
  h.frames(2);
  EXPECT_EQ(h.onGameValue([&] { return scope()->mPageMgr.getCurrent(); }), 0u);
  for (s32 page = 1; page <= 2; ++page) {
    h.tap(h.viewPointOf(600, 200));
    ASSERT_TRUE(h.waitUntil([&] { return scope()->mPageMgr.getCurrent() == u32(page); }, 10)) << page;
    ASSERT_TRUE(h.waitUntil([&] { return panel()->mRno == 3 || panel()->mRno == 1; }, 60)) << page;
  }
  // The last page: the right sign's last look once its decided look ends.
  ASSERT_TRUE(h.waitUntil([&] { return panel()->mRno == 3; }, 60));
  EXPECT_EQ(sign(1), P::SEQ_LAST_LEFT);
  EXPECT_EQ(sign(0), 1);
  h.onGame([&] { scope()->halt(); });
  ASSERT_TRUE(h.waitUntil([&] { return panel()->mRno == 1; }, 10));
}

TEST_F(SubPanelPageClear, PageTypesSetTheirRoutineNumbers) {
  h.onGame([&] {
    P* p = panel();
    for (s32 t = 0; t <= P::TYPE_MAX; ++t) {
      p->setPageType(t);
      const bool resting = (t >= 1 && t <= 6) || t == 18 || t == 19 || t == 21 || t == 26 || t == 29 || t == 31 ||
                           t == 37 || t == 38 || t == 40 || t == 42 || t == 45 || t == 48 || t == 52 || t == 55;
      EXPECT_EQ(p->mRoutineNo, t == 0 ? 0 : resting ? 1 : 2) << t;
      EXPECT_EQ(p->isBusy(), !resting && t != 0) << t;
      EXPECT_EQ(p->mRno, 0u);
    }
    // A type past the table is stored and does nothing else.
    p->setPageType(26);
    p->mRno = 5;
    p->setPageType(80);
    EXPECT_EQ(p->mState, 80);
    EXPECT_EQ(p->mRoutineNo, 1);
    EXPECT_EQ(p->mRno, 5u);
    p->setPageType(1);
  });
  h.frames(3);
  EXPECT_NE(type(), 80);
}

TEST_F(SubPanelPageClear, TheSaveRecordRefusesAnUnknownLayoutAndRebuildsTheScopeSignSet) {
  struct Case {
    const char* name;
    s32 layout, type;
    bool screen;
    bool loads;
    s32 firstSign;  // the instance of sign 0 after the load
  };
  const Case cases[] = {
      {"single", 0, 2, false, true, 2},
      {"single with a second sign", 3, 48, false, true, 2},
      {"double", 1, 19, true, true, 2},
      {"emotion scope's set", 1, 42, false, true, 13},
      {"a type past the table", 0, 77, false, true, 2},
      {"layout 2", 2, 1, false, false, 0},
      {"layout -1", -1, 1, false, false, 0},
      {"layout 4", 4, 1, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.onGame([&] {
      P* p = panel();
      p->setLayout(0);
      p->setPageType(1);
      std::vector<u8> bytes(P::SAVE_SIZE);
      cSaveBlock out(bytes.data(), u32(bytes.size()));
      p->saveState(out);
      out.putS32(0, c.layout);
      out.putS32(4, c.type);
      out.putF32(8, 4.0f);
      out.putF32(12, 6.0f);
      out.putU8(16, 1);
      out.putU8(17, c.screen);
      const cSaveBlockView in(bytes.data(), u32(bytes.size()));
      EXPECT_EQ(P::checkState(in), c.loads);
      ASSERT_EQ(p->loadState(in), c.loads);
      if (!c.loads) {
        EXPECT_EQ(p->mResType, 0);
        EXPECT_EQ(p->mState, 1);
        return;
      }
      EXPECT_EQ(p->mResType, c.layout);
      EXPECT_EQ(p->mState, c.type);
      EXPECT_EQ(p->mIsScreenLayout, c.screen);
      EXPECT_EQ(p->mAutoPageTime, 4.0f);
      EXPECT_EQ(p->mPageClearHoldTime, 6.0f);
      EXPECT_EQ(p->mTouchLock, 1);
      ASSERT_NE(p->mpInstIcon[0], nullptr);
      EXPECT_EQ(p->mpInstIcon[0]->getId(), c.firstSign);
      p->mTouchLock = 0;
      EXPECT_FALSE(p->loadState(cSaveBlockView(bytes.data(), P::SAVE_SIZE - 1)));
    });
  }
  h.onGame([&] {
    panel()->setLayout(0);
    panel()->setPageType(1);
  });
}

}  // namespace
