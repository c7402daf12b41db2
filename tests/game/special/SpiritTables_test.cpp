// Spirit vision's data: the kind table and movie lengths, the sense and
// assertion tags, the assertion manager's list, labels and backlog, and the
// chapter table of a movie.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "game/framework/cSaveBlock.h"
#include "game/script/uBackLogGUI.h"
#include "game/special/cSpiritAssertionMgr.h"
#include "game/special/cSpiritChapterMgr.h"
#include "game/special/nSpirit.h"
#include "game/special/uMovieSpiritualism.h"

namespace {

using namespace nSpirit;

// One answer as "assertion.change; sense, evolve, kind; hit".
std::string answerText(const cSpiritAnswerInfo& a) {
  // The text leaves out mSenseWaveKind, so the segment test checks that field by itself.
  const cSenseTag::Data& s = a.mSense.mData;
  return std::to_string(a.mAssertion.mData.mAssertNo) + "." + std::to_string(a.mAssertion.mData.mChangeNo) + "; " +
         std::to_string(s.mSenseNo) + ", " + std::to_string(s.mEvolve) + ", " + std::to_string(s.mSenseKind) + "; " +
         std::to_string(a.mHitId);
}

// One expected segment. The numbers come first, then the three names, the backlog label and the
// answers, in the order in which the rows below fill them.
struct SegmentRow {
  s32 kind, segment, assertions;
  const char *movie, *hit, *label;
  s32 backlog;
  std::vector<std::string> answers;  // the filled ones; the rest are empty
};

// Stands for a segment without a label. The comparison turns null into "(none)" on both sides, so
// a missing label differs from an empty one.
const char* const kNone = nullptr;

// Kind 5 is a hole in the table: null names, no frames, no segments and no segment array. Code
// that walks the kinds has to expect it between 4 and 6.
TEST(SpiritKindTable, EveryKindHasItsNamesLengthAndSegments) {
  const struct {
    const char *message, *gui;
    u32 frames;
    u64 segments;
  } kinds[KIND_NUM] = {{"spirit00", "sp_image00", 578, 3}, {"spirit20", "sp_image20", 1080, 6},
                       {"spirit21", "sp_image21", 390, 3}, {"spirit40", "sp_image40", 1500, 5},
                       {"spirit41", "sp_image41", 790, 3}, {nullptr, nullptr, 0, 0},
                       {"spirit80", "sp_image00", 578, 3}};
  for (s32 k = 0; k < KIND_NUM; ++k) {
    SCOPED_TRACE(k);
    const cSpiritKindInfo& info = KIND_INFO[k];
    EXPECT_EQ(info.mSegmentNum, kinds[k].segments);
    // A std::string must not be made from a null pointer, so null becomes "" on both sides. A null
    // name and an empty one therefore count as equal here.
    EXPECT_EQ(info.mpMessageName ? std::string(info.mpMessageName) : "", kinds[k].message ? kinds[k].message : "");
    EXPECT_EQ(info.mpGUIName ? std::string(info.mpGUIName) : "", kinds[k].gui ? kinds[k].gui : "");
    EXPECT_EQ(FRAME_COUNT[k], kinds[k].frames);
    EXPECT_EQ(getFrameCount(k), kinds[k].frames);
    EXPECT_EQ(info.mpSegment == nullptr, k == 5);
  }
  // The rows are 0 to 6, so 7 is the first number past them. A kind out of range gives null or a
  // length of 0, and no table is read.
  for (const s32 k : {-1, 7, 1000}) {
    EXPECT_EQ(getKindInfo(k), nullptr);
    EXPECT_EQ(getFrameCount(k), 0u);
  }
  // Kind 0 has segments 0 to 2, so 3 is the first number refused. Kind 5 has none, so even its
  // segment 0 gives null.
  EXPECT_EQ(getSegmentInfo(0, 3), nullptr);
  EXPECT_EQ(getSegmentInfo(0, -1), nullptr);
  EXPECT_EQ(getSegmentInfo(5, 0), nullptr);
}

TEST(SpiritKindTable, EverySegmentHasItsMovieHitDataLabelsAndAnswers) {
  // The text of an unfilled answer: NO_ASSERTION, NO_SENSE and hit 0. Filled answers may have hit
  // 0 too, so the hit alone does not tell the two apart.
  const std::string none = "-1.0; -1, 0, -1; 0";
  // Kinds 0 and 6 share these three answer lists. Their segments differ only in the backlog
  // labels: 65 and 68 against 71 and 74.
  const std::vector<std::string> k0s0 = {"3.0; 0, 0, -1; -1", "3.0; 0, 1, -1; -1"};
  // The second text reads as assertion 2 with change 0, then sense 10000 with evolve 0 and kind
  // -1, then hit 0. Sense number 10000 is the one PLACE_SENSE holds.
  const std::vector<std::string> k0s1 = {"2.0; 3, 0, -1; -1", "2.0; 10000, 0, -1; 0"};
  const std::vector<std::string> k0s2 = {"2.0; 0, 1, -1; -1", "3.0; 0, 1, -1; -1"};
  // An answer of zeros still counts as filled: isEmpty must be false for it, as the numbers of an
  // empty one are -1 and not 0.
  const std::vector<std::string> zero = {"0.0; 0, 0, 0; -1"};
  // A backlog label is the first of a run with one number per assertion, so the runs must not
  // overlap. Label 65 with three assertions uses 65 to 67 and the next is 68; label 77 with five
  // uses 77 to 81 and the next is 82. Label -1 stands for no backlog.
  const SegmentRow rows[] = {
      {0, 0, 3, "sp_0000", "sp_00_00", "wait", 65, k0s0},
      {0, 1, 3, "sp_0000", "sp_00_00", "wait", 68, k0s1},
      {0, 2, 3, "sp_0000", "sp_00_00", "wait", -1, k0s2},
      {1, 0, 5, "sp_0200", "sp_02_00", "wait_00", 77, {"3.0; 0, 0, -1; -1"}},
      {1, 1, 5, "sp_0200", "sp_02_00", "wait_01", 82, {"3.0; 5, 0, -1; -1"}},
      {1, 2, 5, "sp_0200", "sp_02_00", "wait_01", -1, {"3.0; 10000, 0, -1; 0"}},
      {1, 3, 5, "sp_0201", "sp_02_01", "wait_01", -1, {"3.0; 10000, 0, -1; 1"}},
      {1, 4, 5, "sp_0200_0_jpn", "sp_02_00", kNone, -1, zero},
      {1, 5, 5, "sp_0200_1", "sp_02_00", kNone, -1, zero},
      {2, 0, 5, "sp_0210", "sp_02_10", "wait_00", 87, {"2.0; 1, 0, -1; -1"}},
      {2, 1, 5, "sp_0210", "sp_02_10", "wait_00", 92, {"2.0; 10000, 0, -1; -1"}},
      {2, 2, 5, "sp_0210", "sp_02_10", "wait_00", -1, {"1.0; 3, 0, -1; -1"}},
      {3, 0, 5, "sp_0400", "sp_04_00", "wait_00", 97, {"3.0; 3, 0, -1; -1"}},
      {3, 1, 5, "sp_0400", "sp_04_00", "wait_01", 102, {"3.0; 5, 0, -1; -1"}},
      {3, 2, 6, "sp_0400", "sp_04_00", "wait_02", -1, {"1.0; 9, 0, -1; -1"}},
      {3, 3, 5, "sp_0400_0_jpn", "sp_04_00", kNone, -1, zero},
      {3, 4, 5, "sp_0400_1_jpn", "sp_04_00", kNone, -1, zero},
      {4, 0, 5, "sp_0410", "sp_04_10", "wait_00", 108, {"3.0; 10000, 0, -1; 0"}},
      {4, 1, 5, "sp_0411", "sp_04_11", "wait_00", -1, {"4.0; 10000, 0, -1; 0"}},
      {4, 2, 5, "sp_0410_0", "sp_04_11", kNone, -1, zero},
      {6, 0, 3, "sp_0000", "sp_00_00", "wait", 71, k0s0},
      {6, 1, 3, "sp_0000", "sp_00_00", "wait", 74, k0s1},
      {6, 2, 3, "sp_0000", "sp_00_00", "wait", -1, k0s2},
  };
  u32 seen = 0;
  for (const SegmentRow& r : rows) {
    SCOPED_TRACE(std::to_string(r.kind) + "/" + std::to_string(r.segment));
    const cSpiritSegmentInfo* s = getSegmentInfo(r.kind, r.segment);
    // An ASSERT, as the lines after it read through the pointer.
    ASSERT_NE(s, nullptr);
    ++seen;
    EXPECT_EQ(s->mAssertionNum, r.assertions);
    for (s32 i = 0; i < s->mAssertionNum; ++i) {
      // The assertions of a segment are numbered from 1 without gaps and start at change 0, so
      // entry 2 of the list is assertion 3.
      EXPECT_EQ(s->mpAssertion[i].mData.mAssertNo, i + 1);
      EXPECT_EQ(s->mpAssertion[i].mData.mChangeNo, 0u);
    }
    EXPECT_STREQ(s->mpMovieName, r.movie);
    EXPECT_STREQ(s->mpHitDataName, r.hit);
    EXPECT_EQ(s->mpLabelName ? std::string(s->mpLabelName) : "(none)", r.label ? r.label : "(none)");
    EXPECT_EQ(s->mBacklogLabel, r.backlog);
    // The loop runs over all the ANSWER_NUM slots, so a slot filled in the table but not in the
    // row fails as well.
    for (u32 a = 0; a < ANSWER_NUM; ++a) {
      EXPECT_EQ(answerText(s->mAnswer[a]), a < r.answers.size() ? r.answers[a] : none) << "answer " << a;
      EXPECT_EQ(s->mAnswer[a].mSense.mData.mSenseWaveKind, 0);
      EXPECT_EQ(s->mAnswer[a].isEmpty(), a >= r.answers.size());
    }
  }
  // The rows cover 3 + 6 + 3 + 5 + 3 + 0 + 3 = 23 segments. A segment added to the table without a
  // row here makes the two sums differ.
  u64 total = 0;
  for (s32 k = 0; k < KIND_NUM; ++k) total += KIND_INFO[k].mSegmentNum;
  EXPECT_EQ(total, seen) << "every segment listed";
}

TEST(SpiritTags, NewTagsConstantsAndTheirProperties) {
  const cSenseTag sense;
  EXPECT_EQ(sense.mData, NO_SENSE);
  EXPECT_EQ(NO_SENSE, (cSenseTag::Data{-1, 0, -1, 0}));
  EXPECT_EQ(PLACE_SENSE, (cSenseTag::Data{10000, 0, -1, 0}));
  const cAssertionTag assertion;
  EXPECT_EQ(assertion.mData, NO_ASSERTION);
  EXPECT_EQ(NO_ASSERTION, (cAssertionTag::Data{-1, 0}));
  // The sense's kinds are no properties.
  const struct {
    // The loop below owns these objects and deletes each at the end of its turn. Its check is an
    // EXPECT, so a mismatch does not skip the delete.
    KxObject* object;
    std::vector<std::string> names;
  } rows[] = {{new cSenseTag, {"mData.mSenseNo", "mData.mEvolve"}},
              {new cAssertionTag, {"mData.mAssertNo", "mData.mChangeNo"}},
              {new cSpiritAssertionMgr, {"mPhase", "mBacklogLabel", "mAssertionNum", "mAssertion"}},
              {new cSpiritAssertionMgr::cAssertion, {"mTag", "mReqChange"}}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.object->getDTI()->getName());
    KxPropertyList list;
    r.object->registerProperties(&list);
    std::vector<std::string> names;
    // The names are compared as a list, so their order counts as well as their presence. The whole
    // mAssertion array appears as one property.
    for (KxProperty* p = list.getFirst(); p; p = p->getNewer()) names.push_back(p->getName());
    EXPECT_EQ(names, r.names);
    delete r.object;
  }
}

