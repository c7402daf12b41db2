// The sub-panel states of the special modes in the real main system,
// headless, on the bundle's bar layout, against the modes' least units:
// buttons are decided by taps, the units' answers are written into mAnswer
// as they write them, and the one-frame events are read as the script
// reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "game/court/cSubPanelButton.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/menu/aScrnCheck.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uSaveLoadGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "game/script/aScenario.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/uKokoroScope.h"
#include "game/special/uPointOutMovie.h"
#include "game/special/uSpiritVision.h"
#include "game/special/uSubPanelKokoroButtonGUI.h"
#include "game/special/uSubPanelKokoroTouchGUI.h"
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

// The unit stands still while the answer is given as it gives it: 2 (the
// movie ran out under the decision) takes the decision back, none keeps it
// waiting however long.
TEST_F(SubPanelPointOutStates, ADecisionWaitsForTheAnswerAndTwoTakesItBack) {
  const struct {
    const char* name;
    s32 answer;
    u32 frames;
    s32 rno;
    bool decided;
  } rows[] = {
      {"answer 2", 2, 1, 0, false},
      {"no answer", 0, 300, 1, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(decide(3));
    h.onGame([] { movie()->setMove(false); });
    answer(r.answer);
    u32 done = 0;
    for (u32 i = 0; i < r.frames; ++i) {
      h.frame();
      done += h.onGameValue([] { return (ctrl()->mEventFlag[1] & C::EVENT1_POM_3_DONE) != 0; });
    }
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(rno(), r.rno);
    EXPECT_EQ(decided(), r.decided);
    EXPECT_TRUE(isReady(3)) << "not pressed";
    h.onGame([] { movie()->setMove(true); });
  }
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

// ---- the emotion scope ----

class SubPanelKokoroStates : public SubPanelSpecialStates {
 protected:
  using B = uSubPanelKokoroButtonGUI;
  using P = uSubPanelKokoroTouchGUI;
  std::vector<std::string> moreFiles() const override { return {"UI/3_mg/32_kokoro/kokoro_panel.gui"}; }
  void SetUp() override {
    SubPanelSpecialStates::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(h.onGameValue([] { return panel()->getIcon(0)->getInstance() != nullptr; })) << "the panels' layout";
  }
  void TearDown() override {
    if (!IsSkipped()) tutorial(false);
  }
  static B* panel() { return ctrl()->getKokoroButtonGUI(); }
  static P* pad() { return ctrl()->getKokoroTouchGUI(); }
  void tutorial(bool on) {
    h.onGame([&] { on ? sAppFlag::get()->onFlag(0, 25) : sAppFlag::get()->offFlag(0, 25); });
  }
  // The scope there in its input wait, standing still.
  void openScope() {
    h.onGame([] { units()->createKokoroScope(); });
    h.frames(2);
    h.onGame([] {
      uKokoroScope* scope = sAppUnit::findSlot<uKokoroScope>(sAppUnit::SLOT_KokoroScope);
      ASSERT_NE(scope, nullptr);
      scope->setRoutine(uKokoroScope::SLOT_INPUT_WAIT);
      scope->setMove(false);
    });
  }
  // The kinds whose slot holds them and are disabled.
  std::vector<s32> locked(std::initializer_list<s32> kinds) {
    return h.onGameValue([&] {
      std::vector<s32> out;
      for (s32 kind : kinds)
        if (button(kind)->getType() == kind && button(kind)->isDisable()) out.push_back(kind);
      return out;
    });
  }
  // Taps the button and runs until the state's routine reaches `step`; for
  // the routines whose first step passes by itself.
  bool take(s32 kind, s32 step, u32 limit = 20) {
    kxtest::tapBarButton(h, kind);
    return h.runUntil([&] { return s32(ctrl()->mLocalRno) == step; }, limit) < limit;
  }
  bool blinks(s32 kind) {
    return h.onGameValue([&] { return button(kind)->getType() == kind && button(kind)->isBlink(); });
  }
  // Runs until `done`; each value `read` took on the way, once, in order,
  // and whether the event bit was raised on the way.
  struct Seen {
    std::vector<s32> values;
    bool event = false;
    bool done = false;
  };
  Seen watch(const std::function<s32()>& read, const std::function<bool()>& done, u32 word = 0, u32 bit = 0,
             u32 limit = 120) {
    Seen seen;
    seen.values.push_back(h.onGameValue(read));
    seen.done = h.runUntil(
                    [&] {
                      const s32 v = read();
                      if (seen.values.empty() || seen.values.back() != v) seen.values.push_back(v);
                      seen.event |= (ctrl()->mEventFlag[word] & bit) != 0;
                      return done();
                    },
                    limit) < limit;
    return seen;
  }
  static bool waits(s32 state) { return ctrl()->mState == state && ctrl()->mStateProc == C::PROC_WAIT; }
  static bool has(const std::vector<s32>& values, s32 v) {
    return std::find(values.begin(), values.end(), v) != values.end();
  }
  // The sound effects (0, no) played so far, as the harness logs them by page.
  u32 sePlays(s32 no) const {
    u32 n = 0;
    for (const ScenarioHarness::Page& p : h.pages())
      for (const ScenarioHarness::Sound& c : p.sounds) n += c.op == "playSe" && c.args[0] == 0 && c.args[1] == no;
    return n;
  }
};

TEST_F(SubPanelKokoroStates, TheViewBringsTheTouchPadInAndTakesItOut) {
  ask(22);
  Seen in = watch([] { return pad()->getTouchMode(); },
                  [] { return ctrl()->mState == 22 && pad()->getTouchMode() == P::MODE_TRACKING; });
  ASSERT_TRUE(in.done);
  EXPECT_EQ(in.values, (std::vector<s32>{P::MODE_OFF, P::MODE_APPEAR, P::MODE_TRACKING}));
  ask(1);
  Seen out = watch([] { return pad()->getTouchMode(); },
                   [] { return ctrl()->mState == 1 && pad()->getTouchMode() == P::MODE_OFF; });
  ASSERT_TRUE(out.done);
  EXPECT_EQ(out.values, (std::vector<s32>{P::MODE_TRACKING, P::MODE_DISAPPEAR, P::MODE_OFF}));
}

TEST_F(SubPanelKokoroStates, TheSelectionPointsAtThePanelButtonAndLocksTheRestUntilItIsTaken) {
  ask(36);
  Seen in = watch([] { return ctrl()->getPageClearGUI()->getPageType(); },
                  [] { return waits(36) && ready(17) && ready(3); });
  ASSERT_TRUE(in.done);
  EXPECT_TRUE(has(in.values, 44)) << ::testing::PrintToString(in.values);
  h.frames(2);
  EXPECT_TRUE(blinks(17));
  EXPECT_EQ(locked({3, 7, 6}), (std::vector<s32>{3, 7, 6}));
  EXPECT_FALSE(take(7, 2, 10)) << "locked";
  ASSERT_TRUE(take(17, 2));
  EXPECT_FALSE(blinks(17));
  EXPECT_TRUE(locked({3, 7, 6}).empty());
  Seen out = watch([] { return ctrl()->getPageClearGUI()->getPageType(); }, [] { return waits(38); });
  ASSERT_TRUE(out.done);
  EXPECT_TRUE(has(out.values, 46)) << ::testing::PrintToString(out.values);
}

// Each button of the panel state leaves for its state, with its sound, and
// takes the emotion buttons out as the next state asks; they come in as the
// state before asks.
TEST_F(SubPanelKokoroStates, ThePanelStateLeavesByItsButtonsAndMovesTheEmotionButtons) {
  const struct {
    s32 kind, next, se;
    s32 in, out;
  } rows[] = {
      // From the reading state: the ordinary looks.
      {4, 34, 2, B::MODE_APPEAR, B::MODE_DISAPPEAR},
      {6, 16, 7, B::MODE_APPEAR, B::MODE_DISAPPEAR_2},
      // Back from the backlog, the court record: the second looks.
      {3, 5, 7, B::MODE_APPEAR_2, B::MODE_DISAPPEAR_2},
      {7, 24, 7, B::MODE_APPEAR_2, B::MODE_DISAPPEAR_2},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "kind " << r.kind);
    ask(37);
    Seen in = watch([] { return panel()->getMode(); },
                    [] { return waits(37); }, 1, C::EVENT1_KOKORO_IN);
    ASSERT_TRUE(in.done);
    EXPECT_TRUE(in.event);
    EXPECT_TRUE(has(in.values, r.in)) << ::testing::PrintToString(in.values);
    ASSERT_LT(h.runUntil([&] { return ready(r.kind); }, 60), 60u);
    const u32 before = sePlays(r.se);
    ASSERT_TRUE(decide(r.kind));
    Seen out = watch([] { return panel()->getMode(); }, [&] { return ctrl()->mState == r.next; }, 1,
                     C::EVENT1_KOKORO_OUT);
    ASSERT_TRUE(out.done);
    EXPECT_TRUE(out.event);
    EXPECT_TRUE(has(out.values, r.out)) << ::testing::PrintToString(out.values);
    EXPECT_EQ(sePlays(r.se), before + 1);
  }
}

TEST_F(SubPanelKokoroStates, ThePanelOnlyStateLocksEverythingUntilThePanelHasDecided) {
  enter(37, {7, 6, 3, 4});
  h.onGame([] { panel()->setButtonDisable(0, false); });
  ask(38);
  ASSERT_TRUE(waitState(38));
  h.frames(30);
  EXPECT_EQ(rno(), 1);
  EXPECT_EQ(locked({3, 7, 6, 4}), (std::vector<s32>{3, 7, 6, 4}));
  EXPECT_FALSE(h.onGameValue([] { return bool(panel()->getIcon(0)->mFlags & B::cIcon::FLAG_ENABLE_COLOR); }));
  // The panel decided, as it does once an emotion was chosen.
  h.onGame([] { panel()->setMode(B::MODE_DECIDED); });
  h.frame();
  EXPECT_EQ(rno(), 2);
  EXPECT_TRUE(locked({3, 7, 6, 4}).empty());
  EXPECT_TRUE(h.onGameValue([] { return bool(panel()->getIcon(0)->mFlags & B::cIcon::FLAG_ENABLE_COLOR); }));
}

// The input states by the tutorial flag: 39 locks the buttons the tutorial
// keeps away; 40 only sets its page. The page-clear panel goes on from the
// type it is given: 47 lays out its single sign (48) at once.
TEST_F(SubPanelKokoroStates, TheInputStatesSetTheirPagesAndOnlyTheFirstLocksUnderTheTutorial) {
  const struct {
    s32 state;
    bool tutorial;
    s32 pageIn, pageOut;
    bool locks;
  } rows[] = {
      {39, false, 41, 43, false},
      {39, true, 41, 43, true},
      {40, false, 48, 1, false},
      {40, true, 48, 1, false},
  };
  openScope();
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "state " << r.state << " tutorial " << r.tutorial);
    tutorial(r.tutorial);
    ask(r.state);
    Seen in = watch([] { return ctrl()->getPageClearGUI()->getPageType(); },
                    [&] { return waits(r.state) && ready(7) && ready(3); });
    ASSERT_TRUE(in.done);
    EXPECT_TRUE(has(in.values, r.pageIn)) << ::testing::PrintToString(in.values);
    h.frames(2);
    EXPECT_EQ(locked({3, 7}).size(), r.locks ? 2u : 0u);
    // To a state without a page of its own.
    ask(22);
    Seen out = watch([] { return ctrl()->getPageClearGUI()->getPageType(); },
                     [] { return waits(22); });
    ASSERT_TRUE(out.done);
    EXPECT_TRUE(has(out.values, r.pageOut)) << ::testing::PrintToString(out.values);
    EXPECT_TRUE(locked({3, 7}).empty());
  }
}

