// The point-out movie and puzzle-box commands as the player runs them: the
// set-up, run, test and release of each unit, the waits the units end, and
// the fatal reports of the commands that find no unit (in a child process).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "game/framework/sAppFlag.h"
#include "game/investigation/uPuzzleBox.h"
#include "game/special/uPointOutMovie.h"
#include "tests/game/script/CourtScriptFixture.h"

namespace {

using kxtest::CourtScriptFixture;
using Case = CourtScriptFixture::Case;
constexpr s32 GOES_ON = CourtScriptFixture::GOES_ON;

sScenario* sce() { return sScenario::get(); }
uPointOutMovie* pom() { return sAppUnit::findSlot<uPointOutMovie>(sAppUnit::SLOT_PointOutMovie); }
uPuzzleBox* box() { return sAppUnit::findSlot<uPuzzleBox>(sAppUnit::SLOT_PuzzleBox); }
uPointOutMovie* startPom(std::vector<s32> answers = {}, s32 hit = -1) {
  uPointOutMovie::startPointOutMovie(0);
  for (s32 a : answers) pom()->registerAnswer(a);
  pom()->mHitID = hit;
  return pom();
}
uPuzzleBox* startBox() {
  uPuzzleBox::create();
  return box();
}
// A report as the death test's pattern.
std::string pattern(const char* text) {
  std::string out;
  for (const char* c = text; *c; ++c) {
    if (*c == '(' || *c == ')') out += '\\';
    out += *c;
  }
  return out;
}
std::vector<s32> answers() { return std::vector<s32>(pom()->mAnswer, pom()->mAnswer + uPointOutMovie::ANSWER_NUM); }

class PointOutCommandsTest : public CourtScriptFixture {
 protected:
  void fresh() {
    resetStory();
    uPointOutMovie::endPointOutMovie();
    uPuzzleBox::destroy();
    step();
  }

  // The commands that need their unit, each in its own label.
  struct Misuse {
    s32 id;
    std::vector<s32> args;
    const char* report;
  };
  static const std::vector<Misuse>& misuses() {
    static const std::vector<Misuse> list = {
        {562, {2}, "uScriptPlayer::analyzePOM_SETUP() 動画指摘の種類が不正です。\nkind=2\n"},
        {563, {0}, "uScriptPlayer::analyzePOM_EXECUTE() PointOutMovie unit is nullptr.\n"},
        {565, {1}, "uScriptPlayer::analyzePOM_REG_ANSWER() PointOutMovie unit is nullptr.\n"},
        {566, {}, "uScriptPlayer::analyzePOM_CLEAR_ANSWER() PointOutMovie unit is nullptr.\n"},
        {567, {2}, "uScriptPlayer::analyzePOM_B_CORRECT() PointOutMovie unit is nullptr.\n"},
        {568, {1, 2}, "uScriptPlayer::analyzePOM_B_HIT_ID() PointOutMovie unit is nullptr.\n"},
        {571, {}, "uScriptPlayer::analyzeBOX_EXECUTE() PuzzleBox unit is nullptr.\n"},
        {573, {2}, "uScriptPlayer::analyzeBOX_B_CORRECT() PuzzleBox unit is nullptr.\n"},
        {574, {2}, "uScriptPlayer::analyzeBOX_B_CORRECT() PuzzleBox unit is nullptr.\n"},
        {575, {}, "uScriptPlayer::analyzeBOX_OPEN() PuzzleBox unit is nullptr.\n"},
    };
    return list;
  }
  enum : u32 { EXECUTE_FIRST, EXECUTE_AGAIN, BOX_EXECUTE, BOX_OPEN, MISUSE };
  void moreLabels(ScriptFixture& s) override {
    addCase(s, "execute first", 563, {0});
    addCase(s, "execute again", 563, {1});
    addCase(s, "box execute", 571, {});
    addCase(s, "box open", 575, {});
    for (const Misuse& m : misuses()) addCase(s, "misuse", u32(m.id), m.args);
  }

