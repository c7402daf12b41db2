// The investigation, top-view and credit commands from a script: the table
// of cases, and the waits of the evidence view, the mode restart and the
// evidence examination's end answered frame by frame.
#include <gtest/gtest.h>

#include <vector>

#include "game/framework/sAppFlag.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/menu/uIOSWallpaperGUI.h"
#include "tests/game/script/CourtScriptFixture.h"
#include "tools/builders/AppParamTables.h"

namespace {

using kxtest::CourtScriptFixture;
using Case = CourtScriptFixture::Case;
// Expected result where the script is to run past the command under test. Command 293 expects 0
// while it still waits, so that test asks isWaiting() as well.
constexpr s32 GOES_ON = CourtScriptFixture::GOES_ON;

sScenario* sce() { return sScenario::get(); }
sAppUnit* hub() { return sAppUnit::get(); }
uSubPanelCtrlGUI* panel() { return hub()->getSubPanelCtrlGUI().get(); }
// Dereferences panel() unchecked and gives the GUI only between the two setInvestigationGUI()
// calls, in SetUp() and in releaseOwn().
uInvestigationGUI* inv() { return panel()->getInvestigationGUI(); }

class CreditCommandsTest : public CourtScriptFixture {
 protected:
  // A failed ASSERT in the base SetUp() leaves only that function, so HasFatalFailure() must be
  // asked here before units and panel() are used. Without render the setup stops too, and gui
  // stays null.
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
  // The evidence check starts only for a row of its table: seven rows, so
  // that evidence 6 is one.
  void writeFiles() override {
    CourtScriptFixture::writeFiles();
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_INV_EVI",
                                          AppParamTables::Rows(7, {{"startCamZ", "-200"}})));
  }
  // Positions of the labels in moreLabels(), in the same order. labelAfterCases() turns them into
  // label numbers behind those of the table, so a label inserted there needs its enumerator at the
  // same position here.
  enum : u32 { MOVE, RESUME, EVIDENCE_END };
  void moreLabels(ScriptFixture& s) override {
    // Command 20 and text B are reached only if the command before them neither jumps nor keeps
    // waiting.
    s.label("evidence move").text("A").command(218, {3}).command(20, {3, 99}).text("B");
    s.label("resume").text("A").command(277).command(20, {3, 99}).text("B");
    s.label("evidence end").text("A").command(293).command(20, {3, 99}).text("B");
  }
  // Each case holds a name, the command number, its arguments, a preparation, the expected label
  // and a check; nullptr leaves out the preparation or the check. The lambdas call inv() and sce()
  // when the case runs, not when the table is built.
  std::vector<Case> makeCases() override {
    return {
        {"cursor", 114, {200, 60}, [] { sce()->mSceFlag = 0; }, GOES_ON,
         [] {
           // No camera system: the screen counts as 1 by 1.
           EXPECT_FLOAT_EQ(inv()->getCursorX(), 0.5f);
           // Cursor arguments become fractions of the screen: 200 across gives one half, 60 down
           // gives one quarter.
           EXPECT_FLOAT_EQ(inv()->getCursorY(), 0.25f);
           EXPECT_EQ(inv()->mContinue, 1);
         }},
        // No layout camera: the approach is not started (the views are
        // tested on the investigation's own road).
        {"camera move without a layout camera", 116, {0, 2, 5, 1}, [] { inv()->addView(2); }, GOES_ON,
         [] {
           // addView(2) has registered a view, so an index of -1 shows that the command itself
           // added nothing to the history.
           EXPECT_EQ(inv()->getCameraHistoryIndex(), -1);
           EXPECT_FALSE(inv()->isCameraMoveRoutine());
         }},
        {"point-out pair", 259, {4, 5}, nullptr, GOES_ON, [] { EXPECT_EQ(inv()->mAnswerFlagType, 4);
           EXPECT_EQ(inv()->mAnswerFlagNo, 5); }},
        {"265 does not pause", 265, {}, nullptr, GOES_ON, nullptr},
        {"278 does nothing", 278, {}, nullptr, GOES_ON, nullptr},
        {"camera return without a layout camera", 268, {},
         [] {
           inv()->mMode = 1;
           inv()->mViewHistoryDepth = -1;
         },
         GOES_ON, [] { EXPECT_FALSE(inv()->isCameraMoveRoutine()); }},
        {"camera switch", 289, {7}, nullptr, GOES_ON, [] { EXPECT_EQ(inv()->mCameraSwitch, 1); }},
        {"evidence examination", 292, {6},
         [] {
           inv()->mMode = 0;
           // Starts at 1 so that the 0 expected afterwards proves a write. The next case starts in
           // mode 2, where the same command must leave the mode alone.
           inv()->mPending = 1;
         },
         GOES_ON,
         [] {
           EXPECT_EQ(inv()->mMode, 8);
           EXPECT_EQ(inv()->mEvidenceNo, 6);
           EXPECT_EQ(inv()->mScriptStart, 1);
           EXPECT_EQ(inv()->mPending, 0);
         }},
        {"evidence examination under a point-out", 292, {6}, [] { inv()->mMode = 2; }, GOES_ON,
         [] { EXPECT_EQ(inv()->mMode, 2); }},
        {"evidence examination ended", 291, {},
         [] {
           sce()->mSceFlag2 = 0x2;
           inv()->mPending = 1;
         },
         GOES_ON,
         [] {
           EXPECT_EQ(sce()->mSceFlag2 & 0x2, 0u);
           EXPECT_EQ(inv()->mPending, 0);
           EXPECT_EQ(inv()->mEvidenceNo, -1);
         }},
        {"point-out picture", 295, {3, 1, 2}, [] { inv()->mMode = 1; }, GOES_ON,
         [] {
           EXPECT_EQ(inv()->mMode, 4);
           EXPECT_EQ(inv()->mModePrev, 1);
           // The first argument 3 comes out as -4, that is -3 - 1, while the caption is the last
           // argument, 2, unchanged.
           EXPECT_EQ(inv()->mPointOutNo, -4);
           EXPECT_EQ(inv()->mCaptionNo, 2);
           EXPECT_TRUE(inv()->mPointOutOption);
         }},
        {"top view closed without one", 299, {},
         [] {
           // Removes a top view left by earlier work, so that the command really runs with none
           // present.
           if (hub()->isExistTopViewGUI()) hub()->deleteTopViewGUI();
         },
         GOES_ON,
         [] { EXPECT_FALSE(hub()->isExistTopViewGUI()); }},
        {"credit wait without the credit texts", 253, {}, nullptr, GOES_ON, nullptr},
        {"staff roll wait without one", 254, {}, nullptr, GOES_ON, nullptr},
    };
  }
  uInvestigationGUI* gui = nullptr;
};

