// The sub-panel states of the special modes in the real main system,
// headless, on the bundle's bar layout, against the modes' least units:
// buttons are decided by taps, the units' answers are written into mAnswer
// as they write them, and the one-frame events are read as the script
// reads them.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/court/cSubPanelButton.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/menu/aScrnCheck.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/uSaveLoadGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "game/script/sScenario.h"
#include "game/special/uKokoroScope.h"
#include "game/special/uPointOutMovie.h"
#include "game/special/uSpiritVision.h"
#include "tests/game/court/CourtHarnessSupport.h"
#include "tests/game/menu/SysMsgTestSupport.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using C = uSubPanelCtrlGUI;

class SubPanelSpecialStates : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_EQ(h.addScript(kxtest::courtTwoPageScript()), 0u);
    ASSERT_TRUE(h.addBundleFiles(kxtest::courtFiles({kxtest::courtBarFiles(), moreFiles()})));
    ASSERT_TRUE(kxtest::startCourtStory(h));
    ASSERT_TRUE(h.onGameValue([] { return ctrl()->getButtonGUI()->getResource() != nullptr; }));
  }
  // Bundle files a test's screens need beside the bar's.
  virtual std::vector<std::string> moreFiles() const { return {}; }
  static sAppUnit* units() { return sAppUnit::get(); }
  static C* ctrl() { return kxtest::courtCtrl(); }
  static cSubPanelButton* button(s32 kind) { return ctrl()->getButtonGUI()->getButton(kind); }
  bool waitState(s32 state, u32 limit = 90) { return kxtest::waitCtrlState(h, state, limit); }
  void ask(s32 state) {
    h.onGame([&] { units()->setStateSubPanelCtrlGUI(state); });
  }
  // The state waiting with its buttons shown and ready.
  void enter(s32 state, std::initializer_list<s32> kinds) {
    ask(state);
    ASSERT_TRUE(waitState(state));
    for (s32 kind : kinds)
      ASSERT_LT(h.runUntil([&] { return ready(kind); }, 60), 60u) << kind;
  }
  // Taps the button and runs to the frame its decision is taken.
  bool decide(s32 kind, u32 limit = 20) {
    kxtest::tapBarButton(h, kind);
    return h.runUntil([] { return ctrl()->mLocalRno != 0; }, limit) < limit;
  }
  // Runs until the event bit was raised once; the bit lives one frame.
  bool seeEvent(u32 word, u32 bit, u32 limit = 60) {
    return h.runUntil([&] { return (ctrl()->mEventFlag[word] & bit) != 0; }, limit) < limit;
  }
  void answer(s32 a) {
    h.onGame([&] { ctrl()->mAnswer = a; });
  }
  s32 rno() { return h.onGameValue([] { return s32(ctrl()->mLocalRno); }); }
  bool decided() { return h.onGameValue([] { return ctrl()->mIsDecided; }); }
  s32 proc(s32 kind) { return h.onGameValue([&] { return button(kind)->mProc; }); }
  // Shown and taking decisions.
  static bool ready(s32 kind) {
    const s32 p = button(kind)->mProc;
    return p == cSubPanelButton::PROC_SHOW || p == cSubPanelButton::PROC_READY;
  }
  bool isReady(s32 kind) { return h.onGameValue([&] { return ready(kind); }); }

  ScenarioHarness h;
};

// ---- spirit vision ----

class SubPanelSpiritStates : public SubPanelSpecialStates {
 protected:
  void startVision(s32 tutorial) {
    h.onGame([&] {
      uSpiritVision::startSpiritVision(0);
      units()->getSpiritVision()->mTutorialNo = tutorial;
      units()->getSpiritVision()->mStartWait = false;  // a play past its first 70 frames
    });
    h.frames(2);
  }
};

