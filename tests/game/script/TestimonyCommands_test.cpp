// The testimony and choice commands as the player runs them from a script:
// the table of cases, then the testimony step with the emotion scope.
#include <gtest/gtest.h>

#include "game/court/cChoiceTable.h"
#include "game/framework/sAppFlag.h"
#include "game/script/uBackLogGUI.h"
#include "game/special/uKokoroScope.h"
#include "tests/game/script/CourtScriptFixture.h"

namespace {

using kxtest::CourtScriptFixture;
using Case = CourtScriptFixture::Case;
// Stands in the table where the player is expected to make no jump. A plain number in the same
// place is the label the command must lead to.
constexpr s32 GOES_ON = CourtScriptFixture::GOES_ON;

sScenario* sce() { return sScenario::get(); }

// Statements on labels 1, 2 and 3 with keys 11, 12, 13; the second one's
// story flag (1, 7) decides whether it is active.
void threeStatements(bool secondActive = true) {
  // The numbers after the flag pair are the label and the key. The pair (0, 0) acts as no
  // condition: the first and third statements count as active with no flag set.
  sScenario* s = sce();
  s->addStatement(0, 0, 1, 11, 0);
  s->addStatement(1, 7, 2, 12, 0);
  s->addStatement(0, 0, 3, 13, 0);
  // With false the flag is left alone, not cleared, so the cases with an inactive second statement
  // rely on (1, 7) being off beforehand.
  if (secondActive) sAppFlag::get()->onFlag(1, 7);
}

u32 logNum() {
  const uBackLogGUI* log = sAppUnit::get()->getBackLogGUI().get();
  return log ? log->mLogNum : 0u;
}
// Carries the log count from a case's setup to its check. The two are separate lambdas that
// capture by value, so they can't share it through a local. chosen() writes it; logged() and
// noLog() compare against it.
u32 sLogNumBefore = 0;

const uBackLogGUI::cBackLogInfo* lastLog() {
  const uBackLogGUI* log = sAppUnit::get()->getBackLogGUI().get();
  if (!log || log->mLogNum == 0) return nullptr;
  // mLogNext is the slot the next entry will take, so the newest entry is one before it in the
  // ring. LOG_MAX is added first to keep the sum from going negative: with mLogNext at 0 the
  // result is LOG_MAX - 1.
  return &log->getInfo(u32(log->mLogNext + s32(uBackLogGUI::LOG_MAX) - 1) % uBackLogGUI::LOG_MAX);
}

class TestimonyCommandsTest : public CourtScriptFixture {
 protected:
  void SetUp() override {
    // Rows 0 and 1 exist, which makes row 9 in the cases one past the table. The third value is
    // the label the log entry must carry (40 or 50), and the -1 is the negative flag.
    nChoiceTable::setRows({{100, 4, 40, 0}, {101, 5, 50, -1}});
    CourtScriptFixture::SetUp();
  }
  void TearDown() override {
    CourtScriptFixture::TearDown();
    // The rows are set through a static table rather than a member of the fixture, so they would
    // outlive this test if they were not emptied.
    nChoiceTable::setRows({});
  }

