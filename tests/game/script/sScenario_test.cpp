// The scenario system's own state: the properties and the reset, the court
// record and its snapshots, the memo, the testimony, answers and hint,
// choices, the branch and detective-end conditions, topics and the special
// modes' place, history and clear rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxProperty.h"
#include "engine/core/KxPropertyList.h"
#include "game/framework/sAppFlag.h"
#include "game/script/sScenario.h"

namespace {

// Collects the error text of the running test. It is at file level because the output handler is a
// lambda without captures and has nowhere else to write.
std::string gPrinted;

// Gives each test a fresh flag system and scenario without units, resources or sound, so only
// state held by the scenario itself is tested here.
class ScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gPrinted.clear();
    nativeSetDebugOutput([](int level, const char* text) {
      if (level == KX_DEBUG_ERROR) gPrinted += text;
    });
    flags = std::make_unique<sAppFlag>();
    scenario = std::make_unique<sScenario>();
  }
  void TearDown() override {
    // The scenario is destroyed before the flags it queries. The output handler is taken out last,
    // so an error printed during either destruction still goes to gPrinted.
    scenario.reset();
    flags.reset();
    nativeSetDebugOutput(nullptr);
  }
  // Reads the list through its count and index getters, in order, so one comparison covers length,
  // order and repeated ids.
  std::vector<u32> evidence() const {
    std::vector<u32> out;
    for (u32 i = 0; i < scenario->getEvidenceNum(); ++i) out.push_back(scenario->getEvidence(i));
    return out;
  }
  std::vector<u32> profiles() const {
    std::vector<u32> out;
    for (u32 i = 0; i < scenario->getProfileNum(); ++i) out.push_back(scenario->getProfile(i));
    return out;
  }
  std::vector<u32> memo() const {
    std::vector<u32> out;
    for (u32 i = 0; i < scenario->getMemoNum(); ++i) out.push_back(scenario->getMemo(i));
    return out;
  }

  std::unique_ptr<sAppFlag> flags;
  std::unique_ptr<sScenario> scenario;
};

using U32s = std::vector<u32>;

}  // namespace

TEST_F(ScenarioTest, RegistersItsPropertiesWithTheirFlagsAndCounts) {
  struct Row {
    const char* name;
    u16 type;
    u16 flags;
    u32 count;
  };
  // The rows are in the order of registration, because the list is walked from its first entry and
  // compared one by one. A property that is added or moved needs the same change here. A count of
  // 0 marks a single value, for which the array count is not checked.
  const Row rows[] = {
      {"mState", KX_PROP_S32, 1, 0},
      {"mPostInit", KX_PROP_S32, 1, 0},
      {"mPostInitResult", KX_PROP_S32, 1, 0},
      {"mPostInitRno", KX_PROP_S32, 1, 0},
      {"mSkipMode", KX_PROP_S32, 0, 0},
      {"mScreenQuake", KX_PROP_BOOL, 0, 0},
      {"mAnimeSubTitle", KX_PROP_BOOL, 0, 0},
      {"mIsConsult", KX_PROP_BOOL, 0, 0},
      {"mScenarioNo", KX_PROP_U32, 1, 0},
      {"mChapterNo", KX_PROP_U32, 1, 0},
      {"mSceneNo", KX_PROP_U32, 1, 0},
      {"mSceMode", KX_PROP_S32, 1, 0},
      {"mPlayer", KX_PROP_S32, 1, 0},
      {"mLife", KX_PROP_S32, 0, 0},
      {"mReg", KX_PROP_U32, KX_PROP_IS_ARRAY, 4},
      {"mTextSpeed", KX_PROP_F32, KX_PROP_IS_ARRAY, 11},
      {"mNowMode", KX_PROP_S32, 0, 0},
      {"mNowDay", KX_PROP_S32, 0, 0},
      {"mNowPart", KX_PROP_S32, 0, 0},
      {"mPsychoInfo.isLoadResource", KX_PROP_BOOL, 0, 0},
      {"mSpiritHintFailureCount", KX_PROP_U32, 0, 0},
  };
  KxPropertyList list;
  scenario->registerProperties(&list);
  // The count is checked before the walk, so a missing or an extra property ends the test here and
  // the rows are not compared out of step.
  ASSERT_EQ(list.getCount(), std::size(rows));
  const KxProperty* p = list.getFirst();
  for (const Row& row : rows) {
    ASSERT_NE(p, nullptr);
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(p->getName(), row.name);
    EXPECT_EQ(p->getType(), row.type);
    EXPECT_EQ(p->getFlags(), row.flags);
    if (row.count) {
      EXPECT_EQ(p->getArrayCount(), row.count);
    }
    p = p->getNewer();
  }
  EXPECT_EQ(scenario->getDTI(), &sScenario::DTI);
  EXPECT_EQ(scenario->getSubObject(), nullptr);
  EXPECT_EQ(sScenario::get(), scenario.get());
}

TEST_F(ScenarioTest, ConstructionGivesTheStartValues) {
  const sScenario& s = *scenario;
  EXPECT_TRUE(s.mScreenQuake && s.mAnimeSubTitle && s.mIsConsult);
  EXPECT_EQ(s.mSkipMode, 0);
  EXPECT_EQ(s.mLife, 100);
  EXPECT_EQ(s.mDetectivePhase, 4);
  EXPECT_EQ(s.mDetectiveSub, 5);
  // A selection of -1 stands for none, since 0 could be a real choice; the start value is
  // therefore not zero like most others.
  for (s32 sel : s.mDetectiveSel) EXPECT_EQ(sel, -1);
  // The table rises by half a unit for each entry: entry 0 is 0.0, entry 1 is 0.5 and entry 10 is
  // 5.0.
  for (u32 i = 0; i < 11; ++i) EXPECT_FLOAT_EQ(s.mTextSpeed[i], 0.5f * f32(i)) << i;
  EXPECT_EQ(s.mIsRestore, 0);
  EXPECT_EQ(s.mJobThreadSave, 0);
  EXPECT_EQ(s.mAppearChara[3].characterId, 0);
  EXPECT_EQ(s.mAppearDirect, 0);
  EXPECT_EQ(s.mState, 0);
}

