// The page ends through the real road: scripts written by the script
// fixture typed by player 1, the page-end commands dispatched from the
// text, the input read by the message input from the pad and the touches,
// and the routines run at the page end each frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/court/uCourtFileGUI.h"
#include "game/court/uCourtFileGUIObject.h"
#include "game/court/uDemoGUI.h"
#include "game/court/uExamineDemoGUI.h"
#include "game/court/uMentalGaugeGUI.h"
#include "game/court/uObjectionGUI.h"
#include "game/court/uTestimonyDemoGUI.h"
#include "game/court/uTestimonyGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uMsgInput.h"
#include "game/script/uMsgWndGUI.h"
#include "game/special/uKokoroScope.h"
#include "game/special/uOracleDemo.h"
#include "tests/game/script/PageEndFixture.h"
#include "tests/support/KxSoundCalls.h"
#include "tools/builders/SdlBuilder.h"

namespace {

// Labels of the script below.
enum : u32 {
  // The values are positions: each must match the order of the s.label() calls in writeFiles(),
  // because setScript() is given these numbers and not names. The three statement labels have to
  // stay consecutive, since startTestimony() computes LABEL_T0 + i.
  LABEL_TWO_PAGES,
  LABEL_AUTO,
  LABEL_T0,
  LABEL_T1,
  LABEL_T2,
  LABEL_PRESS,
  LABEL_WRONG,
  LABEL_RIGHT,
  LABEL_DEMO,
  LABEL_INSIGHT,
  LABEL_COURT,
  LABEL_EXAMINE,
  LABEL_COMBO,
};

// Touch points of the double layout on this portrait view: the left sign's
// plate (x 20-220, y 220-380 once the layout follows the screen) and a point
// off it, which the right sign takes. The bar's buttons are decided by
// their pad buttons here (their taps go through the real main system in the
// court commands' road).
constexpr f64 kPrevX = 120, kPrevY = 300, kNextX = 240, kNextY = 440;

// Adds the script, the message window and the testimony set-up to the frame-by-frame fixture. The
// tests drive a page by setScript(), toPageEnd() and then input. They follow the page-end routine
// through player->mRoutineNo, whose numbers are steps of the command that ended the page, so the
// same number means different things in different tests.
class PageEndTest : public kxtest::PageEndFixture {
 public:
  // A demo plays a timeline that outlasts the test until it is detached.
  bool startLongTimeline(uDemoGUI* demo) {
    kxtest::SdlBuilder timeline;
    timeline.setFrameCount(100000);
    // The && chain stops at the first failure, so a null demo gives false without writing a file.
    // The name handed to loadScheduler() has backslashes and no extension, while the file itself
    // is written with slashes and .sdl.
    return demo && writeNative("scene/demo/long.sdl", timeline.build()) && demo->loadScheduler("scene\\demo\\long", false);
  }

 protected:
  // Writes the tables and script sce01, which setScript(0, 0, label, true) plays. In each label
  // the command right before page() is the one that ends the page, and its number is what the
  // tests later read from mPageClearType. The text after the last page() shows that typing went
  // on; "press", "wrong" and "right" have none, as they are only jump targets.
  void writeFiles() override {
    ASSERT_TRUE(ScriptFixture::writeScriptTable(native, 0, {"sce01"}));
    ASSERT_TRUE(ScriptFixture::writeNameTagTable(native, {0, 3}));
    ScriptFixture s("sce01");
    // Two full pages with read flags 5 and 6, so that a test can tell which page was marked as
    // read, then an "E" without a page end.
    s.label("two").readFlag(5).text("Ab").command(23).page().readFlag(6).text("Cd").command(23).page().text("E");
    s.label("auto").readFlag(7).text("Ab").command(24).page().text("Cd");
    for (const char* t : {"t0", "t1", "t2"}) s.label(t).text(t).command(23).page().text("x");
    s.label("press").text("P").command(23).page();
    s.label("wrong").text("W").command(23).page();
    s.label("right").text("R").command(23).page();
    s.label("demo").text("D").command(196).page().text("z");
    s.label("insight").text("I").command(183).page().text("z");
    s.label("court").text("C").command(104).page().text("z");
    s.label("examine").text("X").command(206).page().text("z");
    s.label("combo").text("K").command(212).page().text("z");
    ASSERT_TRUE(s.writeScript(native, "eng"));
  }
  void SetUp() override {
    PageEndFixture::SetUp();
    // An ASSERT that fails in the base SetUp() only returns from that function, so the failure has
    // to be checked again here before units is used.
    if (!render || HasFatalFailure()) return;
    window = units->getMsgWndGUI().get();
    ASSERT_NE(window, nullptr);
    window->open(true);
  }