// ---------------------------------------------------------------- assertions

std::string listed(const cSpiritAssertionMgr& m) {
  // Each entry reads "number.change/request", up to mAssertionNum only. An entry stored beyond the
  // count would be missing from the text.
  std::string out;
  for (u32 i = 0; i < m.mAssertionNum; ++i)
    out += (i ? " " : "") + std::to_string(m.mAssertion[i].getNo()) + "." +
           std::to_string(m.mAssertion[i].getChange()) + "/" + std::to_string(m.mAssertion[i].mReqChange);
  return out;
}

TEST(cSpiritAssertionMgr, TheListKeepsEightAndItsChangesWaitForTheCommit) {
  cSpiritAssertionMgr m;
  EXPECT_EQ(m.mPhase, 0u);
  EXPECT_EQ(m.mBacklogLabel, -1);
  EXPECT_EQ(m.mAssertionNum, 0u);
  for (const auto& a : m.mAssertion) EXPECT_EQ(a.mTag.mData, NO_ASSERTION);
  // The first argument becomes mPhase and the second mBacklogLabel, as the save test below shows
  // with 3 and 97.
  m.reset(1, 65);
  for (s32 n = 1; n <= 8; ++n) EXPECT_TRUE(m.add(n, 0));
  // Eight is the capacity. Both ways of adding report a full list with false and leave the count
  // at 8.
  EXPECT_FALSE(m.add(9, 0)) << "a ninth add";
  EXPECT_FALSE(m.insertAssertion(-1, 9, 0)) << "an insert at eight";
  EXPECT_EQ(m.mAssertionNum, 8u);
  EXPECT_EQ(m.getAssertion(7).getNo(), 8);
  EXPECT_EQ(m.getAssertion(8).getNo(), 1) << "beyond the count: the first";
  EXPECT_EQ(m.getAssertion(1000).getNo(), 1);

  // The reset also empties the list: the eight entries from above are gone from the text checked
  // below.
  m.reset(1, 65);
  m.add(1, 0);
  m.add(3, 0);
  // The same number may be held twice. This makes entries 1 and 2 alike, so that the request below
  // has to choose between them.
  m.add(3, 0);
  char label[cSpiritAssertionMgr::LABEL_SIZE];
  m.getLabel(label, 1);
  // The label is built from the phase, the assertion's number and its change: phase 1, number 3,
  // change 0. Entry 2 below keeps the leading 1, so that part is not the index.
  EXPECT_STREQ(label, "AST_1_3_0");
  // A request only marks the entry: it still reads 3.0, now with mark 1. A number that is not held
  // gives false and marks nothing.
  EXPECT_TRUE(m.requestChange(3));
  EXPECT_FALSE(m.requestChange(7));
  EXPECT_EQ(listed(m), "1.0/0 3.0/0 3.0/1") << "the last one of the number";
  // The commit takes the marked entry from change 0 to 1 and clears the mark. Without the
  // clearing, the second commit below would move it again.
  m.commitChanges();
  EXPECT_EQ(listed(m), "1.0/0 3.0/0 3.1/0");
  m.getLabel(label, 2);
  EXPECT_STREQ(label, "AST_1_3_1");
  m.commitChanges();
  EXPECT_EQ(listed(m), "1.0/0 3.0/0 3.1/0") << "a second commit changes nothing";
}