TEST_F(ScenarioTest, ResetClearsTheStoryButKeepsOptionsSkipModeAndTheStartRoutinesWords) {
  // Each field gets a value other than its start value before reset(), or the checks after it
  // would prove nothing. A new field of the scenario needs a line on both sides of the call, in
  // the kept or in the cleared group.
  sScenario& s = *scenario;
  // The kept fields.
  s.mScreenQuake = false;
  s.mAnimeSubTitle = false;
  s.mIsConsult = false;
  s.mSkipMode = 2;
  s.mPostInitResult = 1;
  s.mPostInitRno = 2;
  s.mFrameKeep = 1;
  s.mJobThreadSave = 3;
  s.mAppearChara[1].characterId = 7;
  s.mAppearDirect = 1;
  // The cleared fields.
  s.mState = 1;
  s.mScenarioNo = 3;
  s.mChapterNo = 120;
  s.mSceneNo = 4;
  s.mSceMode = 1;
  s.mSceFlag = 0xffffffffu;
  s.mSceFlag2 = 0xffu;
  s.mReg[3] = 9;
  s.mPlayer = 2;
  s.setNow(1, 2, 3);
  s.addStatement(0, 0, 10, 1, 0);
  s.addAnswer(1, 0, 5);
  s.mPresentId = 5;
  s.mMissCount = 4;
  s.setHintTarget(6);
  s.addSpiritHintFailure();
  s.addChoice(1, 2);
  s.mChoiceNo = 1;
  s.addEvidence(3);
  s.addProfile(4);
  // Taken while both lists hold an entry, so the snapshots are not zero and their clearing can be
  // seen.
  s.takeListSnapshot();
  s.addMemoOpen(1);
  // The display list is built from the open tasks only by this call. Without it the memo count
  // checked after the reset would be 0 in any case.
  s.updateMemoDisp();
  s.mMemoSummaryNo = 2;
  s.mMemoSummaryKind = 1;
  s.mShowHold[1] = 4;
  s.setLife(40);
  s.mDetectivePhase = 1;
  s.mDetectiveSel[2] = 8;
  s.mDetectiveSub = 2;
  s.setTopic(3, 5, 50);
  s.mTopicReadBits[17] = 1;
  s.mDetectiveValue[7].used = 1;
  s.mMoveBit[1] = 1;
  s.mCarriedBlock[23] = 1;
  s.addBranchFlag(1, 2);
  s.addBranchItem(0, 3);
  s.addDetectiveEndFlag(1, 3);
  s.addDetectiveEndItem(1, 4);
  s.setInsightPlace(true, 4, 1);
  s.mInsightInfo.isLoadResource = 1;
  s.setPsychoPlace(true, 5, 1);
  s.mPsychoInfo.mValue = 6;
  s.mKokoroSel = 2;
  s.mTalkSeVariant = 3;
  s.mTextSpeed[10] = 9.0f;
  s.mIsRestore = 1;

  s.reset();

  EXPECT_FALSE(s.mScreenQuake || s.mAnimeSubTitle || s.mIsConsult);
  EXPECT_EQ(s.mSkipMode, 2);
  EXPECT_EQ(s.mPostInitResult, 1);
  EXPECT_EQ(s.mPostInitRno, 2);
  EXPECT_EQ(s.mFrameKeep, 1);
  EXPECT_EQ(s.mJobThreadSave, 3);
  EXPECT_EQ(s.mAppearChara[1].characterId, 7);
  EXPECT_EQ(s.mAppearDirect, 1);

  EXPECT_EQ(s.mState, 0);
  EXPECT_EQ(s.mScenarioNo + s.mChapterNo + s.mSceneNo, 0u);
  EXPECT_EQ(s.mSceMode, 0);
  // Joining the words with a bitwise or gives 0 only if all of them are 0, so one comparison
  // covers several fields.
  EXPECT_EQ(s.mSceFlag | s.mSceFlag2 | s.mReg[3], 0u);
  EXPECT_EQ(s.mPlayer, 0);
  EXPECT_EQ(s.mNowMode | s.mNowDay | s.mNowPart, 0);
  EXPECT_EQ(s.mStatementNum, 0);
  EXPECT_EQ(s.mStatement[0].enable, 0);
  EXPECT_EQ(s.mAnswer[0].enable, 0);
  EXPECT_EQ(s.mPresentId | s.mMissCount | s.mHintTargetKey | s.mChoiceNo, 0);
  EXPECT_EQ(s.mIsHintTarget, 0);
  EXPECT_EQ(s.mSpiritHintFailureCount, 0u);
  EXPECT_EQ(s.countEnabledSlots(), 0);
  EXPECT_EQ(s.getEvidenceNum() + s.getProfileNum() + s.getMemoOpenNum() + s.getMemoNum(), 0u);
  EXPECT_EQ(s.mEvidenceSnapshot[0] | s.mProfileSnapshot[0], 0u);
  EXPECT_EQ(s.mMemoSummaryNo | s.mMemoSummaryKind | s.mShowHold[1], 0);
  EXPECT_EQ(s.mLife, 100);
  EXPECT_EQ(s.mDetectivePhase, 4);
  EXPECT_EQ(s.mDetectiveSel[2], -1);
  EXPECT_EQ(s.mDetectiveSub, 5);
  EXPECT_EQ(s.mTopic[3].mEntry[0].id, 0);
  EXPECT_EQ(s.mTopicReadBits[17] | s.mMoveBit[1] | s.mCarriedBlock[23], 0u);
  EXPECT_EQ(s.mDetectiveValue[7].used, 0);
  // An empty set of conditions counts as met. The registered flags are off and the items are no
  // longer held, so a condition that survived the reset would turn one of these answers to false.
  EXPECT_TRUE(s.checkBranchFlag(true) && s.checkBranchItem() && s.isDetectiveEnd());
  EXPECT_FALSE(s.isInsightPlace(4, 1) || s.isPsychoPlace(5, 1));
  EXPECT_EQ(s.mInsightInfo.isLoadResource, 0);
  EXPECT_EQ(s.mPsychoInfo.mValue, 0);
  EXPECT_EQ(s.mKokoroSel | s.mTalkSeVariant, 0);
  EXPECT_FLOAT_EQ(s.mTextSpeed[10], 5.0f);
  EXPECT_EQ(s.mIsRestore, 0);
}

TEST_F(ScenarioTest, TheStoryPositionLifeAndScenarioSixEarly) {
  struct Case {
    u32 scenario, chapter;
    bool early;
  };
  // Both sides of the limit: scenario 6 is early up to chapter 199 and no longer at 200. Scenario
  // 5 is never early, however low its chapter.
  for (const Case& c : {Case{6, 0, true}, Case{6, 199, true}, Case{6, 200, false}, Case{5, 100, false}}) {
    scenario->mScenarioNo = c.scenario;
    scenario->mChapterNo = c.chapter;
    EXPECT_EQ(scenario->isScenario6Early(), c.early) << c.scenario << " " << c.chapter;
  }
  scenario->setLife(-5);  // the gauge clamps, not the scenario
  EXPECT_EQ(scenario->getLife(), -5);
  scenario->setNow(2, 3, 4);
  EXPECT_EQ(scenario->mNowMode, 2);
  EXPECT_EQ(scenario->mNowDay, 3);
  EXPECT_EQ(scenario->mNowPart, 4);
}

