// The spirit-vision commands as the player runs them: a table of the
// commands and their tests of the player's choice, then the waits that the
// unit ends (plays, restarts, tutorial steps), the assertion-change panel
// and the oracle demo, frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/KxBytes.h"
#include "game/character/uCharacter.h"
#include "game/character/uSceneCtrl.h"
#include "game/framework/sAppFlag.h"
#include "game/special/uOracleDemo.h"
#include "game/special/uSpiritAssertionChangeGUI.h"
#include "game/special/uSpiritVision.h"
#include "engine/effect/uEffect2D.h"
#include "game/special/uSubPanelAssertionSelectGUI.h"
#include "tests/game/script/CourtScriptFixture.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/CourtDemoFiles.h"

namespace {

using kxtest::CourtScriptFixture;
using Case = CourtScriptFixture::Case;
// The result of a script that ran on past its command without a jump. The runs below can also give
// the label jumped to, or 0 while the script still waits when its frames are used up.
constexpr s32 GOES_ON = CourtScriptFixture::GOES_ON;
using Mgr = cSpiritAssertionMgr;

sScenario* sce() { return sScenario::get(); }
sAppUnit* hub() { return sAppUnit::get(); }
// Looks the unit up afresh and gives null when the mode is not running, so the cases can ask for
// it before and after the commands that start and end it.
uSpiritVision* sv() { return sAppUnit::findSlot<uSpiritVision>(sAppUnit::SLOT_SpiritVision); }
// One game frame of the running fixture.
std::function<void()> gStep;
// A fresh unit of a kind, in the hub as the start command leaves it, set up
// by its first frame (the segment's list in place).
uSpiritVision* startVision(s32 kind = 0) {
  // The unit's first frame fills its list with segment 0's assertions. A case that wants its own
  // list therefore has to reset it after this call, as withList does.
  uSpiritVision::startSpiritVision(kind);
  if (gStep) gStep();
  return sv();
}
// The list's numbers and change numbers, "1.0 2.1".
std::string listed() {
  // Needs the unit to exist. Marks that are still pending don't show here: assertion 2 with a
  // requested change reads "2.0" until the commit turns it into "2.1".
  const Mgr& m = sv()->getAssertionMgr();
  std::string out;
  for (u32 i = 0; i < m.mAssertionNum; ++i)
    out += (i ? " " : "") + std::to_string(m.mAssertion[i].getNo()) + "." + std::to_string(m.mAssertion[i].getChange());
  return out;
}

// Runs single commands against a real unit in the hub. Commands that finish within one run are
// rows of makeCases; those that wait for the player or a demo get labels from moreLabels and tests
// of their own, which look at the script in the middle of its wait.
class SpiritCommandsTest : public CourtScriptFixture {
 protected:
  void SetUp() override {
    CourtScriptFixture::SetUp();
    // startVision is a free function and can't reach the fixture's step(), so it goes through this
    // pointer. The lambda holds this, which is why TearDown clears it before the base class takes
    // the fixture down.
    gStep = [this] { step(); };
    if (!render || HasFatalFailure()) return;
  }
  void TearDown() override {
    gStep = nullptr;
    CourtScriptFixture::TearDown();
  }
  // The change panel's layout, kind 0's texts and places, as the bundle has them.
  void writeFiles() override {
    CourtScriptFixture::writeFiles();
    writeSilentTimeline();
    // Copied from the bundle to the same relative paths, because the tests expect the bundle's own
    // contents: the panel's layout and the oracle demo's timeline with its end event. A file
    // missing there is reported here by name and not later as a panel or demo that fails to
    // appear.
    for (const char* f : {"UI/3_mg/37_sp/sp_assertion_change.gui", "UI/3_mg/37_sp/ios_sp_assertion.gui", "msg/spirit00_eng.gmd", "movie/hit/sp_00_00.mhd",
                          "gui/font/kw2font.gfd", "archive/event9200_eng.arc",
                          "scene/event/event9200/event_9200_eng.sdl",
                          "gui/font/kw2font_00_BM_NOMIP.tex", "gui/font/kw2font_01_BM_NOMIP.tex"}) {
      const std::string bytes = KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/" + f);
      ASSERT_FALSE(bytes.empty()) << f;
      ASSERT_TRUE(writeNative(f, bytes)) << f;
    }
  }
  // The same file that writeSilentTimeline writes as scene/event/test/no_end.sdl: the loader is
  // given backslashes and no extension. Change both together.
  static constexpr const char* kSilentTimeline = "scene\\event\\test\\no_end";
  static constexpr u32 kSilentFrames = 20;
  void writeSilentTimeline() {
    // The timeline's one event carries the value 1. The value 0 would set the demo's mEnd, and the
    // test of a demo without its end event would then prove nothing.
    ASSERT_TRUE(writeNative("scene/event/test/no_end.sdl",
                            CourtDemoFiles::demoTimeline(uSceneCtrl::DTI.getId(), kSilentFrames, {{5, 1}},
                                                         sAppUnit::LINE_LAYOUT)));
  }
  // Leaves the story reset and no spirit-vision unit. The rows without a preparing step count on
  // that, such as "a play without the unit". The frame after the end keeps the old unit apart from
  // the one the next case starts.
  void fresh() {
    resetStory();
    uSpiritVision::endSpiritVision();
    step();
  }