// The insert before a held number counts its entry, as the append does, so
// that no entry slips out of the count the panel, the judgement and the
// save read.
TEST(cSpiritAssertionMgr, EveryInsertIsCounted) {
  cSpiritAssertionMgr m;
  m.reset(0, -1);
  m.add(1, 0);
  m.add(2, 0);
  // The arguments are the number to insert before, then the new number and its change. Assertion 5
  // lands in front of 2, which moves back by one.
  EXPECT_TRUE(m.insertAssertion(2, 5, 0));
  // An inserted entry carries request mark 2, where add leaves 0 and requestChange sets 1.
  EXPECT_EQ(listed(m), "1.0/0 5.0/2 2.0/0");
  EXPECT_TRUE(m.insertAssertion(9, 6, 1)) << "a number not held: after the held ones";
  EXPECT_TRUE(m.insertAssertion(-1, 7, 0));
  EXPECT_EQ(listed(m), "1.0/0 5.0/2 2.0/0 6.1/2 7.0/2");
}

TEST(cSpiritAssertionMgr, TheBacklogGetsOneRecordPerAssertionUnlessThereIsNoLabel) {
  auto log = std::make_unique<uBackLogGUI>();
  cSpiritAssertionMgr m;
  m.reset(2, -1);
  m.add(1, 0);
  m.add(2, 0);
  m.writeBacklog(log.get());
  // The label alone stops the writing: the list holds two assertions at this point.
  EXPECT_EQ(log->mLogNum, 0u) << "backlog label -1 writes nothing";
  m.writeBacklog(nullptr);
  m.reset(2, 87);
  m.add(1, 0);
  m.add(2, 0);
  // Number 4 follows 2 so that position and number differ. The third record must get label 87 + 2
  // = 89, counted by position; by number it would be another.
  m.add(4, 0);
  m.writeBacklog(log.get());
  // An ASSERT, so that the loop does not ask for records that were not written.
  ASSERT_EQ(log->mLogNum, 3u);
  for (u32 i = 0; i < 3; ++i) {
    const auto& info = log->getInfo(i);
    EXPECT_EQ(info.scriptType, 13);
    EXPECT_EQ(info.index, 21u);
    EXPECT_EQ(info.labelNo, 87u + i);
    EXPECT_EQ(info.pageNo, 0u);
    EXPECT_EQ(info.nameTag, 30);
  }
}