// ---- court record ----

TEST_F(ScenarioTest, CourtRecordListsKeepOneEntryAnIdAndTheirOrder) {
  struct Step {
    const char* what;
    void (*apply)(sScenario&);
    U32s evidence;
  };
  const Step steps[] = {
      {"add 5, 7, 5", [](sScenario& s) { s.addEvidence(5), s.addEvidence(7), s.addEvidence(5); }, {5, 7}},
      {"add 9, 2", [](sScenario& s) { s.addEvidence(9), s.addEvidence(2); }, {5, 7, 9, 2}},
      {"remove 7", [](sScenario& s) { s.removeEvidence(7); }, {5, 9, 2}},
      {"remove absent 8", [](sScenario& s) { s.removeEvidence(8); }, {5, 9, 2}},
      {"replace 9 by 11", [](sScenario& s) { s.replaceEvidence(9, 11); }, {5, 11, 2}},
      {"replace 5 by 0 in place", [](sScenario& s) { s.replaceEvidence(5, 0); }, {0, 11, 2}},
      {"id 0 is held like any row", [](sScenario& s) { s.addEvidence(0); }, {0, 11, 2}},
      {"clear", [](sScenario& s) { s.clearEvidence(); }, {}},
  };
  // The steps share one scenario and build on each other, so each expected list is the one before
  // it with a single change. Moving or removing a step changes what the later ones must expect.
  for (const Step& step : steps) {
    step.apply(*scenario);
    EXPECT_EQ(evidence(), step.evidence) << step.what;
  }
  scenario->addEvidence(4);
  scenario->addEvidence(6);
  EXPECT_TRUE(scenario->hasEvidence(6));
  EXPECT_FALSE(scenario->hasEvidence(5));
  EXPECT_EQ(scenario->getEvidenceIndex(6), 1);
  EXPECT_EQ(scenario->getEvidenceIndex(5), -1);
  // Reading past the end gives 0, but 0 is also an id that can be held, as the steps above show.
  // Only the count tells the two apart.
  EXPECT_EQ(scenario->getEvidence(2), 0u) << "past the end";

  scenario->addProfile(3);
  scenario->addProfile(3);
  scenario->addProfile(1);
  // The second add of 3 is ignored, which leaves 3 and 1. The replacement keeps the position,
  // giving 8 and 1, and removing 2, which is not held, changes nothing.
  scenario->replaceProfile(3, 8);
  scenario->removeProfile(2);
  EXPECT_EQ(profiles(), (U32s{8, 1}));
  EXPECT_TRUE(scenario->hasProfile(1));
  scenario->clearProfile();
  EXPECT_EQ(scenario->getProfileNum(), 0u);
  // Repeated adds and removals of absent ids are ordinary use and must not print an error.
  EXPECT_TRUE(gPrinted.empty()) << gPrinted;
}

TEST_F(ScenarioTest, IdsPastTheCourtRecordTablesAreRefusedAndPrinted) {
  struct Case {
    const char* what;
    void (*apply)(sScenario&);
    U32s evidence, profiles;
    bool printed = true;
  };
  // The last valid ids are 247 for evidence and 173 for person files. The rows try the last valid
  // id and the one after it, then the other ways into the lists: replacing, bringing back a saved
  // list and rebuilding from a snapshot. A refused replacement leaves the old id where it was, and
  // one bad entry does not stop the good ones after it.
  const Case cases[] = {
      {"evidence 247 is the last row", [](sScenario& s) { s.addEvidence(247); }, {247}, {}, false},
      {"evidence 248", [](sScenario& s) { s.addEvidence(248); }, {}, {}},
      {"evidence 0xffffffff", [](sScenario& s) { s.addEvidence(0xffffffffu); }, {}, {}},
      {"person file 173 is the last row", [](sScenario& s) { s.addProfile(173); }, {}, {173}, false},
      {"person file 174", [](sScenario& s) { s.addProfile(174); }, {}, {}},
      {"evidence replaced by 248", [](sScenario& s) { s.addEvidence(1), s.replaceEvidence(1, 248); }, {1}, {}},
      {"person file replaced by 174", [](sScenario& s) { s.addProfile(2), s.replaceProfile(2, 174); }, {}, {2}},
      {"a person file of 174 brought back",
       [](sScenario& s) {
         cIdList list;
         list.push(3), list.push(174), list.push(3);
         s.appendProfiles(list);
       },
       {},
       {3, 3}},
      {"a snapshot restored with bad rows",
       [](sScenario& s) {
         s.mEvidenceSnapshot[0] = 300, s.mEvidenceSnapshot[1] = 4;
         s.mProfileSnapshot[0] = 200, s.mProfileSnapshot[1] = 5;
         s.rebuildLists();
       },
       {4},
       {5}},
  };
  for (const Case& c : cases) {
    // The reset empties both lists for the next row. The printed text is cleared after it, so only
    // what the row itself prints is judged.
    scenario->reset();
    gPrinted.clear();
    c.apply(*scenario);
    EXPECT_EQ(evidence(), c.evidence) << c.what;
    EXPECT_EQ(profiles(), c.profiles) << c.what;
    EXPECT_EQ(gPrinted.find("refused") != std::string::npos, c.printed) << c.what << ": " << gPrinted;
  }
}

TEST_F(ScenarioTest, PersonFilesSetAsideComeBackAsTheyWere) {
  for (u32 id : {4u, 9u, 2u}) scenario->addProfile(id);
  cIdList aside;
  aside.push(1);  // the caller's list keeps what it had
  scenario->copyProfiles(aside);
  // The copy is added after what the list already holds: the 1 pushed by the caller plus 4, 9 and
  // 2 make four entries, with 2 at index 3.
  ASSERT_EQ(aside.size(), 4u);
  EXPECT_EQ(aside.get(3), 2u);
  scenario->clearProfile();
  scenario->addProfile(9);
  scenario->appendProfiles(aside);
  // The 9 that was added meanwhile stays in front and the whole saved list follows, including its
  // own 9. Bringing files back thus differs from addProfile(), which ignores an id already held.
  EXPECT_EQ(profiles(), (U32s{9, 1, 4, 9, 2})) << "no uniqueness test";
}