TEST_F(SubPanelSpiritStates, TheTutorialDimsTheButtonsItKeepsAway) {
  const struct {
    s32 tutorial;
    bool startWait;
    bool dim7, dim22, dim3;
  } rows[] = {
      {-1, false, false, false, false},
      // Waiting for its start without a tutorial: every mode button is dimmed.
      {-1, true, true, true, true},
      {8, false, true, true, true},
      {10, false, true, true, true},
      {4, false, false, false, false},
      // Other tutorials change nothing.
      {7, false, false, false, false},
  };
  startVision(-1);
  enter(45, {3, 22, 7});
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "tutorial " << r.tutorial << " start wait " << r.startWait);
    h.onGame([&] {
      for (s32 kind : {7, 22, 3}) button(kind)->setDim(false);
      uSpiritVision* vision = units()->getSpiritVision().get();
      vision->mTutorialNo = r.tutorial;
      vision->mStartWait = r.startWait;
    });
    h.frames(2);
    h.onGame([&] {
      EXPECT_EQ(button(7)->isDim(), r.dim7);
      EXPECT_EQ(button(22)->isDim(), r.dim22);
      EXPECT_EQ(button(3)->isDim(), r.dim3);
    });
  }
}

TEST_F(SubPanelSpiritStates, ADecisionGoesOnWithAnswerOneAndIsCancelledWithoutIt) {
  startVision(-1);
  enter(45, {3});
  h.onGame([] { EXPECT_TRUE(units()->getSpiritVision()->mPanelShown) << "the panel with the state"; });
  // Unanswered: the button stays ready and the decision is dropped.
  ASSERT_TRUE(decide(3));
  EXPECT_TRUE(h.onGameValue([] { return (ctrl()->mEventFlag[1] & C::EVENT1_SPIRIT_CFILE) != 0; }));
  EXPECT_TRUE(decided());
  h.frame();
  EXPECT_EQ(rno(), 0);
  EXPECT_FALSE(decided());
  EXPECT_TRUE(isReady(3));

  ASSERT_TRUE(decide(3));
  answer(1);
  ASSERT_TRUE(seeEvent(1, C::EVENT1_SPIRIT_CFILE_DONE));
  EXPECT_EQ(h.onGameValue([] { return ctrl()->mAnswer; }), 0);
  EXPECT_EQ(rno(), 3) << "the state waits for the script";
}

TEST_F(SubPanelSpiritStates, UnderTutorialFourOnlyButtonTwentyTwoIsTakenAndAnswerThreeReleasesIt) {
  startVision(4);
  enter(45, {3, 22});
  ASSERT_FALSE(decide(3, 10)) << "dropped under the tutorial";
  EXPECT_FALSE(decided());
  ASSERT_TRUE(decide(22));
  EXPECT_TRUE(h.onGameValue([] { return (ctrl()->mEventFlag[1] & C::EVENT1_SPIRIT_22) != 0; }));
  answer(1);
  ASSERT_TRUE(seeEvent(1, C::EVENT1_SPIRIT_22_DONE));
  h.frames(2);
  EXPECT_EQ(rno(), 3);
  answer(3);
  h.frame();
  EXPECT_EQ(rno(), 0);
  EXPECT_TRUE(isReady(22)) << "released";
}

TEST_F(SubPanelSpiritStates, TheSelectionOpensFromThePanelAndReturnsToIt) {
  startVision(-1);
  enter(45, {});
  ask(48);
  ASSERT_TRUE(waitState(48));
  h.onGame([] {
    const uSpiritVision* vision = units()->getSpiritVision().get();
    EXPECT_FALSE(vision->mPanelShown);
    EXPECT_TRUE(vision->mSelectShown);
  });
  ASSERT_LT(h.runUntil([&] { return ready(4); }, 60), 60u);
  ASSERT_TRUE(decide(4));
  ASSERT_TRUE(seeEvent(1, C::EVENT1_SPIRIT_SELECT_BACK));
  ask(45);
  ASSERT_TRUE(waitState(45));
  h.onGame([] {
    const uSpiritVision* vision = units()->getSpiritVision().get();
    EXPECT_TRUE(vision->mPanelShown);
    EXPECT_FALSE(vision->mSelectShown);
  });
}

