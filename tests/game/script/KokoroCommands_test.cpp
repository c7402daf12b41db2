// The emotion-scope commands as the player runs them: the mode started and
// ended after the play, the answer's jump, the scope's settings and modes,
// and the opening demo's steps and waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/special/uKokoroDemoGUI.h"
#include "game/special/uKokoroScope.h"
#include "tests/game/script/InsightCommandsRoad.h"

namespace {

using kxtest::CourtScriptFixture;
using Case = CourtScriptFixture::Case;
constexpr s32 GOES_ON = CourtScriptFixture::GOES_ON;

sScenario* sce() { return sScenario::get(); }
sAppUnit* hub() { return sAppUnit::get(); }
uKokoroScope* scope() { return sAppUnit::findSlot<uKokoroScope>(sAppUnit::SLOT_KokoroScope); }
uKokoroDemoGUI* demo() { return sAppUnit::findSlot<uKokoroDemoGUI>(sAppUnit::SLOT_KokoroDemoGUI); }

// The opening demo's states: which wait, and what they leave in the demo.
// Without its layout every animation counts as ended.
struct DemoStep {
  u32 id;
  std::vector<s32> args;
  bool waits;
  u8 stateAfter;  // the demo's state once the text goes on
  bool ready;
};
using D = uKokoroDemoGUI;
const std::vector<DemoStep>& demoSteps() {
  static const std::vector<DemoStep> steps = {
      {402, {0}, true, D::STATE_IDLE, false},  // an opening that never says ready ends with its state
      {402, {2}, true, D::STATE_IDLE, true},
      {402, {3}, false, D::STATE_IDLE, false},
      {406, {}, false, D::STATE_RESULT, false},  // result 0 stays
      {407, {}, true, D::STATE_IDLE, false},
      {423, {1, 20, 80}, true, D::STATE_IDLE, false},
      {423, {8, 0, 100}, false, D::STATE_IDLE, false},  // no such counting kind
      {437, {}, true, D::STATE_IDLE, false},
  };
  return steps;
}

class KokoroCommandsTest : public kxtest::ModeCommandFixture {
 protected:
  enum : u32 { START_AND_ANSWER, END, INPUT, MODE1, DEMO_STEPS };
  void moreLabels(ScriptFixture& s) override {
    s.label("start and answer").text("A").command(516, {2}).command(521, {3, 4, 5}).command(518, {1}).command(520);
    endCase(s);
    s.label("end").text("A").command(517);
    endCase(s);
    addCase(s, "input", 520, {});
    addCase(s, "mode 1", 664, {1});
    for (const DemoStep& st : demoSteps()) addCase(s, "demo " + std::to_string(st.id), st.id, st.args);
  }

  // The scope and its demo as the mode's start makes them.
  using K = uKokoroScope;
  static void startMode(s32 kind) { sce()->startKokoro(kind); }

  std::vector<Case> makeCases() override {
    return {
        {"a kind past the table", 516, {5}, nullptr, GOES_ON, [] {
           EXPECT_FALSE(sce()->isKokoroMode());
           EXPECT_EQ(scope(), nullptr);
         }},
        {"a negative kind", 516, {-1}, nullptr, GOES_ON, [] { EXPECT_EQ(scope(), nullptr); }},
        // Row 0 of the table is empty: a scope without pages.
        {"scope 0", 516, {0}, nullptr, GOES_ON, [] {
           ASSERT_NE(scope(), nullptr);
           EXPECT_EQ(scope()->mScope, 0u);
           EXPECT_EQ(scope()->getPageCount(), 0u);
         }},
        {"scope 1", 516, {1}, nullptr, GOES_ON, [] {
           ASSERT_NE(scope(), nullptr);
           EXPECT_EQ(scope()->mScope, 1u);
           EXPECT_EQ(scope()->getPageCount(), 6u) << "testimony 0 the frame after";
         }},
        {"the music", 518, {1}, [] { startMode(1); }, GOES_ON, [] { EXPECT_TRUE(scope()->mBgmPending); }},
        {"a testimony", 519, {1}, [] { startMode(1); }, GOES_ON, [] {
           EXPECT_EQ(scope()->mTestimony, 1u);
           EXPECT_EQ(scope()->getPageCount(), 5u);
         }},
        {"a testimony past the scope's", 519, {9}, [] { startMode(1); }, GOES_ON,
         [] { EXPECT_EQ(scope()->getPageCount(), 0u); }},
        {"the result labels", 521, {6, 7, 8}, [] { startMode(1); }, GOES_ON,
         [] { EXPECT_EQ((std::vector<s32>(scope()->mResultLabel, scope()->mResultLabel + 3)), (std::vector<s32>{6, 7, 8})); }},
        {"the quick opening", 541, {2}, [] { startMode(1); }, GOES_ON, [] { EXPECT_TRUE(scope()->mQuickOpen); }},
        {"forward only", 665, {}, [] { startMode(1); }, GOES_ON, [] { EXPECT_TRUE(scope()->mForwardOnly); }},
        {"mode 3", 664, {3}, [] { startMode(1); }, GOES_ON, [] { EXPECT_EQ(scope()->mMode, 3u); }},
        {"mode 8 sets nothing", 664, {8}, [] { startMode(1); }, GOES_ON, [] { EXPECT_EQ(scope()->mMode, 0u); }},
        {"a negative mode sets nothing", 664, {-1}, [] { startMode(1); }, GOES_ON,
         [] { EXPECT_EQ(scope()->mMode, 0u); }},
        {"a statement", 414, {1, 2, 3, 4, 5}, nullptr, GOES_ON, [] {
           ASSERT_EQ(sce()->mStatementNum, 1);
           EXPECT_EQ(sce()->mStatement[0].condFlagNo, 2);
           EXPECT_EQ(sce()->mStatement[0].param, 5);
         }},
        // Without a scope the settings and the input do nothing.
        {"no scope: a testimony", 519, {1}, nullptr, GOES_ON, nullptr},
        {"no scope: the play", 520, {}, nullptr, GOES_ON, nullptr},
        {"no scope: a mode", 664, {1}, nullptr, GOES_ON, nullptr},
        {"no scope: forward only", 665, {}, nullptr, GOES_ON, nullptr},
        {"no demo: the opening", 402, {0}, nullptr, GOES_ON, nullptr},
    };
  }