TEST_F(ScenarioTest, SnapshotsHoldThirtyEntriesAndRebuildSkipsEmptyOnes) {
  // Three more than a snapshot holds. Ids 1 to 30 are kept and 31 to 33 are lost once the lists
  // are rebuilt.
  for (u32 id = 1; id <= 33; ++id) scenario->addEvidence(id);
  for (u32 id : {7u, 3u}) scenario->addProfile(id);
  scenario->mProfileSnapshot[5] = 99;  // zeroed by the next snapshot
  scenario->takeListSnapshot();
  EXPECT_EQ(scenario->mEvidenceSnapshot[0], 1u);
  EXPECT_EQ(scenario->mEvidenceSnapshot[29], 30u);
  EXPECT_EQ(scenario->mProfileSnapshot[1], 3u);
  EXPECT_EQ(scenario->mProfileSnapshot[5], 0u);

  scenario->removeEvidence(2);
  scenario->addProfile(8);
  scenario->mEvidenceSnapshot[10] = 0;  // a hole
  // Rebuilding replaces the lists and does not merge into them: evidence 2 returns and profile 8
  // disappears. An entry of 0 counts as empty and is skipped, so with index 10 emptied, 29 of the
  // 30 ids remain, 10 is followed by 12, and 30 moves to index 28.
  scenario->rebuildLists();
  ASSERT_EQ(scenario->getEvidenceNum(), 29u);
  EXPECT_EQ(scenario->getEvidence(9), 10u);
  EXPECT_EQ(scenario->getEvidence(10), 12u);
  EXPECT_EQ(scenario->getEvidence(28), 30u);
  EXPECT_EQ(profiles(), (U32s{7, 3}));
}

// ---- memo ----

TEST_F(ScenarioTest, TheMemoDisplayListShowsOpenTasksThenDoneOnesNewestFirst) {
  struct Case {
    U32s open, done;
    U32s shown;
  };
  // Each part is read from its newest entry to its oldest, open tasks first. Open 3, 5 and done 7
  // give 5, 3, 7. With 6 open and 6, 8 done, the open 6 is shown first, then 8, and the second 6
  // is dropped.
  const Case cases[] = {
      {{3, 5}, {7}, {5, 3, 7}},
      {{}, {}, {}},
      {{1, 2, 3}, {4, 5}, {3, 2, 1, 5, 4}},
      {{6}, {6, 8}, {6, 8}},  // an id in both lists is shown once
  };
  for (const Case& c : cases) {
    scenario->clearMemoOpen();
    scenario->clearMemoDone();
    for (u32 id : c.open) scenario->addMemoOpen(id);
    for (u32 id : c.done) scenario->addMemoDone(id);
    // The display list is built from nothing at each call. The empty second row shows it: what the
    // first row displayed must be gone although only the open and done lists were cleared.
    scenario->updateMemoDisp();
    EXPECT_EQ(memo(), c.shown);
    EXPECT_EQ(scenario->hasMemo(), !c.shown.empty());
  }
  // The task commands: completing task 3 moves it to the done part.
  scenario->clearMemoOpen();
  scenario->clearMemoDone();
  scenario->addMemoOpen(3);
  scenario->addMemoOpen(3);
  scenario->addMemoOpen(5);
  EXPECT_EQ(scenario->getMemoOpenNum(), 2u);
  // The task has to be entered in the done list and also taken off the open one. While it is in
  // both, it is shown in the open part, since that part is listed first.
  scenario->addMemoDone(3);
  scenario->removeMemoOpen(3);
  scenario->updateMemoDisp();
  EXPECT_EQ(memo(), (U32s{5, 3}));
  EXPECT_EQ(scenario->getMemoIndex(3), 1);
  EXPECT_EQ(scenario->getMemoIndex(4), -1);
  // Adds straight to the end of the display list, which again holds an id only once. The open and
  // done lists take no part in this.
  scenario->addMemoDisp(9);
  scenario->addMemoDisp(9);
  EXPECT_EQ(memo(), (U32s{5, 3, 9}));
  scenario->clearMemoDisp();
  EXPECT_FALSE(scenario->hasMemo());
}

// ---- testimony ----

namespace {

// The parts in which the statements of the next test differ. Flag type 0 with number 0 sets no
// condition, kind 1 is an ordinary statement and kind 2 a closing line.
struct StatementRow {
  s32 type, no;  // condition flag
  s32 kind;
};

}  // namespace

TEST_F(ScenarioTest, WithNoStatementEveryQueryIsZero) {
  // A current number other than 0 shows that the queries give a fixed 0 and do not echo this
  // field. As 0 is also the first slot, a caller needs the count to know whether there is a
  // statement at all.
  scenario->mStatementNo = 3;
  EXPECT_EQ(scenario->getStatementCount(), 0);
  EXPECT_EQ(scenario->getStatementPos(), 0);
  EXPECT_EQ(scenario->getFirstStatementNo(), 0);
  EXPECT_EQ(scenario->getLastEnableStatementNo(), 0);
  EXPECT_EQ(scenario->getLastStatementNo(), 0);
  EXPECT_EQ(scenario->getNextStatementNo(), 0);
  EXPECT_EQ(scenario->getPrevStatementNo(), 0);
  // The numbers 0 and 9 are the ends of the ten-entry table, and -1 and 10 lie just outside it.
  // Those two have to be refused before the table is read.
  for (s32 i : {-1, 0, 9, 10}) EXPECT_FALSE(scenario->isStatementEnable(i)) << i;
}