  // Frames until the page number moves, at most `limit`; limit + 1 when it did not.
  u32 framesToClear(u32 limit, u32 raw) {
    // The input is held in every frame, not pressed once. The result counts from 1: a page cleared
    // by the first step gives 1, and with limit 70 a page that stays gives 71.
    const u32 page = player->mPageNo;
    for (u32 i = 1; i <= limit; ++i) {
      step(raw);
      if (player->mPageNo != page) return i;
    }
    return limit + 1;
  }
  u32 countSe(s32 kind, s32 no) const {
    u32 n = 0;
    // Counts over all calls recorded since the last clear(), so tests clear the record just before
    // the action they measure.
    for (const kxtest::SoundCall& c : kxtest::soundCalls(sound).calls())
      n += std::strcmp(c.op, "playSe") == 0 && c.args[0] == kind && c.args[1] == no;
    return n;
  }
  uBackLogGUI* backlog() const { return units->getBackLogGUI().get(); }

  // Three statements on the labels t0-t2, the first `enabled` of them on: a
  // press goes to "press", a wrong present to "wrong", item 0/7 is the
  // right one and goes to "right". The player stands at the page end of
  // `statement`, in the step that takes input.
  void startTestimony(u32 statement, u32 enabled = 3, u32 sceFlag = 0) {
    // Tests call this repeatedly on one scenario; without the clearing, the statements of earlier
    // rounds would stay in front of the new ones.
    scenario->clearStatement();
    for (u32 i = 0; i < 3; ++i) {
      sScenario::cStatement st;
      st.labelNo = s32(LABEL_T0 + i);
      st.pressLabelNo = LABEL_PRESS;
      // The key ties the statement to the answer added below under the same number: item kind 0,
      // id 7. Any other item goes to the label in param.
      st.key = LABEL_RIGHT;
      st.param = LABEL_WRONG;
      st.kind = 1;
      // With enabled = 2, statements 0 and 1 stay on and only statement 2 hangs on the flag, which
      // makes statement 1 the last enabled one.
      if (i >= enabled) st.condFlagNo = 100;  // a system flag that is off
      ASSERT_TRUE(scenario->addStatement(st));
    }
    scenario->addAnswer(LABEL_RIGHT, 0, 7);
    scenario->mStatementNo = s32(statement);
    nScriptScenario::setSceFlag(sScenario::SCE_FLAG_TESTIMONY | sceFlag);
    panel->mResType = 1;
    panel->mState = 1;
    ASSERT_TRUE(player->setScript(0, 0, LABEL_T0 + statement, true));
    // The testimony state shows the press and present buttons.
    ctrl->setState(2);
    // These asserts leave only this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_TRUE(toPageEnd());
    steps(8);
    // The controller's change to the testimony state runs over frames.
    for (u32 n = 0; n < 40 && (ctrl->isStateChanging() || ctrl->isBusy()); ++n) steps(1);
    ASSERT_EQ(ctrl->mState, 2);
    // Buttons that are still appearing would not take the pad press a test sends next, so both
    // must be ready before the helper returns.
    ASSERT_EQ(buttons->mButtonIOS[0].mProc, cSubPanelButtonIOS::PROC_READY);
    ASSERT_EQ(buttons->mButtonIOS[1].mProc, cSubPanelButtonIOS::PROC_READY);
    ASSERT_EQ(player->mRoutineNo, 1u);
  }
  // Frames until the player shows the label, at most `limit`.
  bool toLabel(u32 label, u32 limit = 60) {
    // The label is checked before a frame is run, so a player already on it gives true at once. A
    // test must therefore start from a different label than the one it waits for.
    for (u32 i = 0; i < limit && player->mLabelNo != label; ++i) step();
    return player->mLabelNo == label;
  }
  // Like toLabel(), this runs frames without input and can succeed without running one. It sees a
  // step only if the routine is still in it at the end of a frame.
  bool toStep(u32 routineNo, u32 limit = 40) {
    for (u32 i = 0; i < limit && player->mRoutineNo != routineNo; ++i) step();
    return player->mRoutineNo == routineNo;
  }

