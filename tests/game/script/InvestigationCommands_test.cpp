// The investigation mode commands from a script: the table of the set-up
// commands, the routines of the point-out, the examination, the evidence
// check and the waits answered frame by frame as the panels would, and an
// examination run from a script: a point chosen twice, the camera moved and
// walked back on leaving.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "game/court/uObjectionGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/investigation/uInvestigationGUI.h"
#include "tests/game/investigation/FingerprintPrints.h"
#include "tests/game/script/CourtScriptFixture.h"
#include "tools/builders/AppParamTables.h"

namespace {

using kxtest::CourtScriptFixture;
using Case = CourtScriptFixture::Case;
constexpr s32 GOES_ON = CourtScriptFixture::GOES_ON;

sScenario* sce() { return sScenario::get(); }
sAppUnit* hub() { return sAppUnit::get(); }
uSubPanelCtrlGUI* panel() { return hub()->getSubPanelCtrlGUI().get(); }
uInvestigationGUI* inv() { return panel()->getInvestigationGUI(); }
void openCursors() {
  inv()->mpCursor->open();
  inv()->mpEvidenceCursor->open();
}
const uInvestigationGUI::cHit& point(s32 i) { return inv()->mHit[i]; }

class InvestigationCommandsTest : public CourtScriptFixture {
 protected:
  void SetUp() override {
    CourtScriptFixture::SetUp();
    if (!render || HasFatalFailure()) return;
    gui = new uInvestigationGUI;
    ASSERT_TRUE(units->addUnit(sAppUnit::LINE_GUI, gui, sAppUnit::MASK_GUI));
    panel()->setInvestigationGUI(gui);
  }
  void releaseOwn() override {
    if (panel()) panel()->setInvestigationGUI(nullptr);
  }
  // A fresh story, an idle panel and a fresh investigation GUI state.
  void fresh() {
    resetStory();
    panel()->setState(0);
    panel()->mStateProc = 0;
    panel()->mEventFlag[0] = panel()->mEventFlag[1] = 0;
    mAnswer[0] = mAnswer[1] = 0;
    gui->startExamine(0, 0);
    gui->mMode = 0;
    gui->mStarted = 0;
    gui->mShout = 0;
    gui->mIsDecided = 0;
    gui->mHitIndex = -1;
    gui->clearCameraList();
    gui->clearCheckFlag();
    gui->mpEvidenceGUI->mBusy = false;
  }
  // The panel's answer once after a frame, its state change completed.
  void settle() {
    uSubPanelCtrlGUI* c = panel();
    if (c->mStateProc == 2) {
      c->mStatePrev = c->mState;
      c->mState = c->mStateNext;
    }
    c->mStateProc = 0;
  }
  void answer(u32 word, u32 bit) {
    settle();
    mAnswer[word] |= bit;
  }
  void step() override {
    CourtScriptFixture::step();
    if (!(mAnswer[0] | mAnswer[1]) || !panel()) return;
    panel()->mEventFlag[0] |= mAnswer[0];
    panel()->mEventFlag[1] |= mAnswer[1];
    mAnswer[0] = mAnswer[1] = 0;
  }
  // Runs a label until its command waits; the frames it took.
  u32 startLabel(u32 label, u32 id) {
    scenario->mReg[3] = 0;
    EXPECT_TRUE(player->setScript(0, 0, label, false));
    u32 i = 0;
    for (; i < 20 && !isWaiting(id); ++i) {
      step();
      settle();
    }
    return i;
  }

  enum : u32 { POINT_OUT, EXAMINE, EVIDENCE, RESUME, SUSPEND, HIDE_BUTTONS, POINT_NEXT_FRAME, EXAMINATION };
  void moreLabels(ScriptFixture& s) override {
    s.label("point out").text("A").command(307).command(20, {3, 99}).text("B");
    s.label("examine").text("A").command(324).command(20, {3, 99}).text("B");
    s.label("evidence").text("A").command(579).command(20, {3, 99}).text("B");
    s.label("resume").text("A").command(493).command(20, {3, 99}).text("B");
    s.label("suspend").text("A").command(622).command(20, {3, 99}).text("B");
    s.label("hide buttons").text("A").command(624).command(20, {3, 99}).text("B");
    s.label("point next frame").text("A").command(314, {0, 4, 3}).command(20, {3, 99}).text("B");
    // An examination: two points, one with a flag, two camera cuts; the
    // menu's first label is where leaving goes.
    s.label("examination").text("A").command(311, {2}).command(313, {0, 5, 3, 4, 2, 40});
    s.command(326, {0, 6, 2, 41}).command(355).command(312, {0, 10}).command(312, {0, 11}).command(321, {0, 10});
    s.command(324).command(20, {3, 99}).text("B");
  }