  std::vector<Case> makeCases() override {
    // Fills three slots with labels 1, 2 and 3 and picks one. The row under test sits in slot 1,
    // so a jump to label 2 shows that the picked slot was used, not the first. Slots 3 and -1 fall
    // just outside the list.
    auto chosen = [](s32 slot, s32 row, bool used = true) {
      return [=] {
        sScenario* s = sce();
        s->addChoice(0, 1);
        s->addChoice(row, 2);
        s->addChoice(1, 3);
        // Cleared after the adding, so an unused slot still holds a valid row and label and
        // differs from a used one by this field alone.
        s->mChoice[1].enable = used ? 1 : 0;
        s->mChoiceNo = slot;
        s->mChoicePicked = 1;  // as the choice panel leaves it
        sLogNumBefore = logNum();
      };
    };
    auto logged = [](s32 index, u32 label) {
      return [=] {
        const uBackLogGUI::cBackLogInfo* e = lastLog();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(logNum(), sLogNumBefore + 1);
        EXPECT_EQ(e->scriptType, 13);
        EXPECT_EQ(e->index, u32(index));
        EXPECT_EQ(e->labelNo, label);
        EXPECT_EQ(e->pageNo, 0u);
        EXPECT_EQ(e->nameTag, 10);
      };
    };
    // Also used with row 9, where the jump to label 2 still happens: the label comes from the
    // slot, and the missing table row costs just the log entry.
    auto noLog = [] { EXPECT_EQ(logNum(), sLogNumBefore); };
    auto answers = [](bool statementAnswered, bool itemAnswered) {
      return [=] {
        threeStatements();
        sScenario* s = sce();
        s->mStatementNo = 0;
        // The current statement, index 0, has key 11, so key 99 belongs to no statement. The item
        // is matched apart from the key: with 99 and item 5 the item has an answer but the
        // statement has none, and the command takes its first label. Item 6 has no answer.
        s->addAnswer(statementAnswered ? 11 : 99, 0, 5);
        s->mPresentKind = 0;
        s->mPresentId = itemAnswered ? 5 : 6;
      };
    };
    // Each row gives a name, the command number, its arguments, the setup, the expected label or
    // GOES_ON, and the checks. A nullptr stands for no setup or no checks.
    return {
        {"empty the choices", 221, {},
         [] {
           sce()->addChoice(3, 4);
           sce()->mChoicePicked = 1;
         },
         GOES_ON,
         [] {
           EXPECT_EQ(sce()->countEnabledSlots(), 0);
           EXPECT_EQ(sce()->mChoicePicked, 0) << "nothing picked";
         }},
        {"a choice", 222, {7, 5}, [] { sce()->addChoice(3, 4); }, GOES_ON,
         [] {
           EXPECT_EQ(sce()->mChoice[1].id, 7);
           EXPECT_EQ(sce()->mChoice[1].labelNo, 5);
           EXPECT_EQ(sce()->mChoice[1].enable, 1);
         }},
        {"a fourth choice", 222, {7, 5},
         [] {
           for (s32 i = 0; i < 3; ++i) sce()->addChoice(i, i + 1);
         },
         GOES_ON,
         [] {
           // The list holds three, so the fourth choice is dropped and the earlier ones keep their
           // slots.
           for (s32 i = 0; i < 3; ++i) EXPECT_EQ(sce()->mChoice[i].id, i);
         }},
        {"the chosen answer", 223, {}, chosen(1, 0), 2, logged(5, 40)},
        {"a row with a negative flag", 223, {}, chosen(1, 1), 2, logged(0, 50)},
        {"a row past the table", 223, {}, chosen(1, 9), 2, noLog},
        {"a slot past the list", 223, {}, chosen(3, 0), GOES_ON, noLog},
        {"a negative slot", 223, {}, chosen(-1, 0), GOES_ON, noLog},
        {"an unused slot", 223, {}, chosen(1, 0, false), GOES_ON, noLog},

        {"back label", 229, {3, 6}, nullptr, GOES_ON,
         [] {
           EXPECT_EQ(sce()->mPsychoInfo.mPair[0], 3);
           EXPECT_EQ(sce()->mPsychoInfo.mPair[1], 6);
         }},

        {"new testimony", 240, {},
         [] {
           threeStatements();
           sScenario* s = sce();
           s->mStatementNo = 2;
           s->mStatementTitleNo = 2;
           s->addAnswer(11, 0, 5);
           s->setHintTarget(11);
           s->mIsConsulted = 1;
           // Two bits are set so that the check can tell clearing one bit from zeroing the whole
           // field: 0x10 must go and 0x1 must stay.
           s->mSceFlag = 0x10 | 0x1;
         },
         GOES_ON,
         [] {
           const sScenario* s = sce();
           EXPECT_EQ(s->mStatementNum, 0);
           EXPECT_EQ(s->mStatementNo, 0);
           EXPECT_EQ(s->mStatementTitleNo, 0);
           EXPECT_EQ(s->mStatement[0].enable, 0);
           EXPECT_EQ(s->mAnswer[0].enable, 0);
           EXPECT_EQ(s->mSceFlag, 0x1u);
           EXPECT_EQ(s->mIsHintTarget, 0);
           EXPECT_EQ(s->mIsConsulted, 0);
           EXPECT_EQ(s->mHintTargetKey, 0);
         }},
        {"a statement", 241, {1, 7, 2, 4, 12, 6}, [] { sce()->addStatement(0, 0, 1, 11, 0); }, GOES_ON,
         [] {
           // Slot 0 is taken by the setup, so the command's statement lands in slot 1.
           const sScenario::cStatement& st = sce()->mStatement[1];
           EXPECT_EQ(sce()->mStatementNum, 2);
           EXPECT_EQ(st.condFlagType, 1);
           EXPECT_EQ(st.condFlagNo, 7);
           EXPECT_EQ(st.labelNo, 2);
           EXPECT_EQ(st.pressLabelNo, 4);
           EXPECT_EQ(st.key, 12);
           EXPECT_EQ(st.param, 6);
           EXPECT_EQ(st.reserved, 0);
           EXPECT_EQ(st.kind, 1);
           EXPECT_EQ(st.enable, 1);
         }},
        {"an eleventh statement", 241, {0, 0, 2, 4, 12, 6},
         [] {
           for (s32 i = 0; i < 10; ++i) sce()->addStatement(0, 0, 1, 11, 0);
         },
         GOES_ON, [] { EXPECT_EQ(sce()->mStatementNum, 10); }},
        {"the closing entry", 242, {5}, [] { threeStatements(); }, GOES_ON,
         [] {
           const sScenario* s = sce();
           // The closing entry is counted with the statements: three plus one. It sits at index 3,
           // which mStatementTitleNo records, and kind 2 sets it apart from a statement's kind 1.
           EXPECT_EQ(s->mStatementNum, 4);
           EXPECT_EQ(s->mStatementTitleNo, 3);
           EXPECT_EQ(s->mStatementNo, 0);
           EXPECT_EQ(s->mStatement[3].labelNo, 5);
           EXPECT_EQ(s->mStatement[3].kind, 2);
           EXPECT_EQ(s->mStatement[3].key, 0);
           EXPECT_EQ(s->mStatement[3].enable, 1);
         }},
        {"the closing entry, the first statement off", 242, {5},
         [] {
           // Flag (1, 8) is not set here, so statement 0 is inactive and the closing command must
           // start the testimony at index 1.
           sce()->addStatement(1, 8, 1, 11, 0);
           sce()->addStatement(0, 0, 2, 12, 0);
         },
         GOES_ON, [] { EXPECT_EQ(sce()->mStatementNo, 1); }},
        {"a closing entry past ten", 242, {5},
         [] {
           for (s32 i = 0; i < 10; ++i) sce()->addStatement(0, 0, 1, 11, 0);
         },
         GOES_ON,
         [] {
           EXPECT_EQ(sce()->mStatementNum, 10);
           // With ten entries there is no room for the closing one, and the title index must not
           // be moved to an entry that was never added.
           EXPECT_EQ(sce()->mStatementTitleNo, 0);
         }},

        {"step from the middle", 243, {},
         [] {
           threeStatements();
           sce()->mStatementNo = 1;
         },
         2,
         [this] {
           // The index stays at 1 and the jump goes to that statement's own label, 2.
           EXPECT_EQ(sce()->mStatementNo, 1);
           EXPECT_TRUE(sce()->mSceFlag & 0x1);
           EXPECT_EQ(ctrl->mStateNext, 2);
         }},
        {"step from the last active one", 243, {},
         [] {
           threeStatements();
           sce()->mStatementNo = 2;
           sce()->mSceFlag = 0x1;
         },
         1,
         [] {
           // From index 2 the step returns to the first statement, label 1, and drops the bit that
           // the step from the middle sets.
           EXPECT_EQ(sce()->mStatementNo, 0);
           EXPECT_FALSE(sce()->mSceFlag & 0x1);
         }},
        {"step from the last one with the second off", 243, {},
         [] {
           threeStatements(false);
           sce()->mStatementNo = 2;
         },
         1, [] { EXPECT_EQ(sce()->mStatementNo, 0); }},

        {"an answer", 244, {13, 1, 7}, [] { sce()->addAnswer(11, 0, 5); }, GOES_ON,
         [] {
           const sScenario::cAnswer& a = sce()->mAnswer[1];
           EXPECT_EQ(a.key, 13);
           EXPECT_EQ(a.itemKind, 1);
           EXPECT_EQ(a.itemId, 7);
           EXPECT_EQ(a.enable, 1);
           // Adding an answer also makes its key the hint target.
           EXPECT_EQ(sce()->mIsHintTarget, 1);
           EXPECT_EQ(sce()->mHintTargetKey, 13);
         }},
        {"a fifth answer", 244, {13, 1, 7},
         [] {
           for (s32 i = 0; i < 4; ++i) sce()->addAnswer(i, 0, i);
         },
         GOES_ON,
         [] {
           for (s32 i = 0; i < 4; ++i) EXPECT_EQ(sce()->mAnswer[i].key, i);
           // The fifth answer finds no free slot, yet the hint target still moves to its key, 13.
           EXPECT_EQ(sce()->mHintTargetKey, 13);
         }},

        {"statement by label", 245, {3}, [] { threeStatements(); }, GOES_ON,
         [] { EXPECT_EQ(sce()->mStatementNo, 2); }},
        {"statement by a label of an inactive one", 266, {2},
         [] {
           threeStatements(false);
           // Starts away from index 1, where label 2 sits, so a wrong match on the inactive
           // statement would show as a changed index.
           sce()->mStatementNo = 2;
         },
         GOES_ON, [] { EXPECT_EQ(sce()->mStatementNo, 2); }},
        {"statement by an unknown label", 245, {8},
         [] {
           threeStatements();
           sce()->mStatementNo = 1;
         },
         GOES_ON, [] { EXPECT_EQ(sce()->mStatementNo, 1); }},

        {"on the last statement", 248, {4},
         [] {
           threeStatements();
           // Index 2 is the last of three, so the command jumps to its argument, label 4. From
           // index 1, in the next case, the script goes on.
           sce()->mStatementNo = 2;
         },
         4, nullptr},
        {"before the last statement", 248, {4},
         [] {
           threeStatements();
           sce()->mStatementNo = 1;
         },
         GOES_ON, nullptr},

        // The answer branch: no answer here and the item unanswered, then
        // each alone, then an answered pair.
        {"neither answered", 249, {5, 6, 7}, answers(false, false), 7, nullptr},
        {"only the item answered", 249, {5, 6, 7}, answers(false, true), 5, nullptr},
        {"only the statement answered", 249, {5, 6, 7}, answers(true, false), 6, nullptr},
        {"both answered", 249, {5, 6, 7}, answers(true, true), GOES_ON, nullptr},

        {"consult", 267, {4, 1, 9}, [] { sce()->mIsConsulted = 1; }, GOES_ON,
         [] {
           EXPECT_EQ(sce()->mConsultLabelNo, 4);
           EXPECT_EQ(sce()->mConsultFlagType, 1);
           EXPECT_EQ(sce()->mConsultFlagNo, 9);
           EXPECT_EQ(sce()->mIsConsulted, 0);
         }},
    };
  }
};

TEST_F(TestimonyCommandsTest, TheCommandTable) {
  if (!render) GTEST_SKIP();
  runTable();
}

// With the emotion scope the step waits for the scope's page, then for the
// scope and the screen fader, before the panel state and the jump.
TEST_F(TestimonyCommandsTest, TheStepWithTheEmotionScopeWaitsForTheScope) {
  if (!render) GTEST_SKIP();
  resetStory();
  threeStatements();
  scenario->mStatementNo = 1;
  scenario->mSceFlag = sScenario::SCE_FLAG_KOKORO;
  units->createKokoroScope();
  frame();
  uKokoroScope* scope = units->getKokoroScope().get();
  ASSERT_NE(scope, nullptr);
  scope->setScope(1);
  scope->setTestimony(0);
  // Borrows the label written for the table's case, found by its name, so renaming that case means
  // changing this string too.
  const u32 label = caseLabel("step from the middle");
  ASSERT_TRUE(player->setScript(0, 0, label, false));
  // The bound turns a step that never starts waiting into a failed assertion instead of an endless
  // loop.
  for (u32 i = 0; i < 20 && !isWaiting(243); ++i) frame();
  ASSERT_TRUE(isWaiting(243));
  EXPECT_TRUE(scope->mReview);
  // Page 1 matches mStatementNo, set to 1 above.
  EXPECT_EQ(scope->mPageMgr.getCurrent(), 1u);
  // A routine that never ends by itself holds the step.
  scope->setRoutine(uKokoroScope::SLOT_SYNC_STOP);
  frames(5);
  EXPECT_EQ(player->mLabelNo, label) << "the scope is busy";
  scope->setRoutine(uKokoroScope::SLOT_NONE);
  // Once the routine is released, the jump is the same as in the table's case, to label 2; the
  // panel state differs, 21 instead of 2.
  EXPECT_EQ(runOn(label, 20), 2);
  EXPECT_EQ(ctrl->mStateNext, 21);
  EXPECT_TRUE(scenario->mSceFlag & sScenario::SCE_FLAG_TESTIMONY);
  units->deleteKokoroScope();
}

}  // namespace