  std::vector<Case> makeCases() override {
    return {
        {"the movie set up once its archive is in", 562, {1}, nullptr, GOES_ON,
         [] {
           ASSERT_NE(pom(), nullptr);
           EXPECT_EQ(pom()->mSpiritKind, 1);
           EXPECT_TRUE(sce()->mSceFlag & sScenario::SCE_FLAG_POINT_OUT_MOVIE);
         }},
        {"the movie released", 564, {}, [] { startPom(); }, GOES_ON,
         [] {
           EXPECT_EQ(pom(), nullptr);
           EXPECT_FALSE(sce()->mSceFlag & sScenario::SCE_FLAG_POINT_OUT_MOVIE);
         }},
        {"an answer", 565, {7}, [] { startPom({3}); }, GOES_ON,
         [] { EXPECT_EQ(answers(), (std::vector<s32>{3, 7, -1, -1})); }},
        {"no fifth answer", 565, {7}, [] { startPom({1, 2, 3, 4}); }, GOES_ON,
         [] { EXPECT_EQ(answers(), (std::vector<s32>{1, 2, 3, 4})); }},
        {"the answers cleared, the hit kept", 566, {}, [] { startPom({1, 2}, 2); }, GOES_ON,
         [] {
           EXPECT_EQ(answers(), (std::vector<s32>{-1, -1, -1, -1}));
           EXPECT_EQ(pom()->mHitID, 2);
         }},
        {"a right hit", 567, {3}, [] { startPom({4, 9}, 9); }, 3, nullptr},
        {"a wrong hit", 567, {3}, [] { startPom({4, 9}, 5); }, GOES_ON, nullptr},
        {"nothing chosen beside free entries", 567, {3}, [] { startPom({4}, -1); }, GOES_ON, nullptr},
        {"an answer past a free entry", 567, {3},
         [] {
           startPom({}, 9);
           pom()->mAnswer[0] = 4, pom()->mAnswer[2] = 9;
         },
         GOES_ON, nullptr},
        {"the hit id", 568, {5, 6}, [] { startPom({}, 5); }, 6, nullptr},
        {"another hit id", 568, {5, 6}, [] { startPom({}, 4); }, GOES_ON, nullptr},
        {"the box set up once its archive is in", 570, {}, nullptr, GOES_ON,
         [] {
           EXPECT_NE(box(), nullptr);
           EXPECT_TRUE(sce()->mSceFlag & sScenario::SCE_FLAG_PUZZLE_BOX);
         }},
        {"the box released", 572, {},
         [] {
           startBox();
           sAppFlag::get()->onFlag(0, 39);
         },
         GOES_ON,
         [] {
           EXPECT_EQ(box(), nullptr);
           EXPECT_FALSE(sce()->mSceFlag & sScenario::SCE_FLAG_PUZZLE_BOX);
           EXPECT_FALSE(sAppFlag::isSystemFlag(39));
         }},
        {"right", 573, {2}, [] { startBox()->mIsCorrect = true; }, 2, nullptr},
        {"not right", 573, {2}, [] { startBox()->mIsWrong = true; }, GOES_ON, nullptr},
        {"wrong", 574, {2}, [] { startBox()->mIsWrong = true; }, 2, nullptr},
        {"not wrong", 574, {2}, [] { startBox()->mIsCorrect = true; }, GOES_ON, nullptr},
    };
  }
};
using PuzzleBoxCommandsTest = PointOutCommandsTest;

TEST_F(PointOutCommandsTest, TheCommandsAndTheirTests) {
  if (!render) GTEST_SKIP() << "no GL";
  for (u32 i = 0; i < mCases.size(); ++i) {
    const Case& c = mCases[i];
    SCOPED_TRACE(std::to_string(c.id) + " " + c.what);
    fresh();
    if (c.before) c.before();
    EXPECT_EQ(runLabel(kFirstCase + i), c.label);
    if (c.after) c.after();
  }
}

// 563 holds system flag 40 while the play runs; its argument 0 brings the
// life gauge in. The fixture's files hold no point-out movie, so each play
// ends as a point-out without a hit and the wait ends (the play on the
// bundle's movies: tests/game/special/uPointOutMoviePlay_test.cpp).
TEST_F(PointOutCommandsTest, APlayWaitsForItsEnd) {
  if (!render) GTEST_SKIP() << "no GL";
  fresh();
  uPointOutMovie* m = startPom({4}, 4);
  m->mFinished = true;  // a play before this one
  EXPECT_EQ(runLabel(labelAfterCases(EXECUTE_FIRST), 5), 0);
  EXPECT_TRUE(isWaiting(563));
  EXPECT_TRUE(m->mShowGauge);
  EXPECT_FALSE(m->mFinished);
  EXPECT_TRUE(sAppFlag::isSystemFlag(40));
  EXPECT_TRUE(m->isBusy());
  EXPECT_EQ(runOn(labelAfterCases(EXECUTE_FIRST), 400), GOES_ON);
  EXPECT_FALSE(sAppFlag::isSystemFlag(40));
  EXPECT_TRUE(m->mFinished);
  EXPECT_EQ(m->mHitID, -1);
  EXPECT_FALSE(m->isExecute());

  EXPECT_EQ(runLabel(labelAfterCases(EXECUTE_AGAIN), 5), 0);
  EXPECT_FALSE(m->mShowGauge);
  uPointOutMovie::endPointOutMovie();
  EXPECT_EQ(runOn(labelAfterCases(EXECUTE_AGAIN), 3), GOES_ON) << "the unit gone ends the wait";
  EXPECT_FALSE(sAppFlag::isSystemFlag(40));
}

// A box whose archive holds no camera list has no camera: its plays and its
// opening end at once with neither result, so the script goes on.
TEST_F(PuzzleBoxCommandsTest, WithoutItsCameraListThePlaysAndTheOpeningEndAtOnce) {
  if (!render) GTEST_SKIP() << "no GL";
  fresh();
  uPuzzleBox* b = startBox();
  b->mIsCorrect = true;
  step();  // the box's set-up
  EXPECT_EQ(b->getCamera(), nullptr);
  for (u32 label : {labelAfterCases(BOX_EXECUTE), labelAfterCases(BOX_EXECUTE), labelAfterCases(BOX_OPEN)}) {
    EXPECT_EQ(runLabel(label, 5), GOES_ON);
    EXPECT_TRUE(b->mIsEnd);
    EXPECT_FALSE(b->mIsCorrect) << "cleared by the start";
    EXPECT_FALSE(b->mIsWrong);
  }
  uPuzzleBox::destroy();
}

TEST_F(PointOutCommandsTest, ACommandWithoutItsUnitEndsInTheFatalReport) {
  if (!render) GTEST_SKIP() << "no GL";
  fresh();
  for (u32 n = 0; n < misuses().size(); ++n) {
    SCOPED_TRACE(misuses()[n].id);
    EXPECT_EXIT(
        {
          setDebugReportHandler(&gKxDebugChannel, [](const char* text, void*) { std::fputs(text, stderr); }, nullptr);
          player->setScript(0, 0, labelAfterCases(MISUSE + n), false);
          steps(10);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), pattern(misuses()[n].report));
  }
}

// The box's set-up failures that only a broken program reaches stay fatal.
TEST_F(PuzzleBoxCommandsTest, TheSetUpsProgramErrorsEndInTheFatalReport) {
  if (!render) GTEST_SKIP() << "no GL";
  fresh();
  for (u32 disp : {0u, 1u}) {
    SCOPED_TRACE(disp);
    EXPECT_EXIT(
        {
          setDebugReportHandler(&gKxDebugChannel, [](const char* text, void*) { std::fputs(text, stderr); }, nullptr);
          fade->mpMasterFader[disp] = nullptr;
          uPuzzleBox::create();
          steps(2);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1),
        pattern(disp == 0 ? "uPuzzleBox::setup() mpMasterFader is nullptr.\n"
                          : "uPuzzleBox::setup() mpMasterFaderSub is nullptr.\n"));
  }
}

}  // namespace