TEST(cSpiritAssertionMgr, ASavedListComesBackAndACountAboveEightIsRefused) {
  cSpiritAssertionMgr m;
  m.reset(3, 97);
  m.add(1, 0);
  m.add(2, 1);
  // The request is left pending on purpose of the check: its mark is part of the saved state and
  // must come back as "2.1/1".
  m.requestChange(2);
  u8 bytes[cSpiritAssertionMgr::SAVE_SIZE] = {};
  cSaveBlock block(bytes, sizeof bytes);
  m.saveState(block, 0);
  cSpiritAssertionMgr back;
  // checkState is static and needs no manager, so a state can be judged before loadState changes
  // one.
  ASSERT_TRUE(cSpiritAssertionMgr::checkState(block, 0));
  back.loadState(block, 0);
  EXPECT_EQ(listed(back), "1.0/0 2.1/1");
  EXPECT_EQ(back.mPhase, 3u);
  EXPECT_EQ(back.mBacklogLabel, 97);
  // The count lies at byte 8 of the state. Nine is one more than the list can hold, so loading it
  // would run past the array.
  block.putU32(8, 9);
  EXPECT_FALSE(cSpiritAssertionMgr::checkState(block, 0)) << "nine held";
}

// ---------------------------------------------------------------- chapters

TEST(cSpiritChapterMgr, FramesBecomeMicrosecondsAndPositionsFrames) {
  // A frame inside a second counts 33333 us, so 29 gives 29 * 33333 = 966657. Each 30 frames count
  // as a full second, which keeps the rounding from adding up: 30 gives 1000000 and not 999990.
  EXPECT_EQ(cSpiritChapterMgr::frameToUs(29), 966657);
  EXPECT_EQ(cSpiritChapterMgr::frameToUs(30), 1000000);
  EXPECT_EQ(cSpiritChapterMgr::frameToUs(116), 3000000 + 26 * 33333);
  // The results match ms * 30 / 1000 rounded down: 33 ms is 0.99 and stays frame 0, 34 ms is 1.02
  // and gives 1, 966 ms is 28.98 and gives 28.
  const struct {
    s32 ms;
    u32 frame;
  } cases[] = {{0, 0}, {33, 0}, {34, 1}, {966, 28}, {967, 29}, {999, 29}, {1000, 30}, {1034, 31}, {2000, 60}};
  for (const auto& c : cases) EXPECT_EQ(uMovieSpiritualism::frameOfTime(c.ms), c.frame) << c.ms;
}

