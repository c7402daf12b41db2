// The sub-panel items that answer other units (spirit vision's tutorial, the
// consult hint, the fingerprint collation) and a cross-examination whose
// testimony and present states are asked by the script's own commands, in
// the real main system, headless.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "game/court/cSubPanelButton.h"
#include "game/court/cSubPanelButtonIOS.h"
#include "game/court/uCourtFileGUI.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppGUI.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/uSpiritVision.h"
#include "tests/game/court/CourtHarnessSupport.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;
using C = uSubPanelCtrlGUI;

sAppUnit* units() { return sAppUnit::get(); }
C* ctrl() { return kxtest::courtCtrl(); }
uCourtFileGUI* file() { return kxtest::courtFile(); }
sScenario* sce() { return sScenario::get(); }
// The slot of a kind while it holds that kind.
const cSubPanelButton* shown(s32 kind) {
  const cSubPanelButton* b = ctrl()->getButtonGUI()->getButton(kind);
  return b && b->getType() == kind && b->mProc != 0 ? b : nullptr;
}

// Shared by both stories: the controller's states, asked or waited for, and
// taps on the bar's buttons where the layout puts them.
class PanelRoad {
 public:
  explicit PanelRoad(ScenarioHarness& h) : h(h) {}
  bool waitState(s32 state, u32 limit = 120) { return kxtest::waitCtrlState(h, state, limit); }
  void ask(s32 state) {
    h.onGame([&] { units()->setStateSubPanelCtrlGUI(state); });
  }
  void tapKind(s32 kind) {
    kxtest::tapBarButton(h, kind);
  }
  ScenarioHarness& h;
};

class SubPanelStatesItems : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_EQ(h.addScript(kxtest::courtTwoPageScript()), 0u);
    ASSERT_TRUE(h.addBundleFiles(kxtest::courtBarFiles()));
    ASSERT_TRUE(kxtest::startCourtStory(h, {}, 120));
  }
  // From a state that lists no item into `state`, so every item of it is new.
  void enterFresh(s32 state) {
    road.ask(20);
    ASSERT_TRUE(road.waitState(20));
    road.ask(state);
    ASSERT_TRUE(road.waitState(state));
  }

  ScenarioHarness h;
  PanelRoad road{h};
};