// Under the tutorial the touch button blinks until it is taken, the touch
// state is the one without the other buttons, and the touch pad blinks
// while it lasts; the touch button's own blink stops once it is taken.
TEST_F(SubPanelKokoroStates, TheTutorialLeadsFromTheTouchButtonToThePad) {
  const struct {
    bool tutorial;
    s32 touchState;
    bool touchBlinksAfter;
  } rows[] = {
      {false, 41, true},
      {true, 42, false},
  };
  openScope();
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "tutorial " << r.tutorial);
    tutorial(r.tutorial);
    enter(39, {15});
    h.frames(2);
    EXPECT_EQ(blinks(15), r.tutorial);
    ASSERT_TRUE(take(15, 2));
    EXPECT_FALSE(blinks(15));
    Seen in = watch([] { return ctrl()->mState; }, [&] { return waits(r.touchState); }, 1,
                    C::EVENT1_TOUCH_PAD_UP);
    ASSERT_TRUE(in.done);
    EXPECT_TRUE(in.event);
    EXPECT_EQ(h.onGameValue([] { return pad()->isEnable(); }), r.tutorial) << "the pad blinks";
    EXPECT_EQ(locked({3, 6, 7}).size(), r.tutorial ? 3u : 0u);
    // The touch button comes up by itself, its look settled; the script has
    // it blink.
    ASSERT_LT(h.runUntil([] { return ready(16) && button(16)->getState() == 2 && button(16)->mRno == 0; }, 90), 90u);
    h.onGame([] { button(16)->setBlink(true); });
    kxtest::tapBarButton(h, 16);
    ASSERT_TRUE(seeEvent(0, C::EVENT_KOKORO_DECIDE));
    EXPECT_EQ(rno(), 3) << "the state waits for the script";
    EXPECT_EQ(blinks(16), r.touchBlinksAfter);
    h.onGame([] { button(16)->setBlink(false); });
    ask(22);
    Seen out = watch([] { return ctrl()->mState; }, [] { return waits(22); }, 1, C::EVENT1_KOKORO_OUT);
    ASSERT_TRUE(out.done);
    EXPECT_TRUE(out.event);
    EXPECT_FALSE(h.onGameValue([] { return pad()->isEnable(); }));
    EXPECT_TRUE(locked({3, 6, 7}).empty());
  }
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
  // The write runs on the storage worker, in the machine's time, not the frames'.
  ASSERT_TRUE(h.waitUntil([] { return screen()->getState() == uSaveLoadGUI::STATE_IDLE; }, 600));
  EXPECT_EQ(h.onGameValue([] { return screen()->getResult(); }), uSaveLoadGUI::RESULT_SYSTEM_WRITTEN);
  const u32 waited = h.runUntil([] { return ctrl()->mLocalRno == 999; }, 200);
  EXPECT_GE(waited, 88u);
  EXPECT_LE(waited, 91u);
  EXPECT_LT(h.runUntil([] { return kxCast<aScrnCheck>(sAppArea::get()->getCurrentArea()) != nullptr; }, 300), 300u);
}

