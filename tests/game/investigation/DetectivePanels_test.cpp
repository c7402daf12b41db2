// The detective menu's panels' pieces that need no running game: the save
// blocks' checks of every field, the topic table and its files, the topic
// buttons' places, the modes' routine numbers, and the bounded reads of the
// visited bits and the talked-about bits.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "game/investigation/cTopicTable.h"
#include "game/investigation/uIOSSubPanelDetecMoveGUI.h"
#include "game/investigation/uSubPanelDetecGUI.h"
#include "game/investigation/uSubPanelTopicGUI.h"
#include "game/script/sScenario.h"

namespace {

using D = uSubPanelDetecGUI;
using M = uIOSSubPanelDetecMoveGUI;
using T = uSubPanelTopicGUI;

// One way to damage a save block: what names the damage in a failure message, and poke overwrites
// a single field at its byte offset.
struct BadField {
  const char* what;
  std::function<void(cSaveBlock&)> poke;
};

// The block the panel writes as it stands after construction passes its
// check; each poke alone makes it fail and the load refuse it.
void expectDetecRefused(const std::vector<BadField>& cases) {
  using Panel = D;
  Panel panel;
  // The buffer has exactly SAVE_SIZE bytes and outlives the block and the views, which are made
  // over its storage.
  std::vector<u8> good(Panel::SAVE_SIZE, 0);
  cSaveBlock out(good.data(), u32(good.size()));
  panel.saveState(out);
  // This has to stop the test: if the untouched block were already refused, each refusal below
  // would pass without its poke having mattered.
  ASSERT_TRUE(Panel::checkState(cSaveBlockView(good.data(), u32(good.size()))));
  // The contents are still valid here, so the missing four bytes alone must cause the refusal.
  EXPECT_FALSE(Panel::checkState(cSaveBlockView(good.data(), u32(good.size()) - 4))) << "a short block";
  for (const BadField& c : cases) {
    // A fresh copy for each case keeps an earlier poke from causing a later refusal.
    std::vector<u8> bad = good;
    cSaveBlock poke(bad.data(), u32(bad.size()));
    c.poke(poke);
    EXPECT_FALSE(Panel::checkState(cSaveBlockView(bad.data(), u32(bad.size())))) << c.what;
    // The panel keeps what it had.
    Panel target;
    // Set by hand before the load and compared after it, so a load that stored this field before
    // its checks had finished would show.
    target.mCursorPrev = 2;
    EXPECT_FALSE(target.loadState(cSaveBlockView(bad.data(), u32(bad.size())))) << c.what;
    EXPECT_EQ(target.mCursorPrev, 2) << c.what;
  }
}

TEST(DetectivePanels, TheDetectivePartBlockRefusesEveryFieldOutOfRange) {
  // The button records start at byte 20 and take 12 bytes each, slot first and part 4 bytes later.
  // Button 3's slot is at 20 + 36 = 56 and button 13's part at 24 + 156 = 180. Fourteen records
  // end at 20 + 168 = 188, where the routine number follows. A change to the block's layout must
  // change these offsets too, or a poke lands in another field.
  expectDetecRefused({
      {"mode 5", [](cSaveBlock& b) { b.putS32(0, 5); }},
      {"layout 7", [](cSaveBlock& b) { b.putS32(4, 7); }},
      {"layout -1", [](cSaveBlock& b) { b.putS32(4, -1); }},
      {"cursor part 4", [](cSaveBlock& b) { b.putS32(8, 4); }},
      {"remembered part 6", [](cSaveBlock& b) { b.putS32(12, 6); }},
      {"cursor slot 14", [](cSaveBlock& b) { b.putS32(16, 14); }},
      {"slot 14 of button 3", [](cSaveBlock& b) { b.putS32(20 + 12 * 3, 14); }},
      {"part 4 of button 13", [](cSaveBlock& b) { b.putS32(24 + 12 * 13, 4); }},
      {"routine 3", [](cSaveBlock& b) { b.putS32(188, 3); }},
  });
}

TEST(DetectivePanels, TheTopicBlockRefusesEveryFieldOutOfRange) {
  T panel;
  EXPECT_EQ(panel.mMode, T::MODE_HIDDEN);
  std::vector<u8> good(T::SAVE_SIZE, 0);
  cSaveBlock out(good.data(), u32(good.size()));
  panel.saveState(out);
  ASSERT_TRUE(T::checkState(cSaveBlockView(good.data(), u32(good.size()))));
  // The four button records start at byte 80 and take 32 bytes each, the step first and the
  // display state 4 bytes later: button 2's state is at 80 + 64 + 4 = 148, button 3's step at 80 +
  // 96 = 176. The records end at 80 + 128 = 208, the routine number's offset.
  const std::vector<BadField> cases = {
      {"mode 9", [](cSaveBlock& b) { b.putU32(0, 9); }},
      {"five topics", [](cSaveBlock& b) { b.putU32(4, 5); }},
      {"selection 4", [](cSaveBlock& b) { b.putU32(8, 4); }},
      {"set 35", [](cSaveBlock& b) { b.putU32(12, sScenario::PLACE_NUM); }},
      {"button 2's display state 12", [](cSaveBlock& b) { b.putS32(80 + 2 * 32 + 4, 12); }},
      {"button 3's step 6", [](cSaveBlock& b) { b.putS32(80 + 3 * 32, 6); }},
      {"routine 3", [](cSaveBlock& b) { b.putS32(208, 3); }},
  };
  for (const BadField& c : cases) {
    std::vector<u8> bad = good;
    cSaveBlock poke(bad.data(), u32(bad.size()));
    c.poke(poke);
    EXPECT_FALSE(T::checkState(cSaveBlockView(bad.data(), u32(bad.size())))) << c.what;
    T target;
    target.mTopicNum = 2;
    EXPECT_FALSE(target.loadState(cSaveBlockView(bad.data(), u32(bad.size())))) << c.what;
    EXPECT_EQ(target.mTopicNum, 2u) << c.what;
  }
}

TEST(DetectivePanels, TheTopicTableHoldsTheSampleRowsAndNothingPastThem) {
  struct Case {
    s32 id;
    bool found;
    u32 message;
    s8 file;
    s32 label;
  };
  // Message numbers restart with each file: id 8 is message 0 of file 1, so id 37 is message 37 -
  // 8 = 29. Ids 7 and 8 check the step between the files, 37 and 38 the end of the rows.
  const Case cases[] = {{0, true, 0, 0, 23},    {7, true, 7, 0, 30},  {8, true, 0, 1, 48}, {37, true, 29, 1, 77},
                        {38, false, 0, 0, 0},   {408, false, 0, 0, 0}, {409, false, 0, 0, 0}, {-1, false, 0, 0, 0}};
  for (const Case& c : cases) {
    nTopicTable::Row row;
    ASSERT_EQ(nTopicTable::getRow(c.id, &row), c.found) << c.id;
    // For an id without a row the remaining columns are only fillers, and the row is not looked
    // at.
    if (!c.found) continue;
    EXPECT_EQ(row.message, c.message) << c.id;
    EXPECT_EQ(row.file, c.file) << c.id;
    EXPECT_EQ(row.label, c.label) << c.id;
  }
}

// Indices 3, 6 and 8 share the path of index 0, so a path does not tell which index it came from.
TEST(DetectivePanels, TopicFileIndicesNameElevenFilesAndAnythingElseNone) {
  const struct {
    s32 file;
    const char* path;
  } cases[] = {{0, "msg\\topic_sce00_jpn"}, {1, "msg\\topic_sce01_jpn"},  {2, "msg\\topic_sce02_jpn"},
               {3, "msg\\topic_sce00_jpn"}, {4, "msg\\topic_sce04_jpn"},  {5, "msg\\topic_sce05_jpn"},
               {6, "msg\\topic_sce00_jpn"}, {8, "msg\\topic_sce00_jpn"},  {9, "msg\\topic_sce09_jpn"},
               {10, "msg\\topic_sce10_jpn"}, {11, nullptr},               {-1, nullptr}};
  for (const auto& c : cases) {
    const char* got = nTopicTable::getMessagePath(c.file);
    if (!c.path)
      EXPECT_EQ(got, nullptr) << c.file;
    else
      EXPECT_STREQ(got, c.path) << c.file;
  }
}

// Neighbours are 98 apart and the column is centred on 0, so y = 49 * (count - 1) - 98 * index:
// button 1 of 4 is at 147 - 98 = 49. A count of 0 or 5, or an index not below the count, gives 0.
TEST(DetectivePanels, TopicButtonsArePlacedByTheirCount) {
  const struct {
    u32 count, index;
    f32 y;
  } cases[] = {{1, 0, 0},   {2, 0, 49},   {2, 1, -49}, {3, 0, 98},    {3, 2, -98}, {4, 0, 147},
               {4, 1, 49},  {4, 3, -147}, {0, 0, 0},   {5, 0, 0},     {2, 2, 0}};
  for (const auto& c : cases) EXPECT_EQ(T::buttonPosY(c.count, c.index), c.y) << c.count << "/" << c.index;
}

TEST(DetectivePanels, ModesSetTheirRoutineNumbers) {
  T topic;
  // One panel goes through the rows in order, each mode set on top of the one before. The last row
  // must stay mode 0, because the ignored close below needs a hidden panel.
  const struct {
    u32 mode;
    s32 routine;
  } topicCases[] = {{1, 1}, {2, 2}, {8, 1}, {7, 2}, {6, 2}, {4, 2}, {0, 0}};
  for (const auto& c : topicCases) {
    topic.setMode(c.mode);
    EXPECT_EQ(topic.mMode, c.mode);
    EXPECT_EQ(topic.mRoutineNo, c.routine) << c.mode;
  }
  topic.setMode(T::MODE_CLOSE);
  EXPECT_EQ(topic.mMode, T::MODE_HIDDEN) << "a close while hidden is ignored";
  topic.setMode(T::MODE_OPEN);
  // Stands for a mode already under way; without it the check for 0 could not tell a restart from
  // a call that did nothing.
  topic.mRno = 2;
  topic.setMode(T::MODE_OPEN);
  EXPECT_EQ(topic.mRno, 0u) << "the same mode again starts over";

  M move;
  const struct {
    s32 mode, routine;
  } moveCases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 0}, {0, 0}};
  for (const auto& c : moveCases) {
    move.setMode(c.mode);
    EXPECT_EQ(move.mState, c.mode);
    EXPECT_EQ(move.mRoutineNo, c.routine) << c.mode;
  }
  // Mode 6 is one past the last row's range. The table left the state at 0, so reading 0 again
  // shows that 6 was not stored.
  move.setMode(6);
  EXPECT_EQ(move.mState, 0);
}