  // Positions behind the table's cases, for labelAfterCases. They have to follow the order of the
  // addCase calls in moreLabels: PANEL is 3 and means the fourth call, command 537.
  enum : u32 { PLAY_1, FINISH_TUTORIAL, TUTORIAL_2, PANEL, ORACLE, PLAY_2_THEN_TOUCH };
  void moreLabels(ScriptFixture& s) override {
    addCase(s, "play 1", 529, {1});
    addCase(s, "finish the tutorial", 592, {});
    addCase(s, "tutorial step 2", 550, {2});
    addCase(s, "panel", 537, {});
    addCase(s, "oracle", 539, {});
  }

  std::vector<Case> makeCases() override {
    // Writes the result of a pointing straight into the unit's two tags. For 533 with {4, 1, -1,
    // 3, 0, 5} the first three values are held against the touch, 3 and 0 against the assertion's
    // number and change, and 5 is the label to jump to; -1 accepts a third touch value of 10000,
    // while 2 does not. The inner lambda copies its values because it runs after makeCases has
    // returned.
    auto touched = [](s32 a, s32 b, s32 c, s32 no, s32 change) {
      return [=] {
        uSpiritVision* v = startVision();
        v->mSenseTag.mData = cSenseTag::Data{a, u32(b), c, 0};
        v->mAssertionTag.mData = cAssertionTag::Data{no, u32(change)};
      };
    };
    // Empties the list that the set-up filled before adding the numbers, so that the case's list
    // holds nothing else. The arguments of reset are the phase and the backlog label, and each
    // number starts at change 0.
    auto withList = [](std::vector<s32> numbers) {
      return [=] {
        uSpiritVision* v = startVision();
        v->getAssertionMgr().reset(0, -1);
        for (s32 n : numbers) v->getAssertionMgr().add(n, 0);
      };
    };
    auto noVision = [] { EXPECT_EQ(sv(), nullptr); };
    // A row holds its name, the command and its arguments, a step that prepares the unit, the
    // expected result and a check afterwards. For the commands that test something the last
    // argument is the label: 532 with {2} gives 2 when the choice is decided and GOES_ON when not.
    return {
        {"a kind past 6 neither loads nor starts", 528, {7}, nullptr, GOES_ON,
         [] { EXPECT_EQ(sv(), nullptr); }},
        {"the mode starts once its archive is in", 528, {3}, nullptr, GOES_ON,
         [] {
           // The scene's spirit flag has to come with the unit; the case of 531 checks that both
           // go together again.
           ASSERT_NE(sv(), nullptr);
           EXPECT_EQ(sv()->mKind, 3);
           EXPECT_TRUE(sce()->mSceFlag & sScenario::SCE_FLAG_SPIRIT);
         }},
        {"a play without the unit", 529, {1}, nullptr, GOES_ON, noVision},
        {"a tutorial play ends with its movie", 529, {2}, [] { startVision(5); }, GOES_ON,
         [] {
           // Nothing calls finishPlay here: a play of type 2 is for watching and ends by itself,
           // where type 1 waits for the pointing.
           EXPECT_EQ(sv()->mEnded, 1);
           EXPECT_EQ(sv()->mWatchOnly, 1);
         }},
        {"a chapter fills the list with its assertions", 530, {1}, [] { startVision(0); }, GOES_ON,
         [] {
           // The lists of segments 0 and 1 read the same for this kind, so the segment, the phase
           // and the backlog label are what show that the chapter was really changed.
           EXPECT_EQ(sv()->mSegment, 1);
           EXPECT_EQ(sv()->getAssertionMgr().mPhase, 1u);
           EXPECT_EQ(sv()->getAssertionMgr().mBacklogLabel, 68);
           EXPECT_EQ(listed(), "1.0 2.0 3.0");
         }},
        {"a chapter past the kind's count", 530, {3}, [] { startVision(0); }, GOES_ON,
         [] {
           EXPECT_EQ(sv()->mSegment, 0);
           EXPECT_EQ(listed(), "1.0 2.0 3.0") << "segment 0's, from the setup";
         }},
        {"the end", 531, {},
         [] {
           // The panel is created by hand so that the case can show 531 removing it along with the
           // unit, even though no 537 is running.
           startVision();
           hub()->createSpiritAssertionChangeGUI();
         },
         GOES_ON,
         [] {
           EXPECT_FALSE(hub()->isExistSpiritVision());
           EXPECT_FALSE(hub()->isExistSpiritAssertionChangeGUI());
           EXPECT_FALSE(sce()->mSceFlag & sScenario::SCE_FLAG_SPIRIT);
         }},
        {"a decided choice", 532, {2}, [] { startVision()->mDecided = true; }, 2, nullptr},
        {"no choice decided", 532, {2}, [] { startVision(); }, GOES_ON, nullptr},
        {"no decision without the unit", 532, {2}, nullptr, GOES_ON, nullptr},
        {"touch and assertion", 533, {4, 1, 2, 3, 0, 5}, touched(4, 1, 2, 3, 0), 5, nullptr},
        {"any third touch value", 533, {4, 1, -1, 3, 0, 5}, touched(4, 1, 10000, 3, 0), 5, nullptr},
        {"another third touch value", 533, {4, 1, 2, 3, 0, 5}, touched(4, 1, 10000, 3, 0), GOES_ON, nullptr},
        {"another assertion's change", 533, {4, 1, -1, 3, 0, 5}, touched(4, 1, 2, 3, 1), GOES_ON, nullptr},
        {"hit and assertion", 534, {7, 2, 1, 6},
         [] {
           // 534 compares the hit, the assertion's number and its change in that order: 7, 2 and 1
           // match here and the script jumps to 6.
           uSpiritVision* v = startVision();
           v->mHitId = 7, v->mAssertionTag.mData = cAssertionTag::Data{2, 1};
         },
         6, nullptr},
        {"another hit", 534, {7, 2, 1, 6}, [] { startVision()->mHitId = 8; }, GOES_ON, nullptr},
        {"a change is marked", 535, {2}, withList({1, 2, 3}), GOES_ON,
         [] {
           // 535 just marks the entry; the change number stays 0 until the commit. The panel
           // relies on this, since it shows the old name beside the new one.
           EXPECT_EQ(sv()->getAssertionMgr().mAssertion[1].mReqChange, Mgr::REQ_CHANGE);
           EXPECT_EQ(listed(), "1.0 2.0 3.0");
         }},
        {"an assertion inserted before another", 536, {2, 9, 0}, withList({1, 2, 3}), GOES_ON,
         [] {
           // The first argument names the assertion to insert before, the second the new one, the
           // third its change. Assertion 9 takes index 1 and pushes 2 and 3 back; -1 appends
           // instead, and a list of eight stays as it is.
           EXPECT_EQ(listed(), "1.0 9.0 2.0 3.0");
           EXPECT_EQ(sv()->getAssertionMgr().mAssertion[1].mReqChange, Mgr::REQ_NEW);
         }},
        {"an assertion appended", 536, {-1, 9, 1}, withList({1, 2}), GOES_ON,
         [] { EXPECT_EQ(listed(), "1.0 2.0 9.1"); }},
        {"no ninth assertion", 536, {-1, 9, 0}, withList({1, 2, 3, 4, 5, 6, 7, 8}), GOES_ON,
         [] { EXPECT_EQ(listed(), "1.0 2.0 3.0 4.0 5.0 6.0 7.0 8.0"); }},
        {"the commit", 538, {},
         [] {
           // The change is marked through the unit, as 535 would do it, so this case depends on
           // the commit alone. The commit raises 2.0 to 2.1 and takes the mark away.
           uSpiritVision* v = startVision();
           v->getAssertionMgr().reset(0, -1);
           v->getAssertionMgr().add(1, 0);
           v->getAssertionMgr().add(2, 0);
           v->changeAssertion(2);
         },
         GOES_ON,
         [] {
           EXPECT_EQ(listed(), "1.0 2.1");
           EXPECT_EQ(sv()->getAssertionMgr().mAssertion[1].mReqChange, Mgr::REQ_NONE);
         }},
        {"no match asked, none made", 543, {-1, 3}, [] { startVision(); }, 3, nullptr},
        {"an answer", 543, {0, 3}, [] { startVision()->mAnswer = 0; }, 3, nullptr},
        {"no answer matched", 543, {0, 3}, [] { startVision(); }, GOES_ON, nullptr},
        {"one frame", 545, {}, nullptr, GOES_ON, nullptr},
        {"no hint yet", 546, {4}, [] { startVision(); }, 4, nullptr},
        {"the hint after two failures", 546, {4},
         [] {
           // 546 jumps while no hint is due and goes on once it is. Two failures are not enough by
           // themselves: mIsConsult has to be set as well, as the next row shows.
           startVision();
           sce()->mIsConsult = true;
           sce()->mSpiritHintFailureCount = 2;
         },
         GOES_ON, nullptr},
        {"two failures without consulting", 546, {4},
         [] {
           // The scenario is shared by the cases, so the check at the end of this row turns
           // mIsConsult on again.
           startVision();
           sce()->mIsConsult = false;
           sce()->mSpiritHintFailureCount = 2;
         },
         4, [] { sce()->mIsConsult = true; }},
        {"the hint test without the unit", 546, {4}, nullptr, GOES_ON, nullptr},
        // This fixture has no movie: the positioned movie waits for it.
        {"a positioned movie", 548, {12}, [] { startVision(); }, 0,
         [] {
           // The expected result of this row is 0: the script is still held by 548 when these
           // checks run.
           EXPECT_EQ(sv()->mTutorialFrame, 12u);
           EXPECT_EQ(sv()->mPlayState, uSpiritVision::RUN_POSITIONED);
           EXPECT_TRUE(sv()->isPositionMovie());
           EXPECT_FALSE(sv()->isOperable()) << "play state 2";
         }},
        {"the positioned movie's close", 549, {}, [] { startVision()->mPlayState = uSpiritVision::RUN_POSITIONED; },
         GOES_ON,
         [] {
           // The play state was set by hand, so the close is tested without a 548 before it. It
           // has to mark the play as ended, go back to idle and drop the system flag.
           EXPECT_EQ(sv()->mEnded, 1);
           EXPECT_EQ(sv()->mPlayState, uSpiritVision::RUN_IDLE);
           EXPECT_FALSE(sAppFlag::isSystemFlag(uSpiritVision::SHOW_SYS_FLAG));
         }},
        {"a tutorial step that ends at once", 550, {1}, [] { startVision(); }, GOES_ON,
         [] { EXPECT_EQ(sv()->mTutorialNo, 1); }},
        {"a tutorial step without a routine", 550, {10}, [] { startVision(); }, GOES_ON,
         [] { EXPECT_EQ(sv()->mTutorialNo, 10); }},
        {"a step past the tutorial", 550, {16}, [] { startVision(); }, GOES_ON,
         [] { EXPECT_EQ(sv()->mTutorialNo, -1); }},
        {"the miss kind", 587, {3, 7}, [] { startVision()->mMissKind = 3; }, 7, nullptr},
        {"another miss kind", 587, {3, 7}, [] { startVision()->mMissKind = 2; }, GOES_ON, nullptr},
        {"the tutorial's end without the unit", 592, {}, nullptr, GOES_ON, nullptr},
    };
  }
};

TEST_F(SpiritCommandsTest, TheCommandsAndTheirTests) {
  if (!render) GTEST_SKIP() << "no GL";
  // The index ties a row to its label, kFirstCase + i. The order within a turn matters: fresh()
  // would delete a unit prepared before it, and the check needs the state the command left.
  for (u32 i = 0; i < mCases.size(); ++i) {
    const Case& c = mCases[i];
    SCOPED_TRACE(std::to_string(c.id) + " " + c.what);
    fresh();
    if (c.before) c.before();
    EXPECT_EQ(runLabel(kFirstCase + i), c.label);
    if (c.after) c.after();
  }
}

// A test holds at the frame of its command: the jump comes the frame after.
TEST_F(SpiritCommandsTest, TheJumpComesAtTheNextFrame) {
  if (!render) GTEST_SKIP() << "no GL";
  fresh();
  startVision()->mMissKind = 3;
  // Starts the script directly because runLabel would run on through the jump, and the frame of
  // the command itself could not be seen.
  ASSERT_TRUE(player->setScript(0, 0, caseLabel("the miss kind"), false));
  u32 frames = 0;
  // Stops at the frame in which 587 becomes the waiting routine. The limit of 60 keeps the test
  // from hanging if the command is not reached.
  while (player->mLabelNo != 7 && frames < 60) {
    step();
    ++frames;
    if (player->mExtendRoutine == 587) break;
  }
  ASSERT_EQ(player->mExtendRoutine, 587u) << "waiting in its routine";
  EXPECT_NE(player->mLabelNo, 7u);
  steps(2);
  EXPECT_EQ(player->mLabelNo, 7u);
}

// 529 waits until the pointing has ended the play; 592 covers the screen,
// runs the end routine and waits for it.
TEST_F(SpiritCommandsTest, APlayWaitsForItsEndAndTheTutorialsEndForTheEndRoutine) {
  if (!render) GTEST_SKIP() << "no GL";
  fresh();
  uSpiritVision* v = startVision(0);
  // Without clearing this leftover, 529 would take the earlier play's end for its own and go on at
  // once.
  v->mEnded = 1;  // a play before this one
  EXPECT_EQ(runLabel(labelAfterCases(PLAY_1), 80), 0) << "waits";
  EXPECT_TRUE(isWaiting(529));
  EXPECT_EQ(v->mEnded, 0);
  EXPECT_EQ(v->mWatchOnly, 0) << "type 1 clears it";
  EXPECT_TRUE(v->isStartWait()) << "this fixture has no movie: the start waits for it";
  // Takes the place of the pointing. From here the script is continued with runOn; a second
  // runLabel would start the command anew and clear mEnded again.
  v->finishPlay();
  EXPECT_EQ(runOn(labelAfterCases(PLAY_1), 10), GOES_ON);
  EXPECT_EQ(v->mEnded, 1);

  // Five frames reach the end routine but not its end, so the wait can be looked at; the 40 frames
  // further down let it finish.
  EXPECT_EQ(runLabel(labelAfterCases(FINISH_TUTORIAL), 5), 0);
  EXPECT_TRUE(isWaiting(592));
  EXPECT_EQ(v->mEnded, 0);
  EXPECT_TRUE(v->isEndRoutine()) << "after the cover's frame";
  EXPECT_EQ(runOn(labelAfterCases(FINISH_TUTORIAL), 40), GOES_ON);
  EXPECT_EQ(v->mEnded, 1);
  EXPECT_FALSE(v->isExecute());

  // The unit going away ends the wait at once.
  EXPECT_EQ(runLabel(labelAfterCases(PLAY_1), 5), 0);
  // The wait has to notice that the unit is gone, or the script would hang on an end that no unit
  // can report. v is not used past this line.
  uSpiritVision::endSpiritVision();
  EXPECT_EQ(runOn(labelAfterCases(PLAY_1), 3), GOES_ON);
}

TEST_F(SpiritCommandsTest, ATutorialStepForThePlayerWaitsForIt) {
  if (!render) GTEST_SKIP() << "no GL";
  fresh();
  uSpiritVision* v = startVision(0);
  EXPECT_EQ(runLabel(labelAfterCases(TUTORIAL_2), 20), 0);
  EXPECT_TRUE(isWaiting(550));
  EXPECT_EQ(hub()->getSpiritVisionTutorial(), 2);
  EXPECT_TRUE(v->isTutorialExecute());
  // Only the third assertion ends it, once the panel is at rest.
  ASSERT_NE(v->getAssertionPanel(), nullptr);
  // The scroll position counts from 0: at 1 the second assertion is shown and the step holds for
  // five more frames, at 2 the third is shown and the step ends.
  v->getAssertionPanel()->mScrollPos = 1;
  EXPECT_EQ(runOn(labelAfterCases(TUTORIAL_2), 5), 0);
  v->getAssertionPanel()->mScrollPos = 2;
  EXPECT_EQ(runOn(labelAfterCases(TUTORIAL_2), 5), GOES_ON);
  EXPECT_FALSE(v->isTutorialExecute());
}

// 537 shows the list as it will read: kept rows, a new row and a changed
// row with its old and new name, then commits and waits for the panel.
TEST_F(SpiritCommandsTest, ThePanelShowsOneRowPerAssertion) {
  if (!render) GTEST_SKIP() << "no GL";
  fresh();
  uSpiritVision* v = startVision(0);
  // Segment 1 gives 1, 2 and 3. Inserting 9 before 3 and marking 2 leaves 1, 2, 9, 3 with two
  // pending marks, which become the ADD and CHANGE rows below.
  v->setSegment(1);
  v->addAssertion(3, 9, 0);
  v->changeAssertion(2);
  hub()->createSpiritAssertionChangeGUI();  // an old panel is replaced
  const cUnit* old = hub()->getSlot(sAppUnit::SLOT_SpiritAssertionChangeGUI);
  const uSpiritAssertionChangeGUI* panel = nullptr;
  // Read while the panel is up, because the controller is back in state 1 when the command has
  // ended.
  s32 stateWhileShown = -1;
  EXPECT_EQ(runLabel(labelAfterCases(PANEL), 12), 0);
  EXPECT_TRUE(isWaiting(537));
  panel = sAppUnit::findSlot<uSpiritAssertionChangeGUI>(sAppUnit::SLOT_SpiritAssertionChangeGUI);
  ASSERT_NE(panel, nullptr);
  EXPECT_NE(static_cast<const cUnit*>(panel), old);
  stateWhileShown = ctrl->getState();
  struct Row {
    s32 kind;
    const char* name;
    const char* newName;
  };
  // A label's numbers are the segment, the assertion and its change: AST_1_2_1 is assertion 2 of
  // segment 1 after its change. Kept and new rows leave the second name empty.
  const Row rows[] = {{uSpiritAssertionChangeGUI::KIND_KEPT, "AST_1_1_0", ""},
                      {uSpiritAssertionChangeGUI::KIND_CHANGE, "AST_1_2_0", "AST_1_2_1"},
                      {uSpiritAssertionChangeGUI::KIND_ADD, "AST_1_9_0", ""},
                      {uSpiritAssertionChangeGUI::KIND_KEPT, "AST_1_3_0", ""}};
  ASSERT_EQ(panel->getRowNum(), 4u);
  for (u32 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(panel->getRow(i).mKind, rows[i].kind);
    EXPECT_STREQ(panel->getRow(i).mLabel, rows[i].name);
    EXPECT_STREQ(panel->getRow(i).mNewLabel, rows[i].newName);
  }
  // The list is already committed while the panel still shows AST_1_2_0. The rows must be built
  // before the commit, since afterwards the list knows assertion 2 only as 2.1.
  EXPECT_EQ(listed(), "1.0 2.1 9.0 3.0") << "committed";
  EXPECT_EQ(stateWhileShown, 51);
  // Each change waits for the page-clear panel's tap, given here as it gives it.
  u32 taps = 0;
  // Looks the panel up again each time, as it disappears during the run. Checking mInputDone
  // counts a wait once even if it lasts several frames.
  auto tap = [&] {
    if (uSpiritAssertionChangeGUI* g = sAppUnit::findSlot<uSpiritAssertionChangeGUI>(sAppUnit::SLOT_SpiritAssertionChangeGUI))
      if (g->mWaitInput && !g->mInputDone) g->mInputDone = true, ++taps;
  };
  // Assertion 1, a kept row in front, asks for no tap; assertion 3 is kept too but gets one as the
  // last row.
  EXPECT_EQ(runOn(labelAfterCases(PANEL), 400, tap), GOES_ON) << "ends when the panel has gone";
  EXPECT_EQ(taps, 3u) << "the changed row, the new row and the last row";
  EXPECT_FALSE(hub()->isExistSpiritAssertionChangeGUI());
  EXPECT_EQ(ctrl->getState(), 1);
}

// 539: the court positions fall silent while the demo plays its timeline
// (the bundle's, which sends its end event on its last frames) and are given
// back with the message window when it has ended.
TEST_F(SpiritCommandsTest, TheOracleDemo) {
  if (!render) GTEST_SKIP() << "no GL";
  fresh();
  // The character starts out playable, so that its silence during the demo is the command's doing
  // and its return can be seen afterwards.
  uCharacter* c = add(12);
  c->mStagePos = 17;
  c->setSePlayFlag(true);
  EXPECT_EQ(runLabel(labelAfterCases(ORACLE), 12), 0);
  EXPECT_TRUE(isWaiting(539));
  const uOracleDemo* demo = sAppUnit::findSlot<uOracleDemo>(sAppUnit::SLOT_OracleDemo);
  ASSERT_NE(demo, nullptr);
  EXPECT_STREQ(demo->getTimelinePath(), "scene\\event\\event9200\\event_9200_eng");
  EXPECT_TRUE(demo->hasTimeline());
  EXPECT_FALSE(demo->mEnd);
  EXPECT_FALSE(c->isPlayable());
  EXPECT_EQ(ctrl->getState(), 19);
  // Changed in the middle of the demo so that the reset at its end shows: the talking character
  // goes from 4 to 0, the text sound from 2 to 7 and the name tag from 3 to 10.
  player->mTalkChrID = 4;
  player->mTalkTextSE = 2;
  units->getMsgWndGUI()->setNameTag(3);
  bool ended = false;
  // Samples mEnd during the run, because the demo can no longer be asked once the command has
  // ended. The flag keeps the first true it sees, which tells an end by the event from one by the
  // last frame.
  EXPECT_EQ(runOn(labelAfterCases(ORACLE), 200,
                  [&] {
                    const uOracleDemo* d = sAppUnit::findSlot<uOracleDemo>(sAppUnit::SLOT_OracleDemo);
                    ended = ended || (d && d->mEnd);
                  }),
            GOES_ON);
  EXPECT_TRUE(ended) << "ended by the event";
  EXPECT_TRUE(c->isPlayable());
  EXPECT_EQ(player->mTalkChrID, 0);
  EXPECT_EQ(player->mTalkTextSE, 7);
  EXPECT_EQ(units->getMsgWndGUI()->mNameTagID, 10u);
  EXPECT_EQ(ctrl->getState(), 1);
}

// The wait's end without the event: a timeline that never sends 0 is over
// at its last frame, a missing one at once; event values other than 0 do
// nothing.
TEST_F(SpiritCommandsTest, TheOracleDemoWithoutItsEndEvent) {
  if (!render) GTEST_SKIP() << "no GL";
  fresh();
  units->createOracleDemo();
  uOracleDemo* demo = sAppUnit::findSlot<uOracleDemo>(sAppUnit::SLOT_OracleDemo);
  ASSERT_NE(demo, nullptr);
  ASSERT_TRUE(demo->loadScheduler(kSilentTimeline, false));
  // isOver covers both ways to finish, while mEnd records the event alone. Here the first must
  // become true and the second stay false.
  u32 frames = 0;
  while (!demo->isOver() && frames < 100) step(), ++frames;
  EXPECT_TRUE(demo->isOver());
  EXPECT_FALSE(demo->mEnd) << "event 1 is not the end";
  // With 20 frames in the timeline, 18 to 22 are accepted. The lower bound catches a demo that
  // counts as over from the start.
  EXPECT_GE(frames, kSilentFrames - 2);
  EXPECT_LE(frames, kSilentFrames + 2);
  EXPECT_FALSE(demo->isBusy());

  // A failed load also drops the timeline loaded before. Keeping the old one would leave the
  // script waiting on a piece that was not asked for.
  EXPECT_FALSE(demo->loadScheduler("scene\\event\\test\\missing", false));
  EXPECT_FALSE(demo->hasTimeline());
  EXPECT_TRUE(demo->isOver()) << "nothing to wait for";
  // Sent by hand with no timeline loaded: the value 0 alone sets the end.
  demo->onTimelineEvent(0);
  EXPECT_TRUE(demo->mEnd);
  units->deleteOracleDemo();
  step();
}

}  // namespace