TEST(cSpiritChapterMgr, FiveChaptersSplitTheMovie) {
  const auto us = cSpiritChapterMgr::frameToUs;
  // A start is the chapter's fifth of the length, rounded to the nearest frame. For 578 a fifth is
  // 115.6, so the starts are 115.6, 231.2, 346.8 and 462.4, rounded to 116, 231, 347 and 462.
  const struct {
    u32 frames;
    u32 starts[5];
  } cases[] = {{578, {0, 116, 231, 347, 462}}, {0, {0, 0, 0, 0, 0}}, {60, {0, 12, 24, 36, 48}},
               {1080, {0, 216, 432, 648, 864}}, {7, {0, 1, 3, 4, 6}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    cSpiritChapterMgr m;
    m.init(c.frames);
    for (s32 i = 0; i < 5; ++i) EXPECT_EQ(m.get(i), us(c.starts[i])) << i;
    EXPECT_EQ(m.get(5), m.get(4)) << "clamped";
    EXPECT_EQ(m.get(-1), m.get(4)) << "negative counts as above 4";
  }
}

TEST(cSpiritChapterMgr, ChapterPreviousAndNextOfATime) {
  cSpiritChapterMgr m;
  m.init(578);  // 0, 116, 231, 347, 462
  const s64 c1 = m.get(1), c2 = m.get(2), c4 = m.get(4);
  // A chapter begins 200000 us before its start. With c1 at 3866658, time 3666658 already belongs
  // to chapter 1, so its next is c2 although c1 still lies ahead. The previous time is the
  // chapter's own start once 800000 us have passed since it; before that it is the start of the
  // chapter before, or 0 in chapter 0.
  const struct {
    s64 t;
    s32 chapter;
    s64 prev, next;
  } cases[] = {
      {0, 0, 0, c1},
      {c1 - 200001, 0, 0, c1},
      {c1 - 200000, 1, 0, m.get(2)} /* 0.2 s early counts */,
      {c1, 1, 0, c2},
      {c1 + 799999, 1, 0, c2} /* within 0.8 s: the chapter before */,
      {c1 + 800000, 1, c1, c2},
      {c2 + 100000, 2, c1, m.get(3)},
      {c4, 4, m.get(3), cSpiritChapterMgr::NO_TIME} /* no next in the last chapter */,
      {c4 + 5000000, 4, c4, cSpiritChapterMgr::NO_TIME},
      {-1000000, 0, 0, c1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(m.getChapter(c.t), c.chapter);
    EXPECT_EQ(m.getPrevTime(c.t), c.prev);
    EXPECT_EQ(m.getNextTime(c.t), c.next);
  }
  EXPECT_EQ(m.getChapter(cSpiritChapterMgr::NO_TIME), 4) << "the far end does not overflow";
  // Taking a start away from a time this low would pass the end of s64. The result must still be
  // 0, the start of chapter 0.
  EXPECT_EQ(m.getPrevTime(-0x7fffffffffffffffll), 0);
  cSpiritChapterMgr empty;
  // With all five starts at 0, each one is reached at time 0 and the last wins. That leaves no
  // next chapter to jump to.
  empty.init(0);
  EXPECT_EQ(empty.getChapter(0), 4) << "every start 0: the last chapter";
  EXPECT_EQ(empty.getNextTime(0), cSpiritChapterMgr::NO_TIME) << "no skipping";
}

}  // namespace