// Background numbers and topic ids come from scripts and saves: bits past
// the scenario's words are never read.
TEST(DetectivePanels, VisitedAndTalkedAboutBitsAreReadWithinTheirWords) {
  sScenario s;
  // With all bits set, a false answer below can come only from the range check, not from a clear
  // bit.
  for (u32& w : s.mMoveBit) w = 0xFFFFFFFFu;
  for (u32& w : s.mTopicReadBits) w = 0xFFFFFFFFu;
  EXPECT_TRUE(M::isVisited(0));
  EXPECT_TRUE(M::isVisited(63));
  // Number 63 is bit 31 of word 1, the last one accepted; 64 would be bit 0 of word 2.
  EXPECT_FALSE(M::isVisited(64));
  EXPECT_FALSE(M::isVisited(-1));
  EXPECT_FALSE(M::isVisited(1 << 20));
  // The last bit of the eighteenth word: 575 = 17 * 32 + 31, and 576 would start another.
  EXPECT_TRUE(s.isTopicRead(575));
  EXPECT_FALSE(s.isTopicRead(576));
  EXPECT_FALSE(s.isTopicRead(-3));
}

// Marks and evolutions on the scenario's topic sets.
TEST(DetectivePanels, TopicMarksNameTheirSetAndTopic) {
  sScenario s;
  s.setTopic(3, 12, 40);
  // Topic 12 of set 3 gets topic 13 with label 41 as its follow-up; nothing changes in the set
  // until advanceTopic is called.
  s.setTopicNext(3, 12, 13, 41);
  EXPECT_TRUE(s.hasTopicFollowUp(3, 12));
  s.setTopicMark1(true, 3, 12);
  // Set 4 was given no topic 12 here, yet the mark is kept: marks go by the pair of set and topic
  // number, not by the set's entries.
  s.setTopicMark2Extra(true, 4, 12);
  EXPECT_TRUE(s.isTopicMark1(3, 12));
  EXPECT_FALSE(s.isTopicMark1(4, 12));
  EXPECT_FALSE(s.isTopicMark2(3, 12));
  EXPECT_TRUE(s.isTopicMark2Extra(4, 12));
  EXPECT_FALSE(s.isTopicMark2Extra(3, 12));
  // PLACE_NUM is one past the last set, so the mark is dropped and reads back as false.
  s.setTopicMark1(true, sScenario::PLACE_NUM, 12);
  EXPECT_FALSE(s.isTopicMark1(sScenario::PLACE_NUM, 12));
  // Advancing puts the follow-up's number and label in the entry and uses the follow-up up, so
  // topic 13 has none of its own.
  const sScenario::cTopic::Entry* e = s.advanceTopic(3, 12);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->id, 13);
  EXPECT_EQ(e->labelNo, 41);
  EXPECT_FALSE(s.hasTopicFollowUp(3, 13));
  // A missing topic does not give null, so a caller has to compare the returned id; null is the
  // answer for a set out of range.
  EXPECT_EQ(s.advanceTopic(3, 99), &s.mTopic[3].mEntry[0]) << "a topic not in the set answers the first record";
  EXPECT_EQ(s.advanceTopic(sScenario::PLACE_NUM, 12), nullptr);
}

}  // namespace