  std::vector<Case> makeCases() override {
    return {
        {"point-out", 306, {3, 1, 2},
         [] {
           inv()->mMode = 1;
           sAppFlag::get()->onFlag(0, 49);
         },
         GOES_ON,
         [] {
           EXPECT_EQ(inv()->mMode, 2);
           EXPECT_EQ(inv()->mModePrev, 1);
           EXPECT_EQ(inv()->mShout, 1);
           EXPECT_EQ(inv()->mPointOutNo, -4);
           EXPECT_EQ(inv()->mCaptionNo, 2);
           EXPECT_FALSE(sAppFlag::isSystemFlag(49));
         }},
        {"cursor closed", 308, {}, [] { openCursors(); }, GOES_ON,
         [] {
           EXPECT_FALSE(inv()->isCursorShown());
           EXPECT_TRUE(inv()->isEvidenceCursorShown());
         }},
        {"cut and cursor closed", 309, {}, [] { inv()->mpCursor->open(); }, GOES_ON,
         [] { EXPECT_FALSE(inv()->isCursorShown()); }},
        {"both cursors closed", 492, {}, [] { openCursors(); }, GOES_ON,
         [] { EXPECT_FALSE(inv()->isCursorShown() || inv()->isEvidenceCursorShown()); }},
        {"evidence examination left", 310, {}, [] { inv()->startEvidenceCheck(2); }, GOES_ON,
         [] {
           EXPECT_EQ(inv()->mEvidenceNo, -1);
           EXPECT_TRUE(inv()->isEvidenceGUIClosed());
         }},
        {"examination started", 311, {7},
         [] {
           inv()->setExaminePoint(3, 1, 2, 0, 0);
           inv()->setContinue(true, 4);
         },
         GOES_ON,
         [] {
           EXPECT_EQ(inv()->mMode, 1);
           EXPECT_EQ(inv()->mStarted, 1);
           EXPECT_EQ(inv()->mMissNo, 7);
           EXPECT_EQ(point(3).mNo, 0xFF) << "points emptied";
           EXPECT_EQ(inv()->mContinue, 0);
           EXPECT_EQ(inv()->getCameraHistoryIndex(), -1);
         }},
        {"camera cut appended", 312, {0, 4}, nullptr, GOES_ON,
         [] {
           ASSERT_EQ(inv()->mViewNum, 1u);
           EXPECT_EQ(inv()->mView[0], 4);
         }},
        {"a point", 313, {0, 5, 2, 300, 1, 20}, nullptr, GOES_ON,
         [] {
           EXPECT_EQ(point(5).mNo, 2);
           EXPECT_EQ(point(5).mNoChecked, 44) << "labels are kept as bytes";
           EXPECT_EQ(point(5).mFlagType, 1);
           EXPECT_EQ(point(5).mFlagNo, 20);
         }},
        // Points off the 64 change nothing (and write past nothing).
        {"a point past the last", 313, {0, 64, 2, 3, 1, 20}, nullptr, GOES_ON,
         [] {
           for (const auto& p : inv()->mHit) EXPECT_EQ(p.mNo, 0xFF);
         }},
        {"a negative point", 313, {0, -1, 2, 3, 1, 20}, nullptr, GOES_ON,
         [] {
           for (const auto& p : inv()->mHit) EXPECT_EQ(p.mNo, 0xFF);
         }},
        {"a marked point", 326, {0, 6, 2, 41}, nullptr, GOES_ON,
         [] {
           EXPECT_EQ(point(6).mNo, 0);
           EXPECT_EQ(point(6).mFlagNo, 41);
           EXPECT_EQ(point(6).mState, 1) << "shown with its flag's look";
         }},
        {"a marked point past the last", 326, {0, 64, 2, 41}, nullptr, GOES_ON,
         [] {
           for (const auto& p : inv()->mHit) EXPECT_EQ(p.mState, -1);
         }},
        // Without a layout camera the view commands change nothing; the
        // views themselves are tested on the investigation's own road.
        {"camera moved without a layout camera", 315, {0, 2, 5, 7}, [] { inv()->addView(2); }, GOES_ON,
         [] {
           EXPECT_FALSE(inv()->isCameraMoveRoutine());
           EXPECT_EQ(inv()->getCameraHistoryIndex(), -1);
         }},
        {"camera back without an approach", 317, {}, [] { inv()->mMode = 1; }, GOES_ON,
         [] { EXPECT_FALSE(inv()->isCameraMoveRoutine()); }},
        {"camera wait without a history", 316, {}, nullptr, GOES_ON, nullptr},
        {"point disabled", 318, {0, 3, 0}, nullptr, GOES_ON, [] { EXPECT_EQ(point(3).mState, 0); }},
        {"581 as 318", 581, {0, 3, 1}, [] { inv()->setPointEnable(3, false); }, GOES_ON,
         [] { EXPECT_EQ(point(3).mState, 1); }},
        {"point past the last disabled", 318, {0, 64, 0}, nullptr, GOES_ON,
         [] {
           for (const auto& p : inv()->mHit) EXPECT_EQ(p.mState, -1);
         }},
        {"next cut without a layout camera", 491, {0, 6},
         [] {
           inv()->addCameraCut(4);
           inv()->addCameraCut(8);
         },
         GOES_ON, [] { EXPECT_EQ(inv()->mViewIndex, 0u); }},
        {"camera list cleared", 355, {},
         [] {
           inv()->addCameraCut(4);
           inv()->mViewHistoryDepth = 0;
         },
         GOES_ON,
         [] {
           EXPECT_EQ(inv()->mViewNum, 0u);
           EXPECT_EQ(inv()->getCameraHistoryIndex(), -1);
         }},
        {"check flag", 322, {2, 9}, nullptr, GOES_ON,
         [] {
           ASSERT_EQ(inv()->mClearFlagNum, 1u);
           EXPECT_EQ(inv()->mClearFlag[0].no, 9);
         }},
        {"an unread value", 323, {5}, nullptr, GOES_ON, [] { EXPECT_EQ(inv()->mValue, 5); }},
        {"no check flags are not all clear", 325, {4}, nullptr, GOES_ON, nullptr},
        {"a check flag not set", 325, {4}, [] { inv()->addCheckFlag(2, 9); }, GOES_ON, nullptr},
        {"check flags set", 325, {4},
         [] {
           inv()->addCheckFlag(2, 9);
           sAppFlag::get()->onFlag(2, 9);
         },
         4, nullptr},
        {"the current point", 327, {0, 5, 3}, [] { inv()->mHitIndex = 5; }, 3, nullptr},
        {"another point", 327, {0, 5, 3}, [] { inv()->mHitIndex = 4; }, GOES_ON, nullptr},
        {"314 on the current point", 314, {0, 5, 3}, [] { inv()->mHitIndex = 5; }, 3, nullptr},
        {"continuation", 328, {6}, nullptr, GOES_ON,
         [] {
           EXPECT_EQ(inv()->mContinue, 1);
           EXPECT_EQ(inv()->mIsEffectDecide, 1) << "its decide sets no flag";
           EXPECT_EQ(inv()->getContinueLabel(), 6);
         }},
        {"evidence override", 578, {10, 20, 30, 2}, nullptr, GOES_ON,
         [] {
           EXPECT_EQ(inv()->mHasCustomAngle, 1);
           EXPECT_FLOAT_EQ(inv()->mCustomAngle.z, 30.0f);
           EXPECT_FLOAT_EQ(inv()->mCustomCamZ, 2.0f);
         }},
        {"buttons shown", 623, {},
         [this] {
           for (s32 kind : {3, 7}) {
             buttons->setButtonKind(kind);
             buttons->getButton(kind)->mProc = cSubPanelButton::PROC_IDLE;
           }
         },
         GOES_ON,
         [this] {
           // Appearing, or appeared by the time the script went on.
           for (s32 kind : {3, 7}) {
             const s32 proc = buttons->getButton(kind)->mProc;
             EXPECT_TRUE(proc >= cSubPanelButton::PROC_APPEAR && proc <= cSubPanelButton::PROC_READY) << kind;
           }
         }},
        // Without an evidence model there is no motion to wait for.
        {"a motion played to its end", 580, {3, 1}, [] { inv()->mSubRoutine = false; }, GOES_ON,
         [] {
           EXPECT_EQ(inv()->mEvidenceMotionNo, 3);
           EXPECT_FALSE(inv()->isSubRoutineExecute());
         }},
        {"a motion kept", 582, {3, 0}, [] { inv()->mSubRoutine = false; }, GOES_ON,
         [] {
           EXPECT_EQ(inv()->mEvidenceMotionNo, 3);
           EXPECT_FALSE(inv()->isSubRoutineExecute());
         }},
        {"a motion at once", 582, {3, 1}, [] { inv()->mSubRoutine = false; }, GOES_ON,
         [] {
           EXPECT_EQ(inv()->mEvidenceMotionNo, 3);
           EXPECT_FALSE(inv()->isSubRoutineExecute());
         }},
    };
  }
  uInvestigationGUI* gui = nullptr;
  u32 mAnswer[2] = {};
};

TEST_F(InvestigationCommandsTest, TheTable) {
  for (u32 i = 0; i < mCases.size(); ++i) {
    const Case& c = mCases[i];
    SCOPED_TRACE(std::to_string(c.id) + " " + c.what);
    fresh();
    if (c.before) c.before();
    EXPECT_EQ(runLabel(kFirstCase + i), c.label);
    if (c.after) c.after();
  }
}

// The views have room for three, as the save block does; a script's fourth
// is refused.
TEST_F(InvestigationCommandsTest, TheViewsRefuseCutsPastTheirRoom) {
  fresh();
  for (s32 i = 0; i < 5; ++i) EXPECT_EQ(gui->addCameraCut(i), i < 3);
  EXPECT_EQ(gui->mViewNum, 3u);
  EXPECT_EQ(gui->mView[2], 2);
  EXPECT_EQ(runLabel(caseLabel("camera cut appended")), GOES_ON);
  EXPECT_EQ(gui->mViewNum, 3u);
}

TEST_F(InvestigationCommandsTest, Command314OffTheCurrentPointGoesOnAfterAFrame) {
  fresh();
  gui->mHitIndex = 5;
  const u32 label = labelAfterCases(POINT_NEXT_FRAME);
  u32 held = 0;
  EXPECT_EQ(runLabel(label, 30, [&] { held += isWaiting(314); }), GOES_ON);
  EXPECT_EQ(held, 1u);
}

TEST_F(InvestigationCommandsTest, ThePointOut) {
  struct Row {
    const char* what;
    bool shout;
    u32 word, bit;
    s32 label;
  } rows[] = {
      {"decided with the shout", true, 0, 0x400, GOES_ON},
      {"decided without", false, 0, 0x400, GOES_ON},
      {"left", false, 1, 0x2, 6},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    fresh();
    gui->startPointOut(r.shout, 0, 0);
    sce()->mPsychoInfo.mPair[1] = 6;
    sce()->mPlayer = 1;
    const u32 label = labelAfterCases(POINT_OUT);
    const u32 ends = gui->mEndCount;
    startLabel(label, 307);
    EXPECT_EQ(panel()->mState, 15);
    EXPECT_TRUE(sce()->mSceFlag & (1u << 7));
    answer(r.word, r.bit);
    bool shouted = false;
    EXPECT_EQ(runOn(label, 200,
                    [&] {
                      settle();
                      shouted |= units->getObjectionGUI()->isPlaying();
                    }),
              r.label);
    EXPECT_EQ(shouted, r.shout);
    EXPECT_FALSE(sce()->mSceFlag & (1u << 7));
    EXPECT_EQ(panel()->mState, 1);
    if (r.bit == 0x400) {
      EXPECT_EQ(gui->mEndCount, ends + 1) << "the mode ended";
      EXPECT_TRUE(gui->mSuspended);
    }
  }
}

TEST_F(InvestigationCommandsTest, TheEvidenceCheckDecidedWithTheShout) {
  for (bool started : {false, true}) {
    SCOPED_TRACE(started);
    fresh();
    gui->startEvidenceCheck(0);
    gui->mStarted = started;
    gui->mShout = 0;
    fade->mpMasterFader[0]->request(KxColor(0, 0, 0, 255), 0.0f, 1.0f, 0.0f);
    steps(2);
    const u32 label = labelAfterCases(EVIDENCE);
    startLabel(label, 579);
    EXPECT_EQ(panel()->mState, 66);
    EXPECT_EQ(gui->mShout, 1) << "579 sets the shout";
    steps(40);
    EXPECT_EQ(fade->mpMasterFader[0]->mValue.x > 0.5f, !started) << "a started mode fades display 0 in";
    EXPECT_TRUE(isWaiting(579));
    // Decided: the shout plays, the investigation is busy a while.
    answer(0, 0x2000000);
    units->getObjectionGUI()->request(4, 0, 1);
    gui->mpEvidenceGUI->mBusy = true;
    EXPECT_EQ(runOn(label, 5, [&] { settle(); }), 0) << "held while the investigation is busy";
    gui->mpEvidenceGUI->mBusy = false;
    EXPECT_EQ(runOn(label, 200), GOES_ON);
    EXPECT_FALSE(units->getObjectionGUI()->isPlaying());
  }
}

TEST_F(InvestigationCommandsTest, TheWaits) {
  // 493: the mode resumed with the shout, display 0 faded back in.
  fresh();
  fade->mpMasterFader[0]->request(KxColor(0, 0, 0, 255), 0.0f, 1.0f, 0.0f);
  steps(2);
  EXPECT_EQ(runLabel(labelAfterCases(RESUME), 60), GOES_ON);
  EXPECT_EQ(gui->mResumeCount, 1u);
  EXPECT_EQ(gui->mContinue, 1);
  EXPECT_EQ(gui->mShout, 1);
  EXPECT_FALSE(fade->mpMasterFader[0]->isBusy());

  // 622: suspended; held while the evidence view stays open.
  fresh();
  gui->startEvidenceCheck(0);
  u32 held = 0;
  EXPECT_EQ(runLabel(labelAfterCases(SUSPEND), 30, [&] { held += isWaiting(622); }), GOES_ON);
  EXPECT_TRUE(gui->mSuspended);
  EXPECT_GE(held, 1u) << "ends the frame after the view closed";

  // 624: the buttons hidden, held until their animations end.
  fresh();
  for (s32 kind : {3, 7}) {
    buttons->setButtonKind(kind);
    if (cSubPanelButton* b = buttons->getButton(kind)) {
      b->setState(cSubPanelButton::STATE_NORMAL, false);
      b->mProc = cSubPanelButton::PROC_READY;
    }
  }
  held = 0;
  EXPECT_EQ(runLabel(labelAfterCases(HIDE_BUTTONS), 60, [&] { held += isWaiting(624); }), GOES_ON);
  EXPECT_GE(held, 3u);
  for (s32 kind : {3, 7}) {
    const cSubPanelButton* b = buttons->getButton(kind);
    ASSERT_NE(b, nullptr) << kind;
    EXPECT_EQ(b->mState, cSubPanelButton::STATE_HIDDEN);
    EXPECT_EQ(b->mProc, cSubPanelButton::PROC_IDLE);
  }
}

// An examination set up by its script: a point with first and later labels
// and a flag chosen twice, the camera moved and, on leaving, walked back.
TEST_F(InvestigationCommandsTest, AnExaminationFromItsScript) {
  fresh();
  sce()->mDetectivePhase = 4;
  const u32 label = labelAfterCases(EXAMINATION);
  startLabel(label, 324);
  ASSERT_TRUE(isWaiting(324));
  EXPECT_EQ(gui->mMode, 1);
  EXPECT_EQ(gui->mViewNum, 2u);
  EXPECT_EQ(panel()->mState, 12) << "the examination panel";
  EXPECT_EQ(point(5).mNo, 3);
  EXPECT_EQ(point(6).mState, 1);

  // Point 5 chosen: its first label, its flag set on the way.
  gui->mHitIndex = 5;
  answer(0, 0x80000);
  EXPECT_EQ(runOn(label, 30, [&] { settle(); }), 3);
  EXPECT_EQ(sce()->mDetectivePhase, 1);
  EXPECT_TRUE(flags->isFlag(2, 40));
  // The menu brings the examination back; the same point again: its later label.
  panel()->setState(0);
  settle();
  startLabel(label, 324);
  // The examine state resumes the examination, which picks every frame: the
  // cursor stays on point 5.
  answer(0, 0x80000);
  EXPECT_EQ(runOn(label, 30,
                  [&] {
                    gui->mHitIndex = 5;
                    settle();
                  }),
            4);

  // Leaving without a history closes the menu; with the continuation it
  // fades in and jumps there.
  struct Row {
    bool continued;
    s32 label, phase;
  } rows[] = {{false, GOES_ON, 5}, {true, 7, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.continued);
    panel()->setState(0);
    settle();
    startLabel(label, 324);
    gui->setContinue(r.continued, 7);
    sce()->mSceFlag |= 1u << 16;
    answer(0, 0x200000);
    EXPECT_EQ(runOn(label, 60, [&] { settle(); }), r.label);
    EXPECT_EQ(sce()->mDetectivePhase, r.phase);
    EXPECT_FALSE(sce()->mSceFlag & (1u << 16));
    EXPECT_EQ(gui->mContinue, 0);
  }
}

// The fingerprint commands on the same road: the mode started, the
// detection answered with each print state, the collation of a held person
// file.
class FingerprintCommandsTest : public InvestigationCommandsTest {
 protected:
  // The dusting starts only for a row of the evidence table: eleven rows, so
  // that evidence 10 is one.
  void writeFiles() override {
    InvestigationCommandsTest::writeFiles();
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_INV_EVI",
                                          AppParamTables::Rows(11, {{"startCamZ", "-200"}})));
  }
  enum : u32 { DETECT = EXAMINATION + 1, DETECT_CONTINUED, COLLATE, START };
  void moreLabels(ScriptFixture& s) override {
    InvestigationCommandsTest::moreLabels(s);
    s.label("detect").text("A").command(558, {1, 2, 3, 4}).command(557, {6}).command(20, {3, 99}).text("B");
    s.label("detect continued").text("A").command(560, {kProcedure}).command(20, {3, 99}).text("B");
    s.label("collate").text("A").command(561).command(20, {3, 99}).text("B");
    s.label("start").text("A").command(556, {kKind}).command(559, {4, 5}).command(583, {1});
    s.command(20, {3, 99}).text("B");
    for (s32 kind : kContinued) s.label("continued " + std::to_string(kind)).text("A").command(560, {kind}).command(20, {3, 99}).text("B");
  }
  static constexpr s32 kContinued[] = {1, 2, 4, 6, 7};
  u32 continuedLabel(s32 kind) const {
    for (u32 i = 0; i < std::size(kContinued); ++i)
      if (kContinued[i] == kind) return label(START + 1 + i);
    return 0;
  }
  // The procedure of the continued detection's label.
  static constexpr s32 kProcedure = 5;
  static constexpr s32 kKind = 10;
  u32 label(u32 n) const { return labelAfterCases(n); }
};