// A load on the screen: the story saved at its first page end and moved
// on to the second; the in-game load screen (the save screen's own switch
// to it) loads the save by touches, and the scenario screen starts again
// from it.
TEST_F(SubPanelMenuState, ALoadOnTheScreenStartsTheScenarioScreenAgainFromTheSave) {
  constexpr f32 kSlotX = 480, kSlot0Y = 195, kYes = 330;
  auto page = [&] { return h.onGameValue([] { return sScenario::get()->getScriptPlayer(1)->mPageNo; }); };
  const u32 saved = page();
  h.onGame([] {
    // The page end's auto-save holds the story in the game block.
    sAppSaveData* save = sAppSaveData::get();
    ASSERT_EQ(save->save(0, 1, 0), 0u);
    save->commitSystemBlock();
  });
  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitAtPageEnd(1));
  ASSERT_NE(page(), saved);
  ASSERT_TRUE(waitState(1));
  ASSERT_NO_FATAL_FAILURE(openMenu());
  h.onGame([] { screen()->setState(uSaveLoadGUI::STATE_TO_LOAD); });
  ASSERT_LT(h.runUntil([] { return screen()->getState() == uSaveLoadGUI::STATE_WAIT; }, 120), 120u);
  ASSERT_EQ(h.onGameValue([] { return screen()->getMode(); }), uSaveLoadGUI::MODE_LOAD);
  tapLayout(kSlotX, kSlot0Y);
  ASSERT_TRUE(answer(uSaveLoadGUI::MSG_LOAD, kYes));
  ASSERT_TRUE(answer(uSaveLoadGUI::MSG_LOAD_IN_GAME, kYes)) << "nothing was saved on this opening";

  ASSERT_LT(h.runUntil([] { return ctrl()->mState == 24 && ctrl()->mLocalRno == 2; }, 300), 300u);
  h.onGame([] {
    EXPECT_EQ(screen()->getResult(), uSaveLoadGUI::RESULT_LOADED);
    EXPECT_EQ(sAppSaveData::get()->mStartRequest, sAppSaveData::START_CONTINUE);
    const sAppArea* area = sAppArea::get();
    EXPECT_EQ(area->getNextArea(), &aScenario::DTI);
    EXPECT_EQ(area->getParam(), -1);
    EXPECT_EQ(area->getFadeOutTime(), 3.0f);
    EXPECT_EQ(area->getFadeInTime(), 8.0f);
  });
  // The old screen leaves, the new one restores the save and runs.
  ASSERT_LT(h.runUntil(
                [] {
                  const auto* area = kxCast<aScenario>(sAppArea::get()->getCurrentArea());
                  return !area || area->getStep() != aScenario::STEP_RUN;
                },
                120),
            120u);
  ASSERT_TRUE(h.runStory(600));
  EXPECT_EQ(page(), saved);
}