// ---- the point-out movie ----

class SubPanelPointOutStates : public SubPanelSpecialStates {
 protected:
  // The mode's archive as the bundle ships it, and the movies its channels open.
  std::vector<std::string> moreFiles() const override {
    return {"archive/pointoutmovie_eng.arc", "movie/pom_ch0.mp4", "movie/pom_ch1.mp4",
            "UI/0_system/02_common/invest_cursor.gui", "UI/0_system/02_common/caption.gui",
            "effect/ef004/ef004_000.e2d"};
  }
  static uPointOutMovie* movie() { return sAppUnit::findSlot<uPointOutMovie>(sAppUnit::SLOT_PointOutMovie); }
  void SetUp() override {
    SubPanelSpecialStates::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    h.onGame([] {
      sAppResource::get()->addArchive(sAppResource::LIST_MODE, "archive\\pointoutmovie_jpn", false);
      uPointOutMovie::startPointOutMovie(0);
    });
    ASSERT_TRUE(h.waitUntil([] { return movie() && movie()->isSetupDone(); }, 10));
    h.onGame([] { movie()->execute(); });
    // The play's wait is reached once a channel movie has started.
    ASSERT_TRUE(h.waitUntil([] { return movie()->isPlayWait(); }, 600));
    enter(52, {3, 1});
  }
};

// The court record's button, then the point-out's, as the playing unit
// answers them: each is accepted, its animation's end raised, and the unit
// goes on (the court record's state and back, the point-out's end).
TEST_F(SubPanelPointOutStates, TheUnitAcceptsTheCourtRecordAndThePointOut) {
  kxtest::tapBarButton(h, 3);
  ASSERT_TRUE(seeEvent(1, C::EVENT1_POM_3, 20));
  ASSERT_TRUE(seeEvent(1, C::EVENT1_POM_3_DONE));
  ASSERT_TRUE(waitState(5)) << "the court record";
  EXPECT_TRUE(h.onGameValue([] { return movie()->isExecute() && !movie()->isBusy() && !movie()->isPlayWait(); }));
  EXPECT_TRUE(h.onGameValue([] { return movie()->mPause; })) << "paused while the record is open";
  ask(52);
  ASSERT_TRUE(h.waitUntil([] { return movie()->isPlayWait(); }, 60)) << "back to the play";
  EXPECT_TRUE(h.onGameValue([] { return movie()->mPause; })) << "the movie stays paused";
  enter(52, {1});

  kxtest::tapBarButton(h, 1);
  ASSERT_TRUE(seeEvent(1, C::EVENT1_POM_1, 20));
  ASSERT_TRUE(seeEvent(1, C::EVENT1_POM_1_DONE));
  ASSERT_TRUE(h.waitUntil([] { return movie()->mFinished; }, 200)) << "the point-out ends the play";
  EXPECT_FALSE(h.onGameValue([] { return movie()->isExecute(); }));
  EXPECT_FALSE(decided());
  EXPECT_TRUE(waitState(1));
}

TEST_F(SubPanelPointOutStates, AMovieGoneMidWaitReleasesTheDecision) {
  ASSERT_TRUE(decide(3));
  h.onGame([] { uPointOutMovie::endPointOutMovie(); });
  ASSERT_LT(h.runUntil([] { return ctrl()->mLocalRno == 0; }, 10), 10u);
  EXPECT_FALSE(decided());
  EXPECT_TRUE(isReady(3));
}