TEST_F(ScenarioTest, StatementQueriesFollowTheConditionFlagsAndSkipClosingLines) {
  // Slot 1 waits for story flag (1, 3); slot 4 is a closing line.
  const StatementRow rows[] = {{0, 0, 1}, {1, 3, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 2}};
  for (u32 i = 0; i < std::size(rows); ++i) {
    sScenario::cStatement s;
    s.condFlagType = rows[i].type;
    s.condFlagNo = rows[i].no;
    s.labelNo = 100 + s32(i);
    s.key = s32(i);
    s.kind = rows[i].kind;
    ASSERT_TRUE(scenario->addStatement(s));
  }
  EXPECT_EQ(scenario->mStatementNum, 5);
  struct Case {
    bool flagOn;
    s32 current;
    s32 count, pos, first, lastEnable, last, next, prev;
  };
  // With the flag off, slots 0, 2 and 3 count. From slot 2 that makes three statements, position
  // 1, next 3 and previous 0, since slot 1 is skipped. The last enabled slot is 4, but the last
  // ordinary one is 3. Position is 0 for the first statement and also for a current one that is
  // hidden or closing. From 9 the previous is 4, so that search does stop at a closing line.
  const Case cases[] = {
      {false, 0, 3, 0, 0, 4, 3, 2, 0},
      {false, 2, 3, 1, 0, 4, 3, 3, 0},
      {true, 2, 4, 2, 0, 4, 3, 3, 1},
      {true, 4, 4, 0, 0, 4, 3, 0, 3},  // a closing line is not counted
      {false, 1, 3, 0, 0, 4, 3, 2, 0},  // the current one is hidden
      {true, 9, 4, 0, 0, 4, 3, 0, 4},
  };
  for (const Case& c : cases) {
    // The flag is written in both directions because it keeps its state from row to row.
    c.flagOn ? flags->onFlag(1, 3) : flags->offFlag(1, 3);
    scenario->mStatementNo = c.current;
    SCOPED_TRACE(testing::Message() << "flag " << c.flagOn << " current " << c.current);
    EXPECT_EQ(scenario->isStatementEnable(1), c.flagOn);
    EXPECT_EQ(scenario->getStatementCount(), c.count);
    EXPECT_EQ(scenario->getStatementPos(), c.pos);
    EXPECT_EQ(scenario->getFirstStatementNo(), c.first);
    EXPECT_EQ(scenario->getLastEnableStatementNo(), c.lastEnable);
    EXPECT_EQ(scenario->getLastStatementNo(), c.last);
    EXPECT_EQ(scenario->getNextStatementNo(), c.next);
    EXPECT_EQ(scenario->getPrevStatementNo(), c.prev);
  }

  flags->offFlag(1, 3);
  scenario->mStatementNo = 0;
  scenario->setStatementByLabel(101);  // hidden: unchanged
  EXPECT_EQ(scenario->mStatementNo, 0);
  scenario->setStatementByLabel(103);
  EXPECT_EQ(scenario->mStatementNo, 3);
  // A label that no statement has leaves the current number alone, just like the label of a hidden
  // one.
  scenario->setStatementByLabel(555);
  EXPECT_EQ(scenario->mStatementNo, 3);
}

TEST_F(ScenarioTest, AddStatementMakesAnEnabledOrdinaryStatement) {
  // The arguments are the condition flag's type and number, the label, the key and the parameter.
  // This short form has no press label and always makes kind 1; a closing line needs the form that
  // takes a whole statement.
  ASSERT_TRUE(scenario->addStatement(2, 7, 30, 4, 9));
  const sScenario::cStatement& s = scenario->mStatement[0];
  EXPECT_EQ(s.condFlagType, 2);
  EXPECT_EQ(s.condFlagNo, 7);
  EXPECT_EQ(s.labelNo, 30);
  EXPECT_EQ(s.pressLabelNo, 0);
  EXPECT_EQ(s.key, 4);
  EXPECT_EQ(s.param, 9);
  EXPECT_EQ(s.kind, 1);
  EXPECT_EQ(s.enable, 1);
  EXPECT_EQ(scenario->mStatementNum, 1);
}

TEST_F(ScenarioTest, AnEleventhStatementIsRefusedAndPrinted) {
  for (s32 i = 0; i < 10; ++i) ASSERT_TRUE(scenario->addStatement(0, 0, i, i, 0)) << i;
  EXPECT_TRUE(gPrinted.empty());
  // Both forms of addStatement() are tried on the full table, since each has to keep within the
  // ten slots. The label in the printed text tells which statement was lost.
  sScenario::cStatement closing;
  closing.kind = 2;
  closing.labelNo = 77;
  EXPECT_FALSE(scenario->addStatement(closing));
  EXPECT_FALSE(scenario->addStatement(0, 0, 88, 0, 0));
  EXPECT_EQ(scenario->mStatementNum, 10);
  EXPECT_EQ(scenario->mStatement[9].labelNo, 9);
  EXPECT_EQ(scenario->mStatementNo, 0) << "the field after the table is untouched";
  EXPECT_NE(gPrinted.find("label 77 refused"), std::string::npos) << gPrinted;
  EXPECT_NE(gPrinted.find("label 88 refused"), std::string::npos) << gPrinted;

  scenario->addAnswer(1, 0, 2);
  // Clearing the statements drops the answers too, because an answer refers to a statement's key
  // and would otherwise match the next testimony that uses the same key.
  scenario->clearStatement();
  EXPECT_EQ(scenario->mStatementNum, 0);
  EXPECT_EQ(scenario->mAnswer[0].enable, 0);
  EXPECT_TRUE(scenario->addStatement(0, 0, 1, 1, 0));
}

TEST_F(ScenarioTest, AnswersMatchTheCurrentStatementsKeyAndThePresentedItem) {
  scenario->addStatement(0, 0, 10, 5, 0);
  scenario->addStatement(0, 0, 11, 6, 0);
  scenario->addAnswer(5, 0, 12);  // evidence 12 answers statement key 5
  scenario->addAnswer(5, 1, 3);   // so does person file 3
  struct Case {
    s32 current, kind, id;
    bool answer, statementWithout, itemWithout;
  };
  // Slot 0 has key 5 and slot 1 has key 6. Evidence 3 on slot 0 is no answer: id 3 is registered
  // as a person file, and the kind has to match as well. Evidence 12 on slot 1 is no answer
  // either, but the item is known from key 5, so only the statement counts as lacking one. Slot 12
  // is past the table and is treated as a statement without an answer.
  const Case cases[] = {
      {0, 0, 12, true, false, false}, {0, 1, 3, true, false, false},  {0, 0, 3, false, false, true},
      {1, 0, 12, false, true, false}, {1, 1, 9, false, true, true},   {12, 0, 12, false, true, false},
  };
  for (const Case& c : cases) {
    scenario->mStatementNo = c.current;
    scenario->mPresentKind = c.kind;
    scenario->mPresentId = c.id;
    SCOPED_TRACE(testing::Message() << c.current << " " << c.kind << " " << c.id);
    EXPECT_EQ(scenario->isAnswer(), c.answer);
    EXPECT_EQ(scenario->isStatementWithoutAnswer(), c.statementWithout);
    EXPECT_EQ(scenario->isItemWithoutAnswer(), c.itemWithout);
  }
  // Four answers fill the table; a fifth is ignored.
  scenario->addAnswer(6, 0, 1);
  scenario->addAnswer(6, 0, 2);
  // Two answers were there and two more fill the table, so this fifth one is dropped without
  // replacing an entry. The check below presents item 40 on the statement with key 6 and finds no
  // match.
  scenario->addAnswer(6, 0, 40);
  EXPECT_EQ(scenario->mAnswer[3].itemId, 2);
  scenario->mStatementNo = 1;
  scenario->mPresentKind = 0;
  scenario->mPresentId = 40;
  EXPECT_FALSE(scenario->isAnswer());
}

