/*
 * Checks the scene source parser in both directions: good text must fill a KxSceneSample, and bad
 * text must be refused with an exact message. The accepting tests go one step further and let the
 * sample build its binary files, which are then loaded through the engine's own resources, so
 * parser, writer and reader have to agree. The tests share one valid head and add their own lines
 * to it, which also fixes the line numbers that the refusals expect.
 */
#include "tools/bundle/KxSceneSample.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/KxStream.h"
#include "game/character/rCameraListInfo.h"
#include "game/character/rLayoutParameter.h"

namespace {

const std::string kHead =
    "layout l\\a 0\ncamera c\\a\ninfo i\\a\nshot 0 0 2\nbg b\\a\narchive archive\\a\n";

TEST(KxSceneSample, TheCourtroomsLinesAreRead) {
  KxSceneSample s;
  std::string error;
  // The shot's numbers are camera index, cut and play type, so "1 4 5" is index 1 with cut 4 and
  // play type 5. It must follow the head's shot 0.
  ASSERT_TRUE(kxParseSceneSample(kHead + "shot 1 4 5\n# a comment\ncharacter archive\\c characters/c.txt\n", &s, &error))
      << error;
  EXPECT_EQ(s.layout, "l\\a");
  ASSERT_EQ(s.shots.size(), 2u);
  EXPECT_EQ(s.shots[1].cut, 4u);
  EXPECT_EQ(s.shots[1].playType, 5);
  ASSERT_EQ(s.characters.size(), 1u);
  EXPECT_EQ(s.characters[0].source, "characters/c.txt");
  // The info the shots make reads back with the camera numbers and play
  // types by index.
  const std::string bytes = s.buildInfo();
  ASSERT_FALSE(bytes.empty());
  KxMemoryStream in(const_cast<char*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
  rCameraListInfo info;
  ASSERT_TRUE(info.load(&in));
  ASSERT_EQ(info.getInfoNum(), 2u);
  // The cut given in the source is what the info returns as the camera number.
  EXPECT_EQ(info.getCameraNo(1), 4u);
  EXPECT_EQ(info.getPlayType(1), 5);
  EXPECT_FALSE(s.buildLayout().empty());
}

// The examination's lines: its mesh and the hit groups' states, which read
// back from the parameter file the scene writes.
TEST(KxSceneSample, TheCollisionAndHitGroupsAreRead) {
  KxSceneSample s;
  std::string error;
  // The numbers on a hit line are the states in which the group is off. A bare "hit" is therefore
  // on in every state, and "hit 1 31" is off in those two only.
  ASSERT_TRUE(kxParseSceneSample(kHead + "collision m\\a collision/a.txt\nparam p\\a\nhit\nhit 1 31\n", &s, &error)) << error;
  EXPECT_EQ(s.collision, "m\\a");
  EXPECT_EQ(s.collisionSource, "collision/a.txt");
  EXPECT_EQ(s.param, "p\\a");
  const std::string bytes = s.buildParameter();
  ASSERT_FALSE(bytes.empty());
  KxMemoryStream in(const_cast<char*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
  rLayoutParameter parameter;
  ASSERT_TRUE(parameter.load(&in));
  ASSERT_EQ(parameter.getHitNum(), 2u);
  // Walks all 32 states a hit line can name, so the lowest and the highest, 0 and 31, are both
  // covered.
  for (s64 state = 0; state < 32; ++state) {
    EXPECT_TRUE(parameter.getHit(0)->isEnabled(state)) << state;
    EXPECT_EQ(parameter.getHit(1)->isEnabled(state), state != 1 && state != 31) << state;
  }
}

TEST(KxSceneSample, BadLinesAreRefusedWithTheirNumber) {
  struct Case {
    std::string text;
    const char* error;
  };
  // Many values are one past their range: type 3, cut 150, play type 6, state 32. "shot 2" after
  // the head skips index 1. For a line given twice, the second is the one reported. The last rows
  // have no number, because a missing line, or a param without its hits, shows only when the whole
  // text has been read.
  const Case cases[] = {
      {kHead + "layout l\\b 0\n", "line 7: a second \"layout\" line"},
      {"layout l\\a 3\n", "line 1: a layout line is \"layout <timeline path> <type 0-2>\""},
      {"layout l\\a\n", "line 1: a layout line is \"layout <timeline path> <type 0-2>\""},
      {kHead + "camera c\\b\n", "line 7: a second \"camera\" line"},
      {"info\n", "line 1: a path line is \"info <path>\""},
      {"bg b\\a b\\b\n", "line 1: a path line is \"bg <path>\""},
      {kHead + "shot 2 0 2\n", "line 7: camera indices are numbered 0, 1, 2 ... in order"},
      {kHead + "shot 1 150 2\n", "line 7: a shot line is \"shot <camera index> <cut 0-149> <play type 0-5>\""},
      {kHead + "shot 1 0 6\n", "line 7: a shot line is \"shot <camera index> <cut 0-149> <play type 0-5>\""},
      {kHead + "character archive\\c\n", "line 7: a character line is \"character <archive path> <character source>\""},
      {kHead + "character archive\\a c.txt\n", "line 7: the archive path is the layout's"},
      {kHead + "character archive\\c c.txt\ncharacter archive\\c d.txt\n", "line 8: the archive path is taken"},
      {kHead + "wobble\n", "line 7: unknown line"},
      {kHead + "collision m\\a\n", "line 7: a collision line is \"collision <mesh path> <mesh source>\""},
      {kHead + "collision m\\a a.txt\ncollision m\\b b.txt\n", "line 8: a second \"collision\" line"},
      {kHead + "param p\\a\nhit 32\n", "line 8: a hit line is \"hit [<hit state 0-31>...]\""},
      {kHead + "param p\\a\nhit 1 x\n", "line 8: a hit line is \"hit [<hit state 0-31>...]\""},
      {kHead + "param p\\a\n", "a \"param\" line needs hit lines"},
      {kHead + "hit 1\n", "hit lines need a \"param\" line"},
      {"camera c\\a\ninfo i\\a\nshot 0 0 2\nbg b\\a\narchive a\n", "a scene needs its \"layout\" line"},
      {"layout l\\a 0\ncamera c\\a\ninfo i\\a\nbg b\\a\narchive a\n", "a scene needs its \"shot\" line"},
  };
  for (const Case& c : cases) {
    KxSceneSample s;
    std::string error;
    EXPECT_FALSE(kxParseSceneSample(c.text, &s, &error)) << c.text;
    // Compares only as many characters as the row gives, so a message may go on after the expected
    // text but must begin with it.
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.text;
  }
}

}  // namespace