TEST_F(FingerprintCommandsTest, TheModeStarts) {
  fresh();
  gui->setContinue(true, 3);
  gui->mPowderCount = 4;
  EXPECT_EQ(runLabel(label(START)), GOES_ON);
  EXPECT_EQ(gui->mMode, 16);
  EXPECT_EQ(gui->getEvidenceNo(), kKind);
  EXPECT_FLOAT_EQ(gui->mRatio, 0.95f) << "evidence 10 reveals at 95 %";
  EXPECT_EQ(gui->mStarted, 1);
  EXPECT_EQ(gui->mContinue, 0);
  EXPECT_EQ(gui->mPowderCount, 0u);
  EXPECT_TRUE(sAppFlag::isSystemFlag(39));
  EXPECT_FLOAT_EQ(gui->mTarget[0], 4.0f);
  EXPECT_FLOAT_EQ(gui->mTarget[1], 5.0f);
  EXPECT_TRUE(gui->mFingerLook);
  // A point-out running keeps its mode.
  fresh();
  gui->mMode = 2;
  runLabel(label(START));
  EXPECT_EQ(gui->mMode, 2);
}

// Each print state at the cursor leads to its outcome label; a print with a
// person file marks the collation instead and the text goes on.
TEST_F(FingerprintCommandsTest, EachPrintStateLeadsToItsOutcome) {
  struct Row {
    s32 state;
    s32 label;
  } rows[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, GOES_ON}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.state);
    fresh();
    uModelExt* model = kxtest::givePrints(gui, {kxtest::printAt(0, r.state == 4 ? 8 : 0)});
    ASSERT_NE(model, nullptr);
    kxtest::setPrintState(model, 0, r.state);
    gui->mHitIndex = 0;
    gui->setContinueFlag(true);
    const u32 l = label(DETECT);
    startLabel(l, 557);
    EXPECT_EQ(panel()->mState, 65);
    EXPECT_EQ(gui->mContinue, 0) << "557 takes the way without the continue flag whatever its kind";
    // Long enough for the cursor's appear, which holds the detection's start.
    EXPECT_EQ(runOn(l, 15, [&] { settle(); }), 0) << "waits for the player's decision";
    panel()->setState(1);
    settle();
    // The print under the cursor, as the decide's pick hands it over.
    gui->mHitIndex = 0;
    gui->mIsDecided = 1;
    EXPECT_EQ(runOn(l, 30, [&] { settle(); }), r.label);
    EXPECT_EQ(gui->mIsCollating, r.state == 4);
    if (r.state == 4) {
      EXPECT_EQ(gui->mExpectedProfile, 8) << "the print's person file";
    }
    kxtest::dropPrints(gui);
  }
}