TEST_F(SubPanelPointOutStates, AButtonOfAnotherKindLeftAtRestIsGivenBack) {
  // The menu button stays at rest from an earlier look.
  h.onGame([] {
    ctrl()->getButtonGUI()->setButtonKind(7);
    button(7)->mProc = cSubPanelButton::PROC_APPEAR;
  });
  ASSERT_LT(h.runUntil([&] { return ready(7); }, 60), 60u);
  ASSERT_TRUE(decide(7));
  // The unit answers only its own two kinds: it stands still while the
  // acceptance is given in its place.
  h.onGame([] { movie()->setMove(false); });
  answer(1);
  ASSERT_LT(h.runUntil([] { return ctrl()->mLocalRno == 0; }, 60), 60u) << "the process goes on";
  h.onGame([] { movie()->setMove(true); });
  EXPECT_FALSE(decided());
  EXPECT_TRUE(isReady(7));
}

// ---- the emotion scope's touch state ----

TEST_F(SubPanelSpecialStates, WithoutAScopeTheTouchButtonGoesAndHeldPadButtonsRaiseTheirEventsEveryFrame) {
  enter(41, {});
  h.onGame([] {
    EXPECT_EQ(sAppUnit::findSlot<uKokoroScope>(sAppUnit::SLOT_KokoroScope), nullptr);
    ctrl()->getButtonGUI()->setButtonKind(16);
    button(16)->mProc = cSubPanelButton::PROC_APPEAR;
  });
  ASSERT_LT(h.runUntil([&] { return ready(16); }, 60), 60u);
  // Gone once it was ready.
  ASSERT_LT(h.runUntil([&] { return button(16)->mProc == cSubPanelButton::PROC_IDLE; }, 60), 60u);
  h.holdPad(10, true);
  h.frame();
  u32 held = 0;
  for (u32 i = 0; i < 6; ++i) {
    h.frame();
    held += h.onGameValue([] { return (ctrl()->mEventFlag[0] & C::EVENT_KOKORO_PAD_10) != 0; });
  }
  h.holdPad(10, false);
  EXPECT_EQ(held, 6u);
}

// ---- the puzzle box: without a box every decision is taken ----

TEST_F(SubPanelSpecialStates, PuzzleBoxButtonsRaiseTheirEventsInTheSecondWord) {
  const struct {
    s32 kind;
    u32 event;
  } rows[] = {{32, 0x800000}, {6, 0x400000}};
  enter(53, {32, 6});
  for (const auto& r : rows) {
    SCOPED_TRACE(r.kind);
    ASSERT_TRUE(decide(r.kind));
    EXPECT_TRUE(decided());
    ASSERT_TRUE(seeEvent(1, r.event));
    h.onGame([&] { button(r.kind)->mProc = cSubPanelButton::PROC_SHOW; });
    ASSERT_LT(h.runUntil([] { return ctrl()->mLocalRno == 0; }, 10), 10u);
    h.onGame([] { ctrl()->mIsDecided = false; });
  }
}

// ---- the menu ----

class SubPanelMenuState : public SubPanelSpecialStates {
 protected:
  std::vector<std::string> moreFiles() const override {
    return {"UI/4_menu/40_title/data.gui", "UI/4_menu/40_title/check.gui", "msg/ios_system_eng.gmd",
            "msg/ios_saveload_eng.gmd",    "msg/title_eng.gmd",           "system/texture/NullWhite.tex"};
  }
  static uSaveLoadGUI* screen() { return units()->isExistSaveLoadGUI() ? units()->getSaveLoadGUI().get() : nullptr; }
  // The menu button opens the screen, which waits for the player.
  void openMenu() {
    kxtest::tapBarButton(h, 7);
    ASSERT_TRUE(waitState(24, 120));
    ASSERT_LT(h.runUntil([] { return screen() && screen()->getState() == uSaveLoadGUI::STATE_WAIT; }, 120), 120u);
  }
  void tapLayout(f32 x, f32 y) { h.tap(h.viewPointOf(x, y)); }
  // The system message window's choice on `message`, then its button at x.
  bool answer(s32 message, f32 x) {
    const bool waiting = h.runUntil([&] { return kxtest::waitsInChoice(units()->getSysMsgGUI().get(), message); },
                                    300) < 300;
    if (waiting) tapLayout(x, 410);
    return waiting;
  }
};

