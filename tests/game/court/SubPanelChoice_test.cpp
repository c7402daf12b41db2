// The choice panel's pieces that need no running game: the answers' places
// by count and screen mode, the forced answer, the mode's routine numbers,
// and the choice table's message files.
#include <gtest/gtest.h>

#include "game/court/cChoiceTable.h"
#include "game/court/uSubPanelChoiceGUI.h"

namespace {

using P = uSubPanelChoiceGUI;

TEST(SubPanelChoice, AnswersArePlacedByTheirCountAndTheScreenMode) {
  struct Case {
    u32 count, index;
    f32 normal, narrow;
  };
  // With two or three answers, neighbours stand 98 apart and the first has the largest Y. The
  // narrow mode takes 50 off each place, so 148, 50, -48 becomes 98, 0, -98. An index at or past
  // the count, or a count of 0 or 4, gives 0 in both modes.
  const Case cases[] = {{1, 0, 50, 0},   {2, 0, 99, 49},  {2, 1, 1, -49},  {3, 0, 148, 98},
                        {3, 1, 50, 0},   {3, 2, -48, -98}, {3, 3, 0, 0},   {0, 0, 0, 0}, {4, 0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(P::answerPosY(c.count, c.index, false), c.normal) << c.count << "/" << c.index;
    EXPECT_EQ(P::answerPosY(c.count, c.index, true), c.narrow) << c.count << "/" << c.index;
  }
}

TEST(SubPanelChoice, AForcedAnswerIsTakenAtTheNextTestEvenOutsideChoosing) {
  P panel;
  EXPECT_FALSE(panel.isDecided());
  panel.setRequestIndex(1);
  // Asking uses up the request: this call puts the index back to -1, so the same question two
  // lines on gets false.
  EXPECT_TRUE(panel.isDecided());
  EXPECT_EQ(panel.mRequestIndex, -1);
  EXPECT_FALSE(panel.isDecided());
}

TEST(SubPanelChoice, ModesSetTheRoutineNumberAndModesOffTheListAreRefused) {
  P panel;
  // Modes 2, 3 and 6 share routine 2. Mode 3 must stay last, because the refused calls after the
  // loop expect to find it still set.
  const struct {
    s32 mode, routine;
  } cases[] = {{1, 1}, {2, 2}, {6, 2}, {0, 0}, {3, 2}};
  for (const auto& c : cases) {
    panel.setMode(c.mode);
    EXPECT_EQ(panel.mMode, c.mode);
    EXPECT_EQ(panel.mRoutineNo, c.routine);
  }
  panel.setMode(7);
  EXPECT_EQ(panel.mMode, 3);
  panel.setMode(-1);
  EXPECT_EQ(panel.mMode, 3);
}

TEST(ChoiceTable, FileNumbersNameTwelveFilesAndAnythingElseNone) {
  struct Case {
    s32 file;
    const char* path;
  };
  // File 7 shares the path of file 0, and -1 that of file 11; 12 and -2 lie just past either end
  // and give null.
  const Case cases[] = {{0, "msg\\choice_sce00_jpn"},   {5, "msg\\choice_sce05_jpn"}, {7, "msg\\choice_sce00_jpn"},
                        {9, "msg\\choice_sce09_jpn"},   {10, "msg\\choice_sce10_jpn"}, {11, "msg\\choice_common_jpn"},
                        {-1, "msg\\choice_common_jpn"}, {12, nullptr},               {-2, nullptr}};
  for (const Case& c : cases) {
    const char* got = nChoiceTable::getMessagePath(c.file);
    if (!c.path)
      EXPECT_EQ(got, nullptr) << c.file;
    else
      EXPECT_STREQ(got, c.path) << c.file;
  }
}

}  // namespace