namespace {

// The unit's save block: the choice and the selection come back with
// loadState, the list with the restore; the kind is the store's.
TEST(SpiritVisionSave, TheBlockCarriesTheChoiceAndTheList) {
  uSpiritVision v;
  v.mKind = 2;
  v.mSegment = 1;
  v.mPlayState = uSpiritVision::RUN_IDLE;
  v.mDecided = true;
  v.mHintUsed = true;
  v.mSenseTag.mData = cSenseTag::Data{4, 2, uSpiritVision::SPECIAL_OBJECT, 3};
  v.mHitId = 12;
  v.mPointPos = KxVector3(10.5f, 20.25f, 0.0f);
  v.mAssertionTag.mData = cAssertionTag::Data{3, 1};
  v.mAnswer = 2;
  v.mPanelSelect = 1;
  // The list is built to hold both kinds of mark: assertion 1 with a requested change, and
  // assertion 6, appended with change 2, as new.
  v.getAssertionMgr().reset(1, 87);
  v.getAssertionMgr().add(1, 0);
  v.addAssertion(-1, 6, 2);
  v.changeAssertion(1);
  u8 bytes[uSpiritVision::SAVE_SIZE];
  // Filled with a value other than 0 first, so that the zeros checked below come from the clearing
  // and not from the array's start.
  std::fill(std::begin(bytes), std::end(bytes), u8(0xee));
  cSaveBlock block(bytes, sizeof bytes);
  block.clear();
  v.saveState(block);
  EXPECT_EQ(kxRead32(bytes + 4), 2u) << "the kind at 4";
  EXPECT_EQ(kxRead32(bytes + 8), 1u) << "the segment at 8";
  EXPECT_EQ(kxRead32(bytes + 96), 2u) << "the count at 96";
  // Entries take 12 bytes from offset 100, with the mark at 8 within an entry. The third is at 100
  // + 2 * 12 = 124, and the room for eight ends at 196, where the selection follows.
  EXPECT_EQ(kxRead32(bytes + 124), 0u) << "the third entry is 0";
  EXPECT_EQ(kxRead32(bytes + 196), 1u) << "the selection at 196";
  for (u32 at = uSpiritVision::BLOCK_SIZE; at < sizeof bytes; ++at) EXPECT_EQ(bytes[at], 0) << at;

  uSpiritVision back;
  back.mKind = 2;  // as the store starts it
  ASSERT_TRUE(back.loadState(cSaveBlockView(bytes, sizeof bytes)));
  EXPECT_EQ(back.mSegment, 1);
  EXPECT_TRUE(back.mDecided);
  EXPECT_FALSE(back.mHintShown);
  EXPECT_TRUE(back.mHintUsed);
  EXPECT_EQ(back.mSenseTag.mData.mSenseWaveKind, 3);
  EXPECT_EQ(back.mHitId, 12);
  EXPECT_FLOAT_EQ(back.mPointPos.y, 20.25f);
  EXPECT_EQ(back.mAssertionTag.mData.mChangeNo, 1u);
  EXPECT_EQ(back.mAnswer, 2);
  EXPECT_EQ(back.mPanelSelect, 1u);
  // Loading is split in two: loadState brings the plain values and leaves the list and the restore
  // step at 0, and restoreState brings the list later.
  EXPECT_EQ(back.mRestoreStep, 0u);
  EXPECT_EQ(back.getAssertionMgr().mAssertionNum, 0u) << "the list waits for the restore";
  // Before its set-up the restore waits: the set-up fills the segment's list.
  EXPECT_TRUE(back.restoreState(cSaveBlockView(bytes, sizeof bytes)));
  EXPECT_EQ(back.getAssertionMgr().mAssertionNum, 0u);
  // Set by hand in place of the set-up frame, as this unit is in no hub. restoreState gives true
  // while it has to be called again and false when it is done.
  back.setBeFlag(cUnit::STATE_ACTIVE);
  // No play ran: one restore step brings the list and is done.
  EXPECT_FALSE(back.restoreState(cSaveBlockView(bytes, sizeof bytes)));
  EXPECT_FALSE(back.isExecute());
  const Mgr& m = back.getAssertionMgr();
  EXPECT_EQ(m.mPhase, 1u);
  EXPECT_EQ(m.mBacklogLabel, 87);
  ASSERT_EQ(m.mAssertionNum, 2u);
  // The marks come back unapplied, so a change asked for before the save can still be shown and
  // committed after loading.
  EXPECT_EQ(m.mAssertion[0].mReqChange, Mgr::REQ_CHANGE);
  EXPECT_EQ(m.mAssertion[1].getNo(), 6);
  EXPECT_EQ(m.mAssertion[1].mReqChange, Mgr::REQ_NEW);
}

// A damaged block is refused whole and changes nothing.
TEST(SpiritVisionSave, ARefusedBlockChangesNothing) {
  uSpiritVision v;
  v.mKind = 2;  // three segments
  // The last segment this kind allows. The block has to pass the check as it stands, so that a
  // refusal below comes from the one value a row changes.
  v.mSegment = 2;
  v.getAssertionMgr().reset(2, -1);
  v.getAssertionMgr().add(1, 0);
  u8 bytes[uSpiritVision::SAVE_SIZE] = {};
  cSaveBlock block(bytes, sizeof bytes);
  v.saveState(block);
  ASSERT_TRUE(uSpiritVision::checkState(cSaveBlockView(bytes, sizeof bytes)));
  struct Bad {
    const char* what;
    u32 offset;
    u32 value;
  };
  // Most values lie one past their limit. The huge count would be negative as a signed number and
  // slip under a plain upper bound; the last row changes the mark of the list's one entry, at 100
  // + 8.
  const Bad bads[] = {{"a kind past 6", 4, 7},
                      {"a segment past the kind's three", 8, 3},
                      {"a negative segment", 8, 0xffffffffu},
                      {"a play state past 2", 0, 3},
                      {"a panel selection of 10", 196, 10},
                      {"nine assertions", 96, 9},
                      {"a huge count", 96, 0x80000000u},
                      {"an unknown mark", 100 + 8, 3}};
  for (const Bad& b : bads) {
    SCOPED_TRACE(b.what);
    u8 copy[sizeof bytes];
    std::copy(std::begin(bytes), std::end(bytes), copy);
    // Works on a copy, so the damage of one row doesn't carry over into the next.
    cSaveBlock(copy, sizeof copy).putU32(b.offset, b.value);
    EXPECT_FALSE(uSpiritVision::checkState(cSaveBlockView(copy, sizeof copy)));
    uSpiritVision other;
    other.mKind = 2;
    // Differs from the block's segment 2, as the other values here differ from the block's too. A
    // load that stored something before finding the damage would show.
    other.mSegment = 1;
    other.mPanelSelect = 4;
    other.mAnswer = 3;
    EXPECT_FALSE(other.loadState(cSaveBlockView(copy, sizeof copy)));
    EXPECT_EQ(other.mSegment, 1);
    EXPECT_EQ(other.mPanelSelect, 4u);
    EXPECT_EQ(other.mAnswer, 3);
    EXPECT_EQ(other.mPlayState, uSpiritVision::RUN_IDLE);
  }
  // A short block is refused too.
  EXPECT_FALSE(uSpiritVision::checkState(cSaveBlockView(bytes, uSpiritVision::BLOCK_SIZE - 1)));
  // Kind 5 has no table and keeps segment 0.
  cSaveBlock(bytes, sizeof bytes).putU32(4, 5);
  // The kind is now 5, which has just the one segment: 0 passes and 1 is refused.
  cSaveBlock(bytes, sizeof bytes).putU32(8, 0);
  EXPECT_TRUE(uSpiritVision::checkState(cSaveBlockView(bytes, sizeof bytes)));
  cSaveBlock(bytes, sizeof bytes).putU32(8, 1);
  EXPECT_FALSE(uSpiritVision::checkState(cSaveBlockView(bytes, sizeof bytes)));
}

}  // namespace

namespace {

// Every id of the spirit-vision, point-out and puzzle-box families has its
// handler, and a routine exactly where the command waits.
TEST(CommandTables, TheSpiritPointOutAndPuzzleBoxFamiliesAreInstalled) {
  // Called here so that the test doesn't depend on another one having filled the table before it.
  uScriptPlayer::installCommands();
  const std::vector<s32> ids = {528, 529, 530, 531, 532, 533, 534, 535, 536, 537, 538, 539, 543, 545, 546, 547, 548,
                                549, 550, 587, 592, 562, 563, 564, 565, 566, 567, 568, 570, 571, 572, 573, 574, 575};
  for (s32 id : ids) {
    EXPECT_TRUE(uScriptPlayer::getHandler(id)) << id;
    // Comparing the two answers catches both errors: a waiting command without a routine, which
    // would not hold the script, and a routine on a command that should not wait.
    EXPECT_EQ(uScriptPlayer::getRoutine(id) != nullptr, uScriptPlayer::hasWaitRoutine(u32(id))) << id;
  }
}

}  // namespace