// In the opening of episode 6 the menu only asks to write the system file;
// once written (result 4) the story goes on.
TEST_F(SubPanelMenuState, TheSystemFileWrittenFromTheMenuGivesTheStoryBack) {
  constexpr f32 kYes = 330;
  const u64 pause = 1ull << sAppUnit::GROUP_PAUSE;
  h.onGame([] { sScenario::get()->mScenarioNo = 6; });
  kxtest::tapBarButton(h, 7);
  ASSERT_TRUE(waitState(24, 120));
  ASSERT_TRUE(answer(uSaveLoadGUI::MSG_SYSTEM, kYes));
  // The write runs on the storage worker, in the machine's time, not the frames'.
  ASSERT_TRUE(h.waitUntil([] { return screen()->getState() == uSaveLoadGUI::STATE_IDLE; }, 600));
  EXPECT_EQ(h.onGameValue([] { return screen()->getResult(); }), uSaveLoadGUI::RESULT_SYSTEM_WRITTEN);
  ASSERT_TRUE(waitState(1, 60));
  h.onGame([&] { EXPECT_NE(units()->getMoveMask() & pause, 0u) << "the story goes on"; });
}

TEST_F(SubPanelMenuState, AScreenEndedUnderTheMenuGivesTheStoryBack) {
  const u64 pause = 1ull << sAppUnit::GROUP_PAUSE;
  ASSERT_NO_FATAL_FAILURE(openMenu());
  h.onGame([] { screen()->kill(); });
  ASSERT_TRUE(waitState(1, 60));
  h.onGame([&] { EXPECT_NE(units()->getMoveMask() & pause, 0u) << "the story goes on"; });
}

}  // namespace