TEST_F(FingerprintCommandsTest, TheCollationRecordsTheChosenPersonFile) {
  // The print's person file is the chosen one, or not: a miss leaves the
  // screen up for another choice and the collation running.
  for (const s32 expected : {8, 3}) {
    SCOPED_TRACE(expected);
    const bool match = expected == 8;
    fresh();
    gui->releaseCheckGUI();
    gui->mIsCollating = 0;
    sce()->clearProfile();
    for (u32 id : {3u, 5u, 8u}) sce()->addProfile(id);
    buttons->setButtonKind(1);
    gui->mExpectedProfile = expected;
    // The candidates, the same files as held.
    kxtest::givePrints(gui, {kxtest::printAt(0, 8)}, {3, 5, 8});
    gui->mPowderCount = 2;
    const u32 l = label(COLLATE);
    startLabel(l, 561);
    uInvestigationCheckGUI* check = nullptr;
    for (u32 i = 0; i < 10 && !(check && check->isListReady()); ++i) {
      step();
      settle();
      check = gui->getCheckGUI();
    }
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(check->isListReady());
    EXPECT_EQ(check->mListNum, 3);
    EXPECT_EQ(check->mSelectIndex, 0) << "the middle card shows the first";
    EXPECT_EQ(gui->mIsCollating, 1);
    EXPECT_EQ(panel()->mState, 67);
    EXPECT_TRUE(sce()->mSceFlag & (1u << 3));
    // The player picks the last file and decides.
    check->mSelectIndex = 2;
    steps(2);
    answer(0, 0x40);
    EXPECT_EQ(runOn(l, 60, [&] { settle(); }), GOES_ON);
    EXPECT_EQ(sce()->mShowKind, 1);
    EXPECT_EQ(sce()->mShowId, 8);
    EXPECT_FALSE(sce()->mSceFlag & (1u << 3));
    EXPECT_EQ(gui->getCheckGUI() == nullptr, match) << "a match ends the collation";
    if (!match && gui->getCheckGUI()) {
      EXPECT_TRUE(gui->getCheckGUI()->mMiss);
    }
    EXPECT_EQ(gui->mIsCollating, match ? 0 : 1);
    EXPECT_EQ(gui->mPowderCount, 0u);
    EXPECT_EQ(panel()->mState, 1);
  }
}