TEST_F(ScenarioTest, HintTargetConsultHintAndSpiritHintFailures) {
  scenario->setHintTarget(4);
  EXPECT_EQ(scenario->mIsHintTarget, 1);
  EXPECT_EQ(scenario->mHintTargetKey, 4);
  scenario->mIsConsulted = 1;
  // The consulted mark goes together with the target, so a later target starts as not yet
  // consulted.
  scenario->clearHintTarget();
  EXPECT_EQ(scenario->mIsHintTarget | scenario->mIsConsulted, 0);
  EXPECT_EQ(scenario->mHintTargetKey, 0);

  struct Case {
    bool consult;
    s32 misses;
    bool hint;
  };
  // A hint needs the consult option and at least two misses. With the option off even five misses
  // give none.
  for (const Case& c : {Case{true, 1, false}, Case{true, 2, true}, Case{false, 5, false}}) {
    scenario->mIsConsult = c.consult;
    scenario->mMissCount = c.misses;
    EXPECT_EQ(scenario->isConsultHint(), c.hint) << c.consult << " " << c.misses;
  }

  // Each round checks first and then adds a failure. The count runs 0, 1, 2 and stays at 2, and
  // from 2 on the hint counts as failed, so further failures cannot make the counter run on.
  const std::pair<u32, bool> failures[] = {{0, false}, {1, false}, {2, true}, {2, true}};
  for (const auto& [count, failed] : failures) {
    EXPECT_EQ(scenario->mSpiritHintFailureCount, count);
    EXPECT_EQ(scenario->isSpiritHintFailed(), failed);
    scenario->addSpiritHintFailure();
  }
}

TEST_F(ScenarioTest, ChoicesFillThreeSlots) {
  scenario->addChoice(4, 40);
  scenario->addChoice(5, 50);
  EXPECT_EQ(scenario->countEnabledSlots(), 2);
  scenario->addChoice(6, 60);
  scenario->addChoice(7, 70);  // full: ignored
  EXPECT_EQ(scenario->countEnabledSlots(), 3);
  EXPECT_EQ(scenario->mChoice[2].id, 6);
  EXPECT_EQ(scenario->mChoice[2].labelNo, 60);
  scenario->mChoiceNo = 2;
  // The chosen number is reset with the slots, or it would point at a slot that is now empty.
  scenario->clearChoice();
  EXPECT_EQ(scenario->countEnabledSlots(), 0);
  EXPECT_EQ(scenario->mChoiceNo, 0);
}

// ---- conditions ----

TEST_F(ScenarioTest, BranchConditionsTestEveryRegisteredFlagAndItem) {
  // With no condition registered both questions are answered yes, so a branch without conditions
  // is always taken.
  EXPECT_TRUE(scenario->checkBranchFlag(true));
  EXPECT_TRUE(scenario->checkBranchFlag(false)) << "nothing registered";
  EXPECT_TRUE(scenario->checkBranchItem());

  scenario->addBranchFlag(1, 4);
  scenario->addBranchFlag(0, 9);  // a system flag: its type is 0
  struct Case {
    bool on4, on9;
    bool allOn, allOff;
  };
  // With one flag on and the other off both answers are no. Asking for all flags off is thus not
  // the opposite of asking for all on, and a caller cannot work out one answer from the other.
  for (const Case& c : {Case{false, false, false, true}, Case{true, false, false, false}, Case{true, true, true, false}}) {
    c.on4 ? flags->onFlag(1, 4) : flags->offFlag(1, 4);
    c.on9 ? flags->onFlag(0, 9) : flags->offFlag(0, 9);
    EXPECT_EQ(scenario->checkBranchFlag(true), c.allOn) << c.on4 << c.on9;
    EXPECT_EQ(scenario->checkBranchFlag(false), c.allOff) << c.on4 << c.on9;
  }
  scenario->clearBranchFlag();
  EXPECT_TRUE(scenario->checkBranchFlag(false));

  // Kind and id belong together: evidence 12 does not satisfy the condition on person file 12.
  // Both items must be held before the check passes.
  scenario->addBranchItem(0, 12);  // evidence 12
  scenario->addBranchItem(1, 12);  // person file 12
  EXPECT_FALSE(scenario->checkBranchItem());
  scenario->addEvidence(12);
  EXPECT_FALSE(scenario->checkBranchItem());
  scenario->addProfile(12);
  EXPECT_TRUE(scenario->checkBranchItem());
  scenario->clearBranchItem();
  scenario->clearEvidence();
  EXPECT_TRUE(scenario->checkBranchItem());

  // Fills all eight slots, and the last flag is found at index 7. One more would end in the fatal
  // report, which the last test of the file covers.
  for (s32 i = 1; i <= 8; ++i) scenario->addBranchFlag(2, i);  // eight fit
  EXPECT_EQ(scenario->mBranchFlag[7].no, 8);
}

TEST_F(ScenarioTest, DetectiveEndRegistersEachPairOnceAndNeedsAllOfThem) {
  EXPECT_TRUE(scenario->isDetectiveEnd());
  scenario->addDetectiveEndFlag(1, 5);
  scenario->addDetectiveEndFlag(1, 5);
  scenario->addDetectiveEndItem(0, 20);
  scenario->addDetectiveEndItem(0, 20);
  // A free entry reads 0, so a second copy of the same pair would show up at index 1.
  EXPECT_EQ(scenario->mDetectiveEndFlag[1].type, 0) << "one entry for the same flag";
  EXPECT_EQ(scenario->mDetectiveEndItem[1].itemId, 0) << "one entry for the same item";
  EXPECT_FALSE(scenario->isDetectiveEnd());
  flags->onFlag(1, 5);
  // The flag is on but the item is still missing. Flags and items are all needed together, and one
  // group alone does not end the part.
  EXPECT_FALSE(scenario->isDetectiveEnd());
  scenario->addEvidence(20);
  EXPECT_TRUE(scenario->isDetectiveEnd());
  // The loop adds fifteen to the entry already there, which fills index 1 to 15 exactly. None of
  // the new conditions is met, so the end that was reached above is open again.
  for (s32 i = 1; i < 16; ++i) scenario->addDetectiveEndFlag(2, i);  // sixteen in all
  for (s32 i = 1; i < 16; ++i) scenario->addDetectiveEndItem(1, i);
  EXPECT_EQ(scenario->mDetectiveEndFlag[15].no, 15);
  EXPECT_EQ(scenario->mDetectiveEndItem[15].itemId, 15);
  EXPECT_FALSE(scenario->isDetectiveEnd());
  scenario->clearDetectiveEnd();
  EXPECT_TRUE(scenario->isDetectiveEnd());
}

// ---- topics ----