  void freshStory() {
    sce()->endKokoro();
    resetStory();
    steps(2);
  }
};

TEST_F(KokoroCommandsTest, TheSettingCommands) {
  for (u32 i = 0; i < mCases.size(); ++i) {
    const Case& c = mCases[i];
    SCOPED_TRACE(std::to_string(c.id) + " " + c.what);
    freshStory();
    if (c.before) c.before();
    EXPECT_EQ(runLabel(kFirstCase + i), c.label);
    if (c.after) c.after();
  }
}

// The play opens on page 0, waits for input, and a failure jumps to the
// second label.
TEST_F(KokoroCommandsTest, TheScopeStartsOnPageZeroAndJumpsByTheResult) {
  freshStory();
  s32 pageShown = -1;
  EXPECT_EQ(runLabel(labelAfterCases(START_AND_ANSWER), 300,
                     [&] {
                       uKokoroScope* s = scope();
                       if (!s || !isWaiting(520) || !s->isWaitInput()) return;
                       if (pageShown < 0) pageShown = s32(s->mPageMgr.getCurrent());
                       s->mResult = K::RESULT_FAILURE;
                       s->setRoutine(K::SLOT_RESULT);
                     }),
            4);
  EXPECT_EQ(pageShown, 0);
  ASSERT_NE(scope(), nullptr);
  EXPECT_EQ(scope()->mScope, 2u);
  EXPECT_TRUE(scope()->mBgmPending);
  EXPECT_TRUE(scope()->mStarted);
  EXPECT_TRUE(sce()->isKokoroMode());
}

TEST_F(KokoroCommandsTest, AnAnswerOutsideOneToThreeEndsWithoutAJump) {
  for (s32 result : {0, 4, -1}) {
    SCOPED_TRACE(result);
    freshStory();
    startMode(1);
    scope()->setResultLabels(3, 4, 5);
    bool closed = false;
    EXPECT_EQ(runLabel(labelAfterCases(INPUT), 120,
                       [&] {
                         if (closed || !isWaiting(520)) return;
                         scope()->mResult = u32(result);
                         scope()->setRoutine(K::SLOT_CLOSE_NOW);
                         closed = true;
                       }),
              GOES_ON);
  }
}

// 517 halts a play that still runs (one that would never end by itself)
// and ends the mode once the routine is empty.
TEST_F(KokoroCommandsTest, TheEndHaltsThePlayThenEndsTheMode) {
  freshStory();
  startMode(1);
  steps(2);
  scope()->setRoutine(K::SLOT_SYNC_STOP);
  EXPECT_EQ(runLabel(labelAfterCases(END), 120), GOES_ON);
  EXPECT_FALSE(sce()->isKokoroMode());
  EXPECT_FALSE(hub()->isExistKokoroScope() || hub()->isExistKokoroDemoGUI());
}

// Mode 1 runs its own opening: the command waits until it is over.
TEST_F(KokoroCommandsTest, TheModeOneRoutineHoldsTheText) {
  freshStory();
  startMode(1);
  u32 waits = 0;
  EXPECT_EQ(runLabel(labelAfterCases(MODE1), 120, [&] { waits += isWaiting(664); }), GOES_ON);
  EXPECT_GT(waits, 1u);
  EXPECT_EQ(scope()->mMode, 1u);
  EXPECT_TRUE(scope()->mStarted && scope()->mShown);
  EXPECT_TRUE(scope()->isIdle());
}

TEST_F(KokoroCommandsTest, TheOpeningDemosStepsAndWaits) {
  for (u32 n = 0; n < demoSteps().size(); ++n) {
    const DemoStep& st = demoSteps()[n];
    SCOPED_TRACE(std::to_string(st.id) + (st.args.empty() ? "" : " " + std::to_string(st.args[0])));
    freshStory();
    startMode(1);
    bool waited = false;
    EXPECT_EQ(runLabel(labelAfterCases(DEMO_STEPS + n), 120, [&] { waited = waited || isWaiting(st.id); }), GOES_ON);
    EXPECT_EQ(waited, st.waits);
    ASSERT_NE(demo(), nullptr);
    EXPECT_EQ(demo()->getState(), st.stateAfter);
    EXPECT_EQ(demo()->isReady(), st.ready);
    if (st.id == 423 && st.args[0] < 8) {
      EXPECT_EQ((std::vector<s32>{s32(demo()->mCountKind), s32(demo()->mFrom), s32(demo()->mTo)}), st.args);
    }
  }
}

}  // namespace