TEST_F(SubPanelMenuState, TheTitleTabLeavesThroughTheStartUpCheckForTheTitle) {
  constexpr f32 kTitleTabX = 260, kTabY = 550, kYes = 330;
  ASSERT_NO_FATAL_FAILURE(openMenu());
  tapLayout(kTitleTabX, kTabY);
  ASSERT_TRUE(answer(uSaveLoadGUI::MSG_TITLE, kYes));
  ASSERT_TRUE(answer(uSaveLoadGUI::MSG_UNSAVED, kYes)) << "nothing was saved";
  ASSERT_LT(h.runUntil([] { return kxCast<aScrnCheck>(sAppArea::get()->getCurrentArea()) != nullptr; }, 300), 300u);
  EXPECT_LT(h.runUntil([] { return kxCast<aScrnTitleIOS>(sAppArea::get()->getCurrentArea()) != nullptr; }, 900), 900u);
}

// Back on the screen: result 3, the story resumes in the state it left.
TEST_F(SubPanelMenuState, BackOnTheScreenGivesTheStoryBack) {
  const u64 pause = 1ull << sAppUnit::GROUP_PAUSE;
  ASSERT_NO_FATAL_FAILURE(openMenu());
  h.onGame([&] { EXPECT_EQ(units()->getMoveMask() & pause, 0u) << "paused under the screen"; });
  ASSERT_LT(h.runUntil([] { return units()->getBackBtnGUI()->mRno == uBackBtnGUI::STEP_WAIT; }, 120), 120u);
  h.pressPad(uBackBtnGUI::PAD_BACK);
  ASSERT_TRUE(waitState(1, 300));
  h.onGame([&] {
    EXPECT_EQ(screen()->getResult(), uSaveLoadGUI::RESULT_BACK);
    EXPECT_NE(units()->getMoveMask() & pause, 0u) << "the story goes on";
  });
}

// The episode's end save writes on its own; once its screen has closed the
// state waits 90 frames, then leaves through the start-up check.
TEST_F(SubPanelMenuState, TheGameEndSaveLeavesNinetyFramesAfterItsScreenCloses) {
  ask(32);
  ASSERT_LT(h.runUntil([] { return ctrl()->mState == 32 && ctrl()->mLocalRno == 1; }, 120), 120u);
  ASSERT_LT(h.runUntil([] { return screen()->getState() != uSaveLoadGUI::STATE_IDLE; }, 60), 60u);
  ASSERT_LT(h.runUntil([] { return screen()->getState() == uSaveLoadGUI::STATE_IDLE; }, 600), 600u);
  EXPECT_EQ(h.onGameValue([] { return screen()->getResult(); }), uSaveLoadGUI::RESULT_SYSTEM_WRITTEN);
  const u32 waited = h.runUntil([] { return ctrl()->mLocalRno == 999; }, 200);
  EXPECT_GE(waited, 88u);
  EXPECT_LE(waited, 91u);
  EXPECT_LT(h.runUntil([] { return kxCast<aScrnCheck>(sAppArea::get()->getCurrentArea()) != nullptr; }, 300), 300u);
}

TEST_F(SubPanelMenuState, AScreenEndedUnderTheMenuGivesTheStoryBack) {
  const u64 pause = 1ull << sAppUnit::GROUP_PAUSE;
  ASSERT_NO_FATAL_FAILURE(openMenu());
  h.onGame([] { screen()->kill(); });
  ASSERT_TRUE(waitState(1, 60));
  h.onGame([&] { EXPECT_NE(units()->getMoveMask() & pause, 0u) << "the story goes on"; });
}

}  // namespace