TEST_F(ScenarioTest, TopicsFillFourEntriesPerPlaceAndShiftTheirPendingPair) {
  scenario->setTopic(3, 11, 110);
  scenario->setTopic(3, 12, 120);
  scenario->setTopic(3, 11, 111);  // the same id takes the new label
  const sScenario::cTopic& t = scenario->mTopic[3];
  EXPECT_EQ(t.mEntry[0].id, 11);
  EXPECT_EQ(t.mEntry[0].labelNo, 111);
  EXPECT_EQ(t.mEntry[1].id, 12);
  scenario->setTopic(3, 13, 130);
  scenario->setTopic(3, 14, 140);
  scenario->setTopic(3, 15, 150);  // full: ignored
  EXPECT_EQ(t.mEntry[3].id, 14);

  EXPECT_FALSE(scenario->isTopicNext(3, 12));
  // The arguments are the place, the topic to follow, and the id and label that will replace it.
  // If the place has no such topic, as with 99 on the next line, nothing is stored.
  scenario->setTopicNext(3, 12, 22, 220);
  scenario->setTopicNext(3, 99, 23, 230);  // no such topic
  EXPECT_TRUE(scenario->isTopicNext(3, 12));
  EXPECT_FALSE(scenario->isTopicNext(4, 12)) << "another place";
  // The pending pair moves into the entry itself and the pending id goes back to 0. Topic 12
  // becomes 22 with label 220 in the same slot, and nothing is pending for 22.
  scenario->shiftTopic(3, 12);
  EXPECT_EQ(t.mEntry[1].id, 22);
  EXPECT_EQ(t.mEntry[1].labelNo, 220);
  EXPECT_EQ(t.mEntry[1].nextId, 0);
  EXPECT_FALSE(scenario->isTopicNext(3, 22));
}

TEST_F(ScenarioTest, APlacePastTheThirtyFiveIsIgnored) {
  // The valid places are 0 to 34. Bits 35 and 36 would still fit into the 64-bit place mask, so
  // the limit has to come from the number of places and not from the width of the mask. The last
  // value catches an index that has wrapped below zero.
  for (u32 place : {35u, 36u, 0xffffffffu}) {
    SCOPED_TRACE(place);
    scenario->setTopic(place, 1, 10);
    scenario->setTopicNext(place, 1, 2, 20);
    scenario->shiftTopic(place, 1);
    EXPECT_FALSE(scenario->isTopicNext(place, 1));
    scenario->setInsightPlace(true, place, 5);
    scenario->setPsychoPlace(true, place, 5);
    EXPECT_FALSE(scenario->isInsightPlace(place, 5));
    EXPECT_FALSE(scenario->isPsychoPlace(place, 5));
  }
  EXPECT_EQ(scenario->mInsightInfo.mPlaceBit, 0u);
  EXPECT_EQ(scenario->mPsychoInfo.mPlaceBit, 0u);
  EXPECT_EQ(scenario->mInsightInfo.mHistoryIndex, 0) << "the field after the values is untouched";
  EXPECT_EQ(scenario->mPsychoInfo.mPair[0], 0);
  EXPECT_EQ(scenario->mTopicSel, 0) << "the field after the topics is untouched";
  // Place 34 is the last one.
  scenario->setTopic(34, 1, 10);
  EXPECT_EQ(scenario->mTopic[34].mEntry[0].id, 1);
  scenario->setInsightPlace(true, 34, 2);
  EXPECT_TRUE(scenario->isInsightPlace(34, 2));
  // Bit 34 lies above the lower 32 bits, so the mask and the shifted one must both be 64 bits
  // wide.
  EXPECT_EQ(scenario->mInsightInfo.mPlaceBit, 1ull << 34);
}

// ---- special modes ----

TEST_F(ScenarioTest, PlacesNeedTheirBitAndTheirValue) {
  struct Step {
    bool on;
    u32 place;
    s32 value;
  };
  const Step steps[] = {{true, 2, 7}, {true, 3, 0}, {false, 3, 4}};
  for (const Step& s : steps) {
    scenario->setInsightPlace(s.on, s.place, s.value);
    scenario->setPsychoPlace(s.on, s.place, s.value);
  }
  struct Case {
    u32 place;
    s32 value;
    bool yes;
  };
  // Place 2 is on with value 7, so 7 matches and 6 does not. Place 3 was switched off with value
  // 4, and the match of the value alone is not enough. Place 5 was never set: its value is 0 as
  // asked, but its bit is off.
  for (const Case& c : {Case{2, 7, true}, Case{2, 6, false}, Case{3, 4, false}, Case{3, 0, false}, Case{5, 0, false}}) {
    EXPECT_EQ(scenario->isInsightPlace(c.place, c.value), c.yes) << c.place << " " << c.value;
    EXPECT_EQ(scenario->isPsychoPlace(c.place, c.value), c.yes) << c.place << " " << c.value;
  }
  EXPECT_EQ(scenario->mInsightInfo.mPlaceValue[3], 4) << "clearing stores the value too";
}

TEST_F(ScenarioTest, InsightHistoryReadsMinusOnePastIndexThreeOrAtAFreeEntry) {
  scenario->addInsightHistory(10);
  scenario->addInsightHistory(11);
  scenario->addInsightHistory(12);
  // Three entries are stored and there is room for four. Index 3 is free and index 4 is past the
  // table; both read -1, so a reader can step on until it sees -1.
  const s32 expected[] = {10, 11, 12, -1, -1};
  for (s32 want : expected) {
    EXPECT_EQ(scenario->getInsightHistory(), want) << scenario->mInsightInfo.mHistoryIndex;
    scenario->nextInsightHistory();
  }
  // The new entry goes to the first free slot, index 3, although the read index has moved on to 5
  // by now. Adding and reading do not share a position.
  scenario->addInsightHistory(13);
  scenario->addInsightHistory(14);  // full: ignored
  scenario->mInsightInfo.mHistoryIndex = 3;
  EXPECT_EQ(scenario->getInsightHistory(), 13);
  scenario->nextInsightHistory();
  EXPECT_EQ(scenario->getInsightHistory(), -1) << "index 4";
  scenario->mInsightInfo.mHistoryIndex = -1;
  EXPECT_EQ(scenario->getInsightHistory(), -1);
  // Takes the read index from -1 back to 0, where the first entry still is. Reading does not use
  // up the history; only the clear below empties it.
  scenario->rewindInsightHistory();
  EXPECT_EQ(scenario->getInsightHistory(), 10);
  scenario->clearInsightHistory();
  EXPECT_EQ(scenario->getInsightHistory(), -1);
}