  uMsgWndGUI* window = nullptr;
};

TEST_F(PageEndTest, TheAdvanceTakesTheBitsOfTheSkipModeAndTheReadStateAndTheLateBitsAfter30Frames) {
  if (!render) GTEST_SKIP();
  // EARLY means at most 10 frames, LATE 26 to 70, and NEVER the 71 that framesToClear(70) returns
  // for a page that did not move.
  enum Expect { EARLY, LATE, NEVER };
  struct Case {
    const char* what;
    s32 skipMode;
    bool read;
    u32 held;  // pad bits held from the start of the label
    bool lock;
    Expect expect;
  } cases[] = {
      {"skip mode 1: a held skip waits for its long bit", 1, true, kPad1, false, LATE},
      {"skip mode 0, read page: the held skip advances", 0, true, kPad1, false, EARLY},
      {"skip mode 0, unread page: the held skip never does", 0, false, kPad1, false, NEVER},
      {"skip mode 2, unread page: the held skip advances", 2, false, kPad1, false, EARLY},
      {"skip mode 0, unread page: a held advance gives its long bit late", 0, false, kPad0, false, LATE},
      {"the controller's lock byte holds the page", 0, true, kPad1, true, NEVER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing the page marks flag 5 as read, so a case that advanced would make the page count as
    // read in the next one.
    flags->mReadFlag.off(5);
    if (c.read) flags->mReadFlag.on(5);
    nScriptScenario::setSkipMode(c.skipMode);
    ctrl->mLock = c.lock;
    ASSERT_TRUE(player->setScript(0, 0, LABEL_TWO_PAGES, true));
    // The button is already down while the text types. At the page end there is thus no fresh
    // press, only a held button, which is what separates the early bits from the late ones.
    ASSERT_TRUE(toPageEnd(60, c.held));
    EXPECT_EQ(player->mPageClearType, 23u);
    const u32 n = framesToClear(70, c.held);
    if (c.expect == EARLY) {
      EXPECT_LE(n, 10u);
    }
    if (c.expect == LATE) {
      EXPECT_GT(n, 25u);
      EXPECT_LE(n, 70u);
    }
    if (c.expect == NEVER) {
      EXPECT_EQ(n, 71u);
    }
    ctrl->mLock = 0;
    // Frames without input end the hold, so that the next case starts with a new press.
    steps(2);  // the pad let go
  }
  nScriptScenario::setSkipMode(0);
}

TEST_F(PageEndTest, AnAdvancedPageIsLoggedMarkedReadAndClearedWithItsSound) {
  if (!render) GTEST_SKIP();
  ASSERT_TRUE(player->setScript(0, 0, LABEL_TWO_PAGES, true));
  ASSERT_TRUE(toPageEnd());
  steps(8);  // the routine waits before it takes input
  kxtest::soundCalls(sound).clear();
  EXPECT_LE(framesToClear(3, kPad0), 3u);
  EXPECT_EQ(countSe(0, 5), 1u);
  EXPECT_TRUE(flags->mReadFlag.is(5));
  EXPECT_EQ(player->mPageNo, 1u);
  EXPECT_EQ(player->mPageClearType, 0u);
  EXPECT_EQ(player->mDrawCharNum, 0u);
  // Both flags must be gone after the clear, or the next page would start out accepting input or
  // being skipped.
  EXPECT_FALSE(player->loadFlag() & (uScriptPlayer::FLAG_OPERABLE | uScriptPlayer::FLAG_SKIP));
  ASSERT_EQ(backlog()->mLogNum, 1u);
  EXPECT_EQ(backlog()->mBackLogInfo[0].labelNo, u32(LABEL_TWO_PAGES));
  EXPECT_EQ(backlog()->mBackLogInfo[0].pageNo, 0u);
  // The next page types, and its own read flag is marked at its end.
  steps(2);
  ASSERT_TRUE(toPageEnd());
  EXPECT_EQ(player->mReadFlgPageNo, 6u);
  steps(8);
  EXPECT_LE(framesToClear(3, kPad0), 3u);
  EXPECT_TRUE(flags->mReadFlag.is(6));
  EXPECT_EQ(backlog()->mLogNum, 2u);
}

// Covers what allows an auto-save, that it happens once per page, and that a new page allows it
// again. The snapshot's validity serves as the sign of a save, so it is cleared before every
// stretch that is checked.
TEST_F(PageEndTest, APageIsAutoSavedOnceAndNotInATestimonyOrWithTheSaveFlagsSet) {
  if (!render) GTEST_SKIP();
  struct Case {
    const char* what;
    u32 sceFlag;
    u32 sysFlag;  // 0: none
    bool saves;
  } cases[] = {
      {"a plain page", 0, 0, true},
      {"in a testimony", sScenario::SCE_FLAG_TESTIMONY, 0, false},
      {"system flag 39", 0, 39, false},
      {"system flag 37", 0, 37, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each auto-save takes the save data's snapshot: cleared, it shows the next one.
    mpSave->clearSnapshot();
    nScriptScenario::setSceFlag(c.sceFlag);
    // The flag is set before the script starts, so it is already in force at the page end. It is
    // turned off again below so that the later cases and the final check are not blocked by it.
    if (c.sysFlag) flags->onFlag(0, c.sysFlag);
    ASSERT_TRUE(player->setScript(0, 0, LABEL_TWO_PAGES, true));
    ASSERT_TRUE(toPageEnd());
    steps(8);
    EXPECT_EQ(mpSave->isSnapshotValid(), c.saves);
    mpSave->clearSnapshot();
    steps(32);  // the player stays on the page: no second save
    EXPECT_FALSE(mpSave->isSnapshotValid());
    if (c.sysFlag) flags->offFlag(0, c.sysFlag);
    nScriptScenario::setSceFlag(0);
  }
  // The next page saves again.
  ASSERT_TRUE(player->setScript(0, 0, LABEL_TWO_PAGES, true));
  ASSERT_TRUE(toPageEnd());
  steps(8);
  // Drops the first page's save, so the valid snapshot at the end can only come from the second
  // page.
  mpSave->clearSnapshot();
  ASSERT_LE(framesToClear(3, kPad0), 3u);
  steps(2);
  ASSERT_TRUE(toPageEnd());
  steps(10);
  EXPECT_TRUE(mpSave->isSnapshotValid());
}

TEST_F(PageEndTest, TheAutomaticPageEndLogsAndClearsAtOnceWithoutSound) {
  if (!render) GTEST_SKIP();
  ASSERT_TRUE(player->setScript(0, 0, LABEL_AUTO, true));
  ASSERT_TRUE(toPageEnd());
  EXPECT_EQ(player->mPageClearType, 24u);
  kxtest::soundCalls(sound).clear();
  // No pad bits are fed, so the page can only have ended by itself.
  EXPECT_LE(framesToClear(3, 0), 3u);
  // Neither the sound of an advanced page (0, 5) nor that of a testimony step (0, 1) may play.
  EXPECT_EQ(countSe(0, 5) + countSe(0, 1), 0u);
  EXPECT_EQ(backlog()->mLogNum, 1u);
  EXPECT_TRUE(flags->mReadFlag.is(7));
  steps(6);
  EXPECT_EQ(player->mDrawCharNum, 2u);  // "Cd"
}

TEST_F(PageEndTest, WithoutTheControllerOrItsPanelButtonsThePageStays) {
  if (!render) GTEST_SKIP();
  struct Case {
    const char* what;
    // The order matters: the button bar can be attached again after its case, but the deleted
    // controller is not brought back, so that case comes last.
    bool noButtons;
  } cases[] = {{"no panel-button GUI", true}, {"no sub-panel controller", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(player->setScript(0, 0, LABEL_AUTO, true));
    if (c.noButtons)
      ctrl->mpButtonGUI.setUnit(nullptr);
    else
      units->deleteSubPanelCtrlGUI();
    ASSERT_TRUE(toPageEnd());
    // 11 is the limit plus one: the page did not move in 10 frames, although this label needs no
    // input and the advance button was held too.
    EXPECT_EQ(framesToClear(10, kPad0), 11u);
    EXPECT_EQ(player->mRoutineNo, 0u);
    if (c.noButtons) ctrl->mpButtonGUI.setUnit(buttons);
  }
}

TEST_F(PageEndTest, TheTestimonyStepsBetweenStatementsAndEndsOnTheLastEnabledOne) {
  if (!render) GTEST_SKIP();
  ASSERT_NO_FATAL_FAILURE(startTestimony(0));
  // Previous on the first statement does nothing.
  const u32 page = player->mPageNo;
  // Each tap already runs two frames, one for the touch down and one for the release, which is why
  // the short limits after a tap are enough.
  tap(kPrevX, kPrevY);
  steps(2);
  EXPECT_EQ(player->mLabelNo, u32(LABEL_T0));
  EXPECT_EQ(player->mPageNo, page);
  EXPECT_EQ(scenario->mStatementNo, 0);
  // Next: statement 1 and its label, with the step sound.
  kxtest::soundCalls(sound).clear();
  tap(kNextX, kNextY);
  ASSERT_TRUE(toLabel(LABEL_T1, 3));
  EXPECT_EQ(scenario->mStatementNo, 1);
  EXPECT_EQ(countSe(0, 1), 1u);
  // Previous goes back.
  ASSERT_TRUE(toPageEnd());
  steps(8);
  tap(kPrevX, kPrevY);
  ASSERT_TRUE(toLabel(LABEL_T0, 3));
  EXPECT_EQ(scenario->mStatementNo, 0);
  // Next onto the last enabled statement ends the testimony: its label,
  // the flag cleared and the first statement current.
  ASSERT_TRUE(toPageEnd());
  steps(8);
  tap(kNextX, kNextY);
  ASSERT_TRUE(toLabel(LABEL_T1, 3));
  ASSERT_TRUE(toPageEnd());
  steps(8);
  // Turned on by hand so that the check at the end proves that ending the testimony removes it.
  window->setTestimonyMark(true);
  tap(kNextX, kNextY);
  // All three statements are enabled, so statement 2 is the last one. Reaching it shows its text
  // but drops the testimony flag and sets the current statement to 0, so label and statement
  // number no longer agree.
  ASSERT_TRUE(toLabel(LABEL_T2, 10));
  EXPECT_FALSE(nScriptScenario::getSceFlag() & sScenario::SCE_FLAG_TESTIMONY);
  EXPECT_EQ(scenario->mStatementNo, 0);
  EXPECT_EQ(ctrl->mState, 1);
  EXPECT_FALSE(window->isTestimonyMark());
}

TEST_F(PageEndTest, NextFromTheLastEnabledStatementMakesStatement0Current) {
  if (!render) GTEST_SKIP();
  // Starts on statement 1 with statement 2 switched off. Moving onto the last enabled statement
  // ends a testimony, but moving on from it wraps to statement 0 and keeps the testimony flag set.
  ASSERT_NO_FATAL_FAILURE(startTestimony(1, 2));
  tap(kNextX, kNextY);
  ASSERT_TRUE(toLabel(LABEL_T0, 3));
  EXPECT_EQ(scenario->mStatementNo, 0);
  EXPECT_TRUE(nScriptScenario::getSceFlag() & sScenario::SCE_FLAG_TESTIMONY);
}

TEST_F(PageEndTest, PresentsJumpByTheItemAndWrongOnesCountUpTo2) {
  if (!render) GTEST_SKIP();
  struct Case {
    const char* what;
    s32 itemId;
    bool kokoro;
    u32 times;
    u32 label;
    s32 missCount;
    u8 missHint;
  } cases[] = {
      {"three wrong presents", 3, false, 3, LABEL_WRONG, 2, 1},
      {"the right item", 7, false, 1, LABEL_RIGHT, 0, 0},
      {"a wrong one in an emotion-scope testimony", 3, true, 1, LABEL_WRONG, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The count carries over from one present to the next, which the first case relies on, so it
    // is reset per case and not per round.
    scenario->mMissCount = 0;
    scenario->mIsMissHint = 0;
    if (c.kokoro) {
      units->createKokoroScope();
      // The scope lets the player operate: the present button takes input.
      static_cast<uKokoroScope*>(units->getSlot(sAppUnit::SLOT_KokoroScope))->setRoutine(uKokoroScope::SLOT_INPUT_WAIT);
    }
    for (u32 n = 0; n < c.times; ++n) {
      // A present clears the testimony flag and jumps away from the statement, so every round has
      // to build the testimony anew.
      ASSERT_NO_FATAL_FAILURE(startTestimony(0, 3, c.kokoro ? u32(sScenario::SCE_FLAG_KOKORO) : 0u));
      kxtest::soundCalls(sound).clear();
      pressPad(kPadPresent);
      // In step 9 the court record is open and the routine waits for the controller's event.
      ASSERT_TRUE(toStep(9));
      EXPECT_EQ(countSe(0, 7), 1u);
      EXPECT_EQ(ctrl->mState, 3);  // the court record for presenting
      uCourtFileGUI* file = units->getCourtFileGUI().get();
      ASSERT_NE(file, nullptr);
      // The choice is written straight into the record and then reported by the event. The item
      // must be set first, because the routine reads it once it sees the event.
      file->mSelectKind = 0;
      file->mSelectId = c.itemId;
      ctrl->mEventFlag[0] = uSubPanelCtrlGUI::EVENT_PRESENT;
      ASSERT_TRUE(toLabel(c.label));
      EXPECT_EQ(units->getObjectionGUI()->mKind, 0);
      EXPECT_EQ(countSe(32, 0), 1u);
      EXPECT_FALSE(nScriptScenario::getSceFlag() & sScenario::SCE_FLAG_TESTIMONY);
    }
    EXPECT_EQ(scenario->mMissCount, c.missCount);
    EXPECT_EQ(scenario->mIsMissHint, c.missHint);
    if (c.kokoro) units->deleteKokoroScope();
  }
}

TEST_F(PageEndTest, ACancelledPresentGoesBackToTheStatement) {
  if (!render) GTEST_SKIP();
  ASSERT_NO_FATAL_FAILURE(startTestimony(0));
  pressPad(kPadPresent);
  ASSERT_TRUE(toStep(9));
  // The gauge shows a damage of 20 while the player is choosing; cancelling has to take it back to
  // 0.
  EXPECT_EQ(units->getMentalGaugeGUI()->mDamage, 20u);
  ctrl->mEventFlag[0] = uSubPanelCtrlGUI::EVENT_CANCEL;
  step();
  // Back in the step that takes input, on the same label: the statement is not typed again.
  EXPECT_EQ(player->mRoutineNo, 1u);
  EXPECT_EQ(units->getMentalGaugeGUI()->mDamage, 0u);
  EXPECT_EQ(player->mLabelNo, u32(LABEL_T0));
}

TEST_F(PageEndTest, APressShoutsAndJumpsToThePressLabelWithTheNextStatementCurrent) {
  if (!render) GTEST_SKIP();
  ASSERT_NO_FATAL_FAILURE(startTestimony(0));
  kxtest::soundCalls(sound).clear();
  pressPad(kPadPress);
  ASSERT_TRUE(toLabel(LABEL_PRESS));
  // The statement number moves from 0 to 1 although the text goes to the press label, so the
  // testimony can later resume after the pressed statement.
  EXPECT_EQ(scenario->mStatementNo, 1);
  EXPECT_EQ(units->getObjectionGUI()->mKind, 2);
  EXPECT_EQ(countSe(32, 1), 1u);
  EXPECT_EQ(backlog()->mLogNum, 2u) << "the shout's record and the page's";
  EXPECT_EQ(ctrl->mState, 1);
}

TEST_F(PageEndTest, AConsultSetsItsFlagAndJumpsToItsLabel) {
  if (!render) GTEST_SKIP();
  // The label, flag type and flag number together describe the consult; the test expects flag (1,
  // 3) to be set and the text to go to this label.
  scenario->mConsultLabelNo = LABEL_RIGHT;
  scenario->mConsultFlagType = 1;
  scenario->mConsultFlagNo = 3;
  ASSERT_NO_FATAL_FAILURE(startTestimony(0, 3, sScenario::SCE_FLAG_EXAMINE_CONTINUE));
  // Slot 1 takes the consult kind and appears, as a restored consult hint
  // leaves it.
  buttons->setButtonKind(18);
  buttons->getButton(18)->mProc = cSubPanelButton::PROC_APPEAR;
  // The pad button is decided only once the button is ready, so its appearing animation has to run
  // out first.
  for (u32 n = 0; n < 40 && buttons->getButton(18)->mProc != cSubPanelButton::PROC_READY; ++n) step();
  ASSERT_EQ(buttons->getButton(18)->mProc, cSubPanelButton::PROC_READY);
  kxtest::soundCalls(sound).clear();
  pressPad(kPadConsult);
  ASSERT_TRUE(toLabel(LABEL_RIGHT));
  EXPECT_EQ(countSe(0, 1), 1u);
  EXPECT_TRUE(flags->isFlag(1, 3));
  EXPECT_EQ(scenario->mIsConsulted, 1);
  EXPECT_FALSE(nScriptScenario::getSceFlag() & sScenario::SCE_FLAG_EXAMINE_CONTINUE);
  EXPECT_TRUE(units->getTestimonyGUI()->mConsultAnime);
}

TEST_F(PageEndTest, AnEmotionScopeTestimonyTurnsTheScopesPagesAndResetsItAtTheEnd) {
  if (!render) GTEST_SKIP();
  units->createKokoroScope();
  ASSERT_NO_FATAL_FAILURE(startTestimony(0, 3, sScenario::SCE_FLAG_KOKORO));
  uKokoroScope* scope = static_cast<uKokoroScope*>(units->getSlot(sAppUnit::SLOT_KokoroScope));
  ASSERT_NE(scope, nullptr);
  // The scope needs a page 1 to turn to, and it must be shown, so that the check for mShown after
  // the testimony means something.
  scope->setScope(1);
  scope->setTestimony(0);
  scope->mShown = true;
  tap(kNextX, kNextY);
  // Step 14 is the wait for the page turn: the scope's page is already 1 while the text is still
  // on the old statement, and the label changes only when the turn is over.
  ASSERT_TRUE(toStep(14, 3));
  steps(1);
  EXPECT_EQ(scope->mPageMgr.getCurrent(), 1u);
  EXPECT_TRUE(scope->isPageTurning());
  ASSERT_TRUE(toLabel(LABEL_T1, 40));
  EXPECT_EQ(scenario->mStatementNo, 1);
  ASSERT_TRUE(toPageEnd());
  steps(8);
  tap(kNextX, kNextY);
  ASSERT_TRUE(toLabel(LABEL_T2, 20));
  EXPECT_FALSE(scope->mShown) << "closed at once";
  EXPECT_FALSE(nScriptScenario::getSceFlag() & sScenario::SCE_FLAG_TESTIMONY);
  EXPECT_EQ(scenario->mStatementNo, 0);
  units->deleteKokoroScope();
}

TEST_F(PageEndTest, TheDemoPageEndWaitsForItsDemoThenForTheAdvance) {
  if (!render) GTEST_SKIP();
  enum Demo { NONE, TESTIMONY, ORACLE };
  for (Demo d : {NONE, TESTIMONY, ORACLE}) {
    SCOPED_TRACE(d);
    if (d == TESTIMONY) {
      units->createTestimonyDemoGUI();
      ASSERT_TRUE(startLongTimeline(units->getTestimonyDemoGUI().get()));
    }
    if (d == ORACLE) {
      units->createOracleDemo();
      ASSERT_TRUE(startLongTimeline(units->getOracleDemo().get()));
    }
    // A round that advanced its page may leave the controller elsewhere, so each round begins in
    // the reading state.
    ctrl->setState(1);
    ASSERT_TRUE(player->setScript(0, 0, LABEL_DEMO, true));
    ASSERT_TRUE(toPageEnd());
    EXPECT_EQ(player->mPageClearType, 196u);
    steps(6);
    // A press while the demo runs must have no effect: the routine stays in step 0 and the press
    // is not kept for later.
    step(kPad0);
    steps(3);
    EXPECT_EQ(player->mRoutineNo, 0u);  // the demo still runs, or there is none
    // Without a demo this page end has nothing that could finish, so the round stops here with the
    // page still standing.
    if (d == NONE) continue;
    const u32 logs = backlog()->mLogNum;
    // Detaching the timeline is how the test ends a demo, as the timeline itself is far too long
    // to run out.
    if (d == TESTIMONY) units->getTestimonyDemoGUI()->setScheduler(nullptr);
    if (d == ORACLE) units->getOracleDemo()->setScheduler(nullptr);
    ASSERT_TRUE(toStep(1, 3));
    EXPECT_LE(framesToClear(3, kPad0), 3u);
    EXPECT_FALSE(units->isExistTestimonyDemoGUI());
    EXPECT_FALSE(units->isExistOracleDemo());
    ASSERT_EQ(backlog()->mLogNum, logs + 1);
    // The index is the log's size before the advance, so this reads the record just added,
    // whatever earlier rounds logged.
    EXPECT_EQ(backlog()->mBackLogInfo[logs].nameTag, 10);
  }
}

TEST_F(PageEndTest, TheInsightChoiceReadsItsSlotThroughTheCheckedNumber) {
  if (!render) GTEST_SKIP();
  struct Case {
    // Slot 0 holds the label from the insight history and slot 1 the one from mWord[2]. The
    // numbers 7 and -1 are outside the choices and fall back to slot 0, hence LABEL_RIGHT.
    s32 choiceNo;
    u32 label;
  } cases[] = {{0, LABEL_RIGHT}, {1, LABEL_WRONG}, {7, LABEL_RIGHT}, {-1, LABEL_RIGHT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choiceNo);
    scenario->clearInsightHistory();
    scenario->addInsightHistory(LABEL_RIGHT);
    scenario->mInsightInfo.mWord[2] = LABEL_WRONG;
    ASSERT_TRUE(player->setScript(0, 0, LABEL_INSIGHT, true));
    ASSERT_TRUE(toPageEnd());
    ASSERT_TRUE(toStep(2));
    EXPECT_EQ(ctrl->mState, 27);
    EXPECT_EQ(scenario->mChoice[0].labelNo, s32(LABEL_RIGHT));
    EXPECT_EQ(scenario->mChoice[1].labelNo, s32(LABEL_WRONG));
    EXPECT_TRUE(nScriptScenario::getSceFlag() & sScenario::SCE_FLAG_DECISION);
    // Set before the answer event, because the routine takes the number when it handles that
    // event.
    scenario->mChoiceNo = c.choiceNo;
    ctrl->mEventFlag[0] = uSubPanelCtrlGUI::EVENT_ANSWER;
    ASSERT_TRUE(toLabel(c.label));
    EXPECT_FALSE(nScriptScenario::getSceFlag() & sScenario::SCE_FLAG_DECISION);
  }
}

TEST_F(PageEndTest, TheCourtRecordPageEndOpensThePageOfItsKindOnATapThenClosesIt) {
  if (!render) GTEST_SKIP();
  uCourtFileGUI* file = units->getCourtFileGUI().get();
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(player->setScript(0, 0, LABEL_COURT, true));
  ASSERT_TRUE(toPageEnd());
  EXPECT_EQ(player->mPageClearType, 104u);
  // Bit 19 is set by hand so that the check after the page has cleared can show that this page end
  // turns it off.
  player->storeFlag(player->loadFlag() | (1u << 19));
  // The record's page animation holds the page end: its memo object waits
  // for a layout this test has not.
  ASSERT_NE(file->getObject(), nullptr);
  // Request 0 keeps the record's object busy and so holds the routine in step 1; request 1 below
  // lets it go on to step 2.
  file->getObject()->request(0);
  steps(4);
  EXPECT_EQ(player->mRoutineNo, 1u);
  file->getObject()->request(1);
  ASSERT_TRUE(toStep(2, 3));
  kxtest::soundCalls(sound).clear();
  step(kPad0);
  step();
  EXPECT_EQ(countSe(0, 1), 1u);
  EXPECT_FALSE(file->isClosed());
  EXPECT_EQ(file->getList(), 1);
  // No input is fed here: the one press above opened the record, and closing it and clearing the
  // page follow by themselves.
  EXPECT_LE(framesToClear(12, 0), 12u);
  EXPECT_TRUE(file->isClosed());
  EXPECT_EQ(ctrl->mState, 1);
  EXPECT_FALSE(player->loadFlag() & (1u << 19));
  ASSERT_EQ(backlog()->mLogNum, 1u);
  EXPECT_EQ(backlog()->mBackLogInfo[0].nameTag, 10);
}

TEST_F(PageEndTest, TheExaminePageEndDeletesItsDemoWhenItEndsThenTakesTheAdvance) {
  if (!render) GTEST_SKIP();
  units->createExamineDemoGUI();
  ASSERT_TRUE(startLongTimeline(units->getExamineDemoGUI().get()));
  ctrl->setState(1);
  ASSERT_TRUE(player->setScript(0, 0, LABEL_EXAMINE, true));
  ASSERT_TRUE(toPageEnd());
  EXPECT_EQ(player->mPageClearType, 206u);
  steps(5);
  // Still in step 0 after five frames, so the running demo holds the page.
  EXPECT_EQ(player->mRoutineNo, 0u);
  units->getExamineDemoGUI()->setScheduler(nullptr);
  ASSERT_TRUE(toStep(1, 3));
  EXPECT_FALSE(units->isExistSlot(sAppUnit::SLOT_ExamineDemoGUI));
  EXPECT_LE(framesToClear(3, kPad0), 3u);
  EXPECT_EQ(backlog()->mLogNum, 1u);
}

TEST_F(PageEndTest, TheComboPageEndWaitsForTheComboThenShoutsAndLetsTheTextGoOn) {
  if (!render) GTEST_SKIP();
  ASSERT_TRUE(player->setScript(0, 0, LABEL_COMBO, true));
  ASSERT_TRUE(toPageEnd());
  EXPECT_EQ(player->mPageClearType, 212u);
  ASSERT_TRUE(toStep(1, 3));
  // The state is only requested at this point, so mStateNext is checked and not mState.
  EXPECT_EQ(ctrl->mStateNext, 23);
  EXPECT_TRUE(scenario->mSceFlag2 & 0x1);
  steps(5);
  EXPECT_EQ(player->mRoutineNo, 1u);
  kxtest::soundCalls(sound).clear();
  // Stands for the finished combo: until this event arrives, the routine stays in step 1, as the
  // five frames above show.
  ctrl->mEventFlag[0] = uSubPanelCtrlGUI::EVENT_COMBO;
  ASSERT_TRUE(toStep(2, 3));
  EXPECT_EQ(units->getObjectionGUI()->mKind, 0);
  EXPECT_EQ(units->getObjectionGUI()->mSpeaker, 10);
  EXPECT_EQ(countSe(33, 0), 1u);
  EXPECT_EQ(scenario->mFrameKeep, 1);
  // The page number moves on with the shout, before any character of the next page is drawn.
  EXPECT_EQ(player->mPageNo, 1u);
  // After the shout, and the bar's buttons back in the reading state, the
  // text goes on.
  for (u32 i = 0; i < 60 && player->mDrawCharNum == 0; ++i) step();
  EXPECT_EQ(player->mDrawCharNum, 1u);  // "z"
  EXPECT_FALSE(scenario->mSceFlag2 & 0x1);
  EXPECT_EQ(backlog()->mLogNum, 2u) << "the shout's record and the page's";
}

}  // namespace