// Procedure 5 with the continue flag leaves the panel as it is and goes
// straight to the collation unit.
TEST_F(FingerprintCommandsTest, ContinuedProcedureFiveMakesTheCollationUnit) {
  fresh();
  panel()->setState(1);
  settle();
  EXPECT_EQ(runLabel(label(DETECT_CONTINUED), 30, [&] { settle(); }), GOES_ON);
  EXPECT_EQ(panel()->mState, 1);
  EXPECT_EQ(gui->mContinue, 1);
  ASSERT_NE(gui->getCheckGUI(), nullptr);
  EXPECT_TRUE(gui->isCheckGUIWaiting());
  EXPECT_TRUE(gui->mSuspended);
}

// The continued detection by procedure: what each waits for before the
// text goes on.
TEST_F(FingerprintCommandsTest, ContinuedProceduresWaitForTheirOwnEnds) {
  struct Row {
    const char* what;
    s32 kind;
    std::function<void(uInvestigationGUI*)> before, release;
    std::function<void(uInvestigationGUI*)> after;
  };
  const std::vector<Row> rows = {
      {"1: every print revealed powders the whole print in", 1,
       [](uInvestigationGUI* g) {
         uModelExt* m = kxtest::givePrints(g, {kxtest::printAt(0, 0, true), kxtest::printAt(1, 8, true),
                                               kxtest::printAt(2)});
         kxtest::setPrintState(m, 0, 3);
         kxtest::setPrintState(m, 1, 2);
       },
       [](uInvestigationGUI* g) { kxtest::setPrintState(g->mpEvidenceModel.get(), 1, 4); }, nullptr},
      {"2: locked until a print with a person file", 2,
       [](uInvestigationGUI* g) { kxtest::setPrintState(kxtest::givePrints(g, {kxtest::printAt(0, 8)}), 0, 4); },
       [](uInvestigationGUI* g) {
         EXPECT_TRUE(sce()->mSceFlag2 & (1u << 2)) << "locked while it waits";
         // Decided on the fingerprint panel, which gives way to the plain layer.
         g->mIsDecided = 1;
         panel()->setState(1);
       },
       [](uInvestigationGUI* g) {
         EXPECT_FALSE(sce()->mSceFlag2 & (1u << 2));
         EXPECT_EQ(g->mIsCollating, 1);
       }},
      {"4: the target reached", 4, [](uInvestigationGUI* g) { g->mTarget[0] = 3.0f; },
       [](uInvestigationGUI* g) { g->mTarget[0] = 0.0f; }, nullptr},
      {"6: the evidence motion ended", 6, [](uInvestigationGUI* g) { g->mSubRoutine = true; },
       [](uInvestigationGUI* g) { g->mSubRoutine = false; },
       [](uInvestigationGUI* g) { EXPECT_TRUE(g->mSuspended); }},
      {"7: locked until the player powders", 7, nullptr, [](uInvestigationGUI* g) { g->mPowderCount = 1; },
       [](uInvestigationGUI*) { EXPECT_FALSE(sce()->mSceFlag2 & (1u << 2)); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    fresh();
    kxtest::dropPrints(gui);
    gui->mHitIndex = 0;
    gui->mSuspended = false;
    gui->mPowderCount = 0;
    gui->mTarget[0] = 0.0f;
    panel()->setState(1);
    settle();
    if (r.before) r.before(gui);
    const u32 l = continuedLabel(r.kind);
    startLabel(l, 560);
    EXPECT_EQ(runOn(l, 5, [&] { settle(); }), 0) << "waits";
    if (r.release) r.release(gui);
    EXPECT_EQ(runOn(l, 30, [&] { settle(); }), GOES_ON);
    if (r.after) r.after(gui);
    kxtest::dropPrints(gui);
  }
}

// Procedures 3 and above 8 have no step: the command is refused at once
// instead of waiting for ever.
TEST_F(FingerprintCommandsTest, ProceduresWithoutAStepAreRefused) {
  for (s32 kind : {3, 9, -1, 100}) {
    SCOPED_TRACE(kind);
    fresh();
    player->mParam = {};
    player->mParam.id = 560;
    player->mParam.arg[0] = u32(kind);
    player->analyze(&player->mParam);
    EXPECT_EQ(player->mExtendRoutine, 0u);
    EXPECT_EQ(gui->mContinue, 0);
  }
}

TEST(CommandTables, TheInvestigationAndFingerprintFamiliesAreInstalled) {
  uScriptPlayer::installCommands();
  for (s32 id : {306, 307, 308, 309, 310, 311, 312, 313, 314, 315, 316, 317, 318, 321, 322, 323, 324, 325, 326, 327,
                 328, 355, 367, 491, 492, 493, 578, 579, 580, 581, 582, 622, 623, 624, 556, 557, 558, 559, 560, 561,
                 583}) {
    EXPECT_TRUE(uScriptPlayer::getHandler(id)) << id;
    EXPECT_EQ(uScriptPlayer::getRoutine(id) != nullptr, uScriptPlayer::hasWaitRoutine(u32(id))) << id;
  }
}

}  // namespace