TEST_F(ScenarioTest, PsychoPairTargetLockAndValue) {
  scenario->setPsychoPair(3, 300);
  EXPECT_EQ(scenario->mPsychoInfo.mPair[1], 300);
  scenario->setPsychoTarget(1, 2);
  scenario->setInsightTarget(4, 5);
  EXPECT_EQ(scenario->mPsychoInfo.mTarget[1], 2);
  EXPECT_EQ(scenario->mInsightInfo.mTarget[0], 4);
  // The locked pair is set directly. It is compared only while the lock is on, and then both
  // halves have to agree.
  scenario->mPsychoInfo.mLockPair[0] = 6;
  scenario->mPsychoInfo.mLockPair[1] = 7;
  EXPECT_FALSE(scenario->isPsychoMatch(6, 7)) << "not locked";
  scenario->mPsychoInfo.mLock = 1;
  EXPECT_TRUE(scenario->isPsychoMatch(6, 7));
  EXPECT_FALSE(scenario->isPsychoMatch(6, 8));
  scenario->setPsychoValue(9);
  EXPECT_EQ(scenario->getPsychoValue(), 9);
}

TEST_F(ScenarioTest, InsightAndPsychoClearsKeepTheirWords) {
  sScenario::cInsightInfo& in = scenario->mInsightInfo;
  sScenario::cPsychoInfo& ps = scenario->mPsychoInfo;
  // Gives the fields checked below a value other than zero. It runs before each of the four calls,
  // because the call before has already cleared part of them.
  auto fill = [&] {
    scenario->setInsightPlace(true, 1, 2);
    in.mCommandValue[3] = 1;
    in.mSelectValue = 2;
    scenario->addInsightHistory(3);
    in.mHistoryIndex = 1;
    in.mStartValue[0] = 4;
    in.mCarried = 5;
    in.mFlag = 1;
    in.isLoadResource = 1;
    in.mWord[0] = 6, in.mWord[1] = 7, in.mWord[2] = 8;
    in.mTarget[1] = 9;
    scenario->setPsychoPlace(true, 1, 2);
    ps.mPair[0] = 1;
    ps.isLoadResource = true;
    ps.mLock = 1;
    ps.mLockPair[1] = 2;
    ps.mValue = 3;
    ps.mTarget[0] = 4;
    scenario->mSceFlag = 0x10000001u;
  };

  fill();
  // The reset clears the state of one run, including the history and its index, but keeps the
  // places and the mark of the loaded archive. Only clearInsight() drops those as well.
  scenario->resetInsight();
  EXPECT_EQ(in.mCommandValue[3] | in.mSelectValue | in.mStartValue[0] | in.mHistoryIndex | in.mFlag, 0);
  EXPECT_EQ(in.mHistory[0].used, 0);
  EXPECT_EQ(in.isLoadResource, 1);
  EXPECT_TRUE(scenario->isInsightPlace(1, 2)) << "the places are no run state";

  fill();
  scenario->clearInsight();
  EXPECT_FALSE(scenario->isInsightPlace(1, 2));
  EXPECT_EQ(in.isLoadResource | in.mFlag, 0);
  EXPECT_EQ(in.mCarried | in.mTarget[1], 0);
  // The words were set to 6, 7 and 8, and their sum of 21 shows that none of them was cleared.
  EXPECT_EQ(in.mWord[0] + in.mWord[1] + in.mWord[2], 21) << "three words stay";

  fill();
  // Ends the run only: the pair and the lock go, while the load mark, the value and the targets
  // stay. The scenario flag 0x10000000 is cleared with them, and the unrelated bit 0x1 must
  // survive.
  scenario->resetPsycho();
  EXPECT_EQ(ps.mPair[0] | ps.mLock | ps.mLockPair[1], 0);
  EXPECT_TRUE(ps.isLoadResource);
  EXPECT_EQ(ps.mValue, 3);
  EXPECT_EQ(ps.mTarget[0], 4);
  EXPECT_EQ(scenario->mSceFlag, 0x1u);

  fill();
  // Goes further than the reset and also drops the places, the targets and the load mark. The
  // value word is the one thing that both leave alone.
  scenario->clearPsycho();
  EXPECT_FALSE(scenario->isPsychoPlace(1, 2));
  EXPECT_FALSE(ps.isLoadResource);
  EXPECT_EQ(ps.mPair[0] | ps.mLock | ps.mTarget[0], 0);
  EXPECT_EQ(ps.mValue, 3) << "the value word stays";
  EXPECT_EQ(scenario->mSceFlag, 0x1u);
}

// ---- reports for scripts that misuse the scenario ----

namespace {

// The death test compares the text that the child process writes to stderr, so the report is sent
// there and flushed before the process ends.
void printReport(const char* message, void*) {
  std::fputs(message, stderr);
  std::fflush(stderr);
}

}  // namespace

TEST(ScenarioDeathTest, ScriptMisuseEndsInTheFatalReport) {
  struct Case {
    const char* what;
    void (*misuse)(sScenario&);
    const char* report;
  };
  // Each row makes just one call too many, or one replacement of an id that is not held. The loops
  // use a different number each time because the detective-end lists ignore a repeated pair:
  // seventeen equal ones would take one slot and never overflow.
  const Case cases[] = {
      {"evidence not held", [](sScenario& s) { s.addEvidence(3), s.replaceEvidence(5, 6); },
       "置き換え先の証拠品を所持していません a=5"},
      {"person file not held", [](sScenario& s) { s.replaceProfile(8, 6); },
       "置き換え先の人物ファイルを所持していません a=8"},
      {"a ninth branch flag",
       [](sScenario& s) {
         for (s32 i = 1; i <= 9; ++i) s.addBranchFlag(1, i);
       },
       "分岐の条件となるフラグの登録数がオーバーしました。最大8個です。"},
      {"a ninth branch item",
       [](sScenario& s) {
         for (s32 i = 1; i <= 9; ++i) s.addBranchItem(0, i);
       },
       "分岐の条件となるアイテムの登録数がオーバーしました。最大8個です。"},
      {"a seventeenth detective-end flag",
       [](sScenario& s) {
         for (s32 i = 1; i <= 17; ++i) s.addDetectiveEndFlag(1, i);
       },
       "探偵パート終了判定フラグの登録数がオーバーしました。最大16個です。"},
      {"a seventeenth detective-end item",
       [](sScenario& s) {
         for (s32 i = 1; i <= 17; ++i) s.addDetectiveEndItem(1, i);
       },
       "探偵パート終了判定アイテムの登録数がオーバーしました。最大16個です。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The block runs in a child process, so the handler and the scenario made in it do not touch
    // the other tests. The child must end with exit code 1 as well as print the text; a crash with
    // the right message would not pass.
    EXPECT_EXIT(
        {
          setDebugReportHandler(&gKxDebugChannel, printReport, nullptr);
          sScenario scenario;
          c.misuse(scenario);
        },
        ::testing::ExitedWithCode(1), c.report);
  }
}