TEST_F(CreditCommandsTest, TheTable) { runTable(); }

TEST_F(CreditCommandsTest, ThePlayerCharacterChoosesTheWallpaper) {
  units->createIOSWallpaperGUI();
  ASSERT_TRUE(units->isExistIOSWallpaperGUI());
  struct Row {
    // With sceMode 1 the players 0, 1 and 2 give wallpapers 3, 4 and 5, and player 5 falls back to
    // 3. With sceMode 0, flag 28 decides between 1 and 2.
    s32 sceMode, player;
    bool flag28;
    s32 wallpaper;
  } rows[] = {{1, 0, false, 3}, {1, 1, false, 4}, {1, 2, false, 5}, {1, 5, false, 3},
              {0, 1, false, 1}, {0, 1, true, 2}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.sceMode << " " << r.player << " " << r.flag28);
    resetStory();
    // Starts from a wallpaper other than the expected one: 2 if the row expects 1, otherwise 1. A
    // command that changes nothing therefore fails in every row.
    units->getIOSWallpaperGUI()->setWallpaper(r.wallpaper == 1 ? 2 : 1);
    sce()->mSceMode = r.sceMode;
    if (r.flag28) flags->onFlag(0, 28);
    player->mParam = {};
    player->mParam.id = 258;
    player->mParam.arg[0] = u32(r.player);
    player->analyze(&player->mParam);
    // The number is stored as given, even for player 5, whose wallpaper is that of player 0.
    EXPECT_EQ(sce()->mPlayer, r.player);
    EXPECT_EQ(units->getIOSWallpaperGUI()->getWallpaper(), r.wallpaper);
  }
}

TEST_F(CreditCommandsTest, TheEvidenceMoveWaitsForTheSecondaryRoutine) {
  resetStory();
  const u32 label = labelAfterCases(MOVE);
  // Without an evidence model there is no motion to wait for.
  EXPECT_EQ(runLabel(label, 10), GOES_ON);
  // The motion number is kept although no motion could start.
  EXPECT_EQ(inv()->mEvidenceMotionNo, 3);
  EXPECT_FALSE(inv()->isSubRoutineExecute());
}

TEST_F(CreditCommandsTest, TheModeRestartWaitsForTheFaders) {
  resetStory();
  fade->mpMasterFader[0]->request(KxColor(0, 0, 0, 255), 0.0f, 1.0f, 0.0f);
  steps(2);
  inv()->mResumeCount = 0;
  // With the evidence GUI idle, only the fade requested above is left to hold the command back.
  // The counter starts at 0, so 1 below means exactly one restart.
  inv()->mpEvidenceGUI->mBusy = false;
  s32 waited = 0;
  EXPECT_EQ(runLabel(labelAfterCases(RESUME), 60, [&] { ++waited; }), GOES_ON);
  EXPECT_EQ(inv()->mResumeCount, 1u);
  EXPECT_EQ(inv()->mContinue, 1);
  EXPECT_GE(waited, 3) << "display 0 fades back in first";
}

TEST_F(CreditCommandsTest, TheEvidenceExaminationEnd) {
  struct Row {
    const char* what;
    u8 pending;
  } rows[] = {{"decided", 0}, {"pending, waits for the investigation", 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    resetStory();
    panel()->setState(0);
    panel()->mStateProc = 0;
    panel()->mEventFlag[0] = 0;
    // Nothing is left over from the row before: the panel is idle, its first event word is empty
    // and only mPending differs between the rows.
    inv()->mScriptStart = 0;
    inv()->mPending = r.pending;
    inv()->mpEvidenceGUI->mBusy = false;
    const u32 label = labelAfterCases(EVIDENCE_END);
    EXPECT_EQ(runLabel(label, 10), 0);
    EXPECT_EQ(panel()->mState, 33);
    EXPECT_TRUE(isWaiting(293));
    if (r.pending) inv()->mpEvidenceGUI->mBusy = true;
    // Plays the panel's part: the state change is over and bit 25 reports the end. In the pending
    // row the GUI was made busy just before, so the event alone must not release the command.
    panel()->mStateProc = 0;
    panel()->mEventFlag[0] |= 1u << 25;
    if (r.pending) {
      EXPECT_EQ(runOn(label, 5), 0) << "waits while the investigation is busy";
      inv()->mpEvidenceGUI->mBusy = false;
    }
    EXPECT_EQ(runOn(label, 10), GOES_ON);
  }
}

}  // namespace