// The court-record button and button 22 come up blinking only while spirit
// vision is in its start wait with a tutorial step set.
TEST_F(SubPanelStatesItems, TheSpiritButtonsBlinkOnlyForATutorialInTheStartWait) {
  struct Case {
    const char* what;
    bool vision;
    bool startWait;
    s32 tutorial;
    bool blink;
  };
  const Case cases[] = {
      {"no spirit vision", false, false, -1, false},
      {"tutorial in the start wait", true, true, 3, true},
      {"tutorial after the start wait", true, false, 3, false},
      {"start wait without a tutorial", true, true, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h.onGame([&] {
      if (!c.vision) return;
      uSpiritVision::startSpiritVision(0);
      uSpiritVision* v = units()->getSpiritVision().get();
      ASSERT_NE(v, nullptr);
      if (c.tutorial >= 0) v->startTutorial(c.tutorial);
      v->mStartWait = c.startWait;  // a start sets it, the movie's frame 70 clears it
    });
    ASSERT_NO_FATAL_FAILURE(enterFresh(45));
    h.onGame([&] {
      for (const s32 kind : {3, 22}) {
        const cSubPanelButton* b = shown(kind);
        ASSERT_NE(b, nullptr) << kind;
        EXPECT_EQ(b->isBlink(), c.blink) << kind;
      }
    });
    // The spirit states' refresh takes the blink off again.
    h.onGame([] {
      uSpiritVision::endSpiritVision();
      for (const s32 kind : {3, 22}) ctrl()->getButtonGUI()->getButton(kind)->setBlink(false);
    });
  }
}

// The consult-hint button's show clears the scenario's hint-shown byte and
// leaves the miss hint that the retry keeps.
TEST_F(SubPanelStatesItems, TheConsultButtonsShowClearsTheHintShownByte) {
  for (const bool hint : {false, true}) {
    SCOPED_TRACE(hint);
    h.onGame([&] {
      sScenario* s = sce();
      s->mIsConsult = true;
      s->mMissCount = hint ? 2 : 0;
      s->mIsMissHint = hint;
      s->mIsHintShown = 1;
    });
    ASSERT_NO_FATAL_FAILURE(enterFresh(2));
    h.onGame([&] {
      EXPECT_EQ(shown(18) != nullptr, hint);
      EXPECT_EQ(sce()->mIsHintShown, hint ? 0 : 1);
      EXPECT_EQ(sce()->mIsMissHint, hint ? 1 : 0);
    });
  }
}

// In the portrait layout the backlog button stays off while the script's
// fingerprint collation runs on the fingerprint screen, and only then.
TEST_F(SubPanelStatesItems, TheBacklogButtonWaitsOutAFingerprintCollation) {
  ASSERT_TRUE(h.onGameValue([] { return uAppGUI::isPortraitLayout(); })) << "the harness's screen is portrait";
  struct Case {
    bool fingerprint;
    bool collating;
    bool shows;
  };
  for (const Case c : {Case{false, false, true}, Case{true, false, true}, Case{false, true, true},
                       Case{true, true, false}}) {
    SCOPED_TRACE(std::to_string(c.fingerprint) + " " + std::to_string(c.collating));
    // Off first: the same skip keeps a shown button up.
    road.ask(20);
    ASSERT_TRUE(road.waitState(20));
    h.frames(30);
    h.onGame([&] {
      sScenario* s = sce();
      s->mSceFlag2 = c.fingerprint ? s->mSceFlag2 | 0x2u : s->mSceFlag2 & ~0x2u;
      uInvestigationGUI* inv = ctrl()->getInvestigationGUI();
      ASSERT_NE(inv, nullptr);
      inv->mIsCollating = c.collating;  // as the collation command sets it
    });
    road.ask(1);
    ASSERT_TRUE(road.waitState(1));
    h.onGame([&] { EXPECT_EQ(shown(6) != nullptr, c.shows); });
    h.onGame([] {
      sce()->mSceFlag2 &= ~0x2u;
      ctrl()->getInvestigationGUI()->mIsCollating = 0;
    });
  }
}

// A testimony that the script's commands register and step into: the court
// record from the testimony state and back through its detail pages, then a
// present asked by the page end's present button, decided with an item
// chosen, which the script reads and branches on.
enum : s32 { L_START, L_S0, L_S1, L_CLOSE, L_PRESS, L_WRONG, L_RIGHT };
constexpr s32 kRightItem = 5, kOtherItem = 6;

class SubPanelTestimonyStory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ScriptFixture s("sce00");
    s.label("start").text("Trial").command(100, {0, kOtherItem}).command(100, {0, kRightItem}).command(240);
    for (s32 label : {L_S0, L_S1}) s.command(241, {0, 0, label, L_PRESS, L_RIGHT, L_WRONG});
    s.command(242, {L_CLOSE}).command(244, {L_RIGHT, 0, kRightItem}).command(243);
    s.label("s0").text("One").command(23).page();
    s.label("s1").text("Two").command(23).page();
    s.label("close").text("End").command(23).page();
    s.label("press").text("Press").command(243);
    s.label("wrong").text("Wrong").command(23).page();
    s.label("right").text("Right").command(23).page();
    ASSERT_EQ(h.addScript(s), 0u);
    ASSERT_TRUE(h.addBundleFiles(kxtest::courtBarFiles()));
    ASSERT_TRUE(h.start());
    ASSERT_TRUE(h.startStory(sAppSaveData::START_NEW_GAME));
  }
  uScriptPlayer* player() { return sce()->getScriptPlayer(1); }
  // Player 1 waits at the testimony page end of the first statement.
  bool atFirstStatement() {
    return h.waitUntil(
        [&] {
          const uScriptPlayer* p = player();
          return p && s32(p->mLabelNo) == L_S0 && p->getScriptObj()->getTypingState() == cGUIObjText::STATE_PAGE &&
                 p->mRoutineNo == 1 && (sce()->mSceFlag & sScenario::SCE_FLAG_TESTIMONY) &&
                 !ctrl()->isStateChanging();
        },
        300);
  }

  ScenarioHarness h;
  PanelRoad road{h};
};

