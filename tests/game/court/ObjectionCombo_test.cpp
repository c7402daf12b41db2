// The objection combo's rules that need no running game: the swipe table
// and its length threshold, the quadrants around the cards, the turn
// requests by the number of choices, the save block's check with its slot
// words and the cards' choice files.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "game/court/cChoiceTable.h"
#include "game/court/uObjectionComboController.h"
#include "game/court/uObjectionComboMainGUI.h"

namespace {

using Combo = uObjectionComboController;

TEST(ObjectionComboRules, ASwipeTurnsByItsStartQuadrantAndLargerAxis) {
  constexpr auto CW = Combo::ROTATION_CW, CCW = Combo::ROTATION_CCW, NONE = Combo::ROTATION_NONE;
  struct Row {
    s32 area, dx, dy;
    Combo::Rotation want;
  };
  const Row rows[] = {
      {1, 0, -50, CW},  {1, 0, 50, CCW}, {1, -50, 0, CCW}, {1, 50, 0, CW},   // upper left
      {2, 0, -50, CCW}, {2, 0, 50, CW},  {2, -50, 0, CCW}, {2, 50, 0, CW},   // upper right
      {3, 0, -50, CW},  {3, 0, 50, CCW}, {3, -50, 0, CW},  {3, 50, 0, CCW},  // lower left
      {4, 0, -50, CCW}, {4, 0, 50, CW},  {4, -50, 0, CW},  {4, 50, 0, CCW},  // lower right
      {1, 40, -30, CW},   // the larger axis decides: right
      {1, 30, 30, CCW},   // a tie counts as vertical: down
      {1, 0, 19, NONE},   // shorter than the threshold
      {0, 50, 0, NONE},   // no quadrant
  };
  for (const Row& r : rows)
    EXPECT_EQ(Combo::judgeSwipe(r.area, r.dx, r.dy, 20.0f), r.want) << r.area << " " << r.dx << " " << r.dy;
}

TEST(ObjectionComboRules, TheBoundariesOfTheQuadrantsCountAsRightAndLower) {
  struct Row {
    s32 x, y, want;
  };
  const Row rows[] = {{99, 49, 1}, {100, 49, 2}, {99, 50, 3}, {100, 50, 4}, {0, 0, 1}, {200, 100, 4}};
  for (const Row& r : rows) EXPECT_EQ(Combo::quadrantOf(r.x, r.y, 100.0f, 50.0f), r.want) << r.x << " " << r.y;
}

TEST(ObjectionComboRules, ATurnBackwardRequests220AndAnyOtherTurn210) {
  struct Row {
    s32 from, to, n, want;
  };
  const Row rows[] = {{0, 1, 2, 210}, {1, 0, 2, 210}, {0, 1, 3, 210}, {1, 2, 3, 210},
                      {2, 0, 3, 210}, {0, 2, 3, 220}, {1, 0, 3, 220}, {2, 1, 3, 220}};
  for (const Row& r : rows) EXPECT_EQ(Combo::turnRequest(r.from, r.to, r.n), r.want) << r.from << ">" << r.to;
}

// A request is dropped when the timeline already stands on its mark; the
// turns stand on their own start there, so a turn finished at 219 or 229
// can be asked again.
TEST(ObjectionComboRules, EachRotationRequestEndsOnItsMark) {
  struct Row {
    s32 x;
    f32 end, stand;
  };
  const Row rows[] = {{1, 9, 9},       {20, 150, 150},   {210, 219, 210},
                      {220, 229, 220}, {1020, 1150, 1150}, {300, 300, 300}};
  for (const Row& r : rows) {
    EXPECT_EQ(Combo::rotateEndMark(r.x), r.end) << r.x;
    EXPECT_EQ(Combo::rotateStandMark(r.x), r.stand) << r.x;
  }
}

TEST(ObjectionComboRules, TheSaveBlockRefusesPhasesRestBytesAndLevelsOutOfRange) {
  struct Row {
    const char* what;
    u32 offset;
    u8 value;
    bool ok;
  };
  const Row rows[] = {
      {"a plain block", 0, 2, true},     {"phase 3", 0, 3, true},      {"phase 4", 0, 4, false},
      {"rest byte 1", 1, 1, true},       {"rest byte 2", 1, 2, false}, {"level 5", 2, 5, true},
      {"level 6", 2, 6, false},          {"shown level 6", 3, 6, false}, {"shown level 255", 3, 255, false},
  };
  for (const Row& r : rows) {
    std::array<u8, Combo::SAVE_SIZE> block{};
    block[r.offset] = r.value;
    EXPECT_EQ(Combo::checkState(cSaveBlockView(block.data(), Combo::SAVE_SIZE)), r.ok) << r.what;
  }
  std::array<u8, Combo::SAVE_SIZE> block{};
  EXPECT_FALSE(Combo::checkState(cSaveBlockView(block.data(), Combo::SAVE_SIZE - 1))) << "a short block";
  Combo combo;
  block[0] = 4;
  combo.mLevel = 2;
  EXPECT_FALSE(combo.loadState(cSaveBlockView(block.data(), Combo::SAVE_SIZE)));
  EXPECT_EQ(combo.mLevel, 2) << "a refused block changes nothing";
}

// The slot words come from the save: one whose filled row lies off the
// evidence (248) or person-file (174) table is refused in any of the three
// slots; a word not marked filled is never read.
TEST(ObjectionComboRules, TheSaveBlockRefusesASlotWordNamingARowOffItsTable) {
  using GUI = uObjectionComboMainGUI;
  constexpr u32 F = GUI::WORD_FILLED, P = GUI::WORD_PERSON, NEXT = 3u << GUI::WORD_SLOT_SHIFT;
  struct Row {
    const char* what;
    u32 word;
    bool ok;
  };
  const Row rows[] = {
      {"empty", 0, true},
      {"not filled, any index", GUI::WORD_INDEX | P, true},
      {"last evidence", F | 247, true},
      {"evidence 248", F | 248, false},
      {"last person file", F | P | 173, true},
      {"person file 174", F | P | 174, false},
      {"the largest index", F | GUI::WORD_INDEX, false},
      {"appended into the next free slot", F | GUI::WORD_APPENDED | NEXT | 5, true},
      {"appended, off the table", F | GUI::WORD_APPENDED | P | NEXT | 200, false},
  };
  for (const Row& r : rows)
    for (u32 slot = 0; slot < GUI::SLOT_NUM; ++slot) {
      std::array<u8, Combo::SAVE_SIZE> block{};
      block[0] = 2;
      cSaveBlock(block.data(), Combo::SAVE_SIZE).putU32(GUI::SAVE_WORDS + 4 * slot, r.word);
      EXPECT_EQ(Combo::checkState(cSaveBlockView(block.data(), Combo::SAVE_SIZE)), r.ok) << r.what << ", slot " << slot;
    }
}

// The cards read a choice row's file number -1 as no file; the choice panel
// reads it as the common file.
TEST(ObjectionComboRules, AChoiceFileOfMinusOneNamesNoCardFile) {
  struct Row {
    s32 file;
    const char* card;
    const char* panel;
  };
  const Row rows[] = {{-1, nullptr, "msg\\choice_common_jpn"},
                      {11, "msg\\choice_common_jpn", "msg\\choice_common_jpn"},
                      {0, "msg\\choice_sce00_jpn", "msg\\choice_sce00_jpn"},
                      {12, nullptr, nullptr},
                      {-2, nullptr, nullptr}};
  auto text = [](const char* p) { return std::string(p ? p : "none"); };
  for (const Row& r : rows) {
    EXPECT_EQ(text(uObjectionComboMainGUI::cardMessagePath(r.file)), text(r.card)) << r.file;
    EXPECT_EQ(text(nChoiceTable::getMessagePath(r.file)), text(r.panel)) << r.file;
  }
}

TEST(ObjectionComboRules, TheLevelIsKeptWithinZeroToFive) {
  struct Row {
    s32 given, want;
  };
  const Row rows[] = {{-1, 0}, {-2147483647 - 1, 0}, {0, 0}, {3, 3}, {5, 5}, {6, 5}, {2147483647, 5}};
  for (const Row& r : rows) {
    Combo combo;
    combo.setLevel(r.given);
    EXPECT_EQ(combo.mLevel, r.want) << r.given;
    EXPECT_EQ(combo.mLevelNow, r.want) << r.given;
    // The route's own setter takes a negative level as the top one.
    combo.setRouteLevel(r.given == -1 ? -2 : r.given);
    EXPECT_EQ(combo.mLevelNow, r.given < 0 ? 5 : r.want) << r.given;
  }
}

}  // namespace