TEST_F(SubPanelTestimonyStory, TheRecordFromTheTestimonyReturnsThereAndAChosenPresentReachesTheScript) {
  ASSERT_TRUE(atFirstStatement());
  EXPECT_EQ(h.onGameValue([] { return ctrl()->mState; }), 2) << "the script's testimony state";

  // The court-record button of the testimony opens the record.
  road.tapKind(3);
  ASSERT_TRUE(road.waitState(C::STATE_CFILE, 200));
  h.onGame([] {
    EXPECT_EQ(ctrl()->mStateCFilePrev, 2);
    EXPECT_TRUE(file()->isAtRest());
  });
  // An item's detail pages open (the record raises the detail mode bit) and
  // close again; back from them returns to the record with the testimony
  // still its return.
  h.onGame([] { sce()->mSceFlag |= 1u << 6; });
  ASSERT_TRUE(road.waitState(C::STATE_CFILE_BACK, 200));
  h.onGame([] { sce()->mSceFlag &= ~(1u << 6); });
  road.tapKind(4);
  ASSERT_TRUE(road.waitState(C::STATE_CFILE, 200));
  EXPECT_EQ(h.onGameValue([] { return ctrl()->mStateCFilePrev; }), 2);
  road.tapKind(4);
  ASSERT_TRUE(road.waitState(2, 200));
  ASSERT_TRUE(atFirstStatement()) << "the script still waits on its statement";

  // The page end's present button asks for the present state; the record
  // opens on its present view and the present button waits for an item.
  h.pressPad(7);
  ASSERT_TRUE(road.waitState(3, 200));
  ASSERT_TRUE(h.runUntil([] { return file()->isAtRest(); }, 120) < 120);
  h.onGame([] {
    EXPECT_EQ(file()->getMode(), 2);
    EXPECT_FALSE(ctrl()->mIsTukitukeIOS);
  });
  road.tapKind(1);
  h.frames(4);
  EXPECT_EQ(h.onGameValue([] { return ctrl()->mState; }), 3) << "no item chosen yet";

  // The player's pick on the record, as its thumbnail gives it.
  h.onGame([] {
    uCourtFileGUI* f = file();
    for (s32 i = 0; i < f->getItemNum(); ++i)
      if (f->getItemId(f->getList(), i) == kRightItem) f->selectItem(i);
    f->setSelectIOS(true);
  });
  h.frames(2);
  road.tapKind(1);
  ASSERT_TRUE(h.runUntil([] { return (ctrl()->mEventFlag[0] & C::EVENT_PRESENT) != 0; }, 60) < 60);
  EXPECT_EQ(h.onGameValue([] { return ctrl()->mStateNext; }), 4);
  h.frame();
  h.onGame([] { EXPECT_TRUE(file()->isClosed()) << "closed at once"; });

  // The script's present wait read the item and took the answer's jump.
  ASSERT_TRUE(h.waitUntil([&] { return s32(player()->mLabelNo) == L_RIGHT; }, 300));
  h.onGame([] {
    EXPECT_EQ(sce()->mPresentKind, 0);
    EXPECT_EQ(sce()->mPresentId, kRightItem);
    EXPECT_EQ(sce()->mMissCount, 0);
  });
}

}  // namespace
