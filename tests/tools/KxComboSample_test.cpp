/*
 * Checks that a combo source yields its archive path and its route, stage and rotation timelines,
 * and that faulty sources are refused with an exact message. Each kind of line may appear once,
 * and a timeline has a minimum length. The parsed sample can then build the route for a given
 * model path.
 */
#include "tools/bundle/KxComboSample.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kGood =
    "archive archive\\k\nroute k\\route 1140 models/m.txt\nstage k\\stage 2100\nrotation k\\rot 1200\n";

TEST(KxComboSample, TheArchiveAndItsThreeTimelinesAreRead) {
  KxComboSample s;
  std::string error;
  ASSERT_TRUE(kxParseComboSample("# the combo\n" + kGood, &s, &error)) << error;
  EXPECT_EQ(s.archive, "archive\\k");
  EXPECT_EQ(s.route.path, "k\\route");
  EXPECT_EQ(s.route.frames, 1140u);
  EXPECT_EQ(s.modelSource, "models/m.txt");
  EXPECT_EQ(s.stage.frames, 2100u);
  EXPECT_EQ(s.rotation.path, "k\\rot");
  EXPECT_FALSE(s.buildRoute("m\\a").empty());
}

// The combo steps to its marks, so a timeline too short to hold them is
// refused in the source rather than found short in play.
TEST(KxComboSample, BadLinesAreRefusedWithTheirNumber) {
  struct Case {
    std::string text;
    const char* error;
  };
  // The short timelines are each one frame under their minimum: 1120 for 1121, 2050 for 2051 and
  // 1150 for 1151. A missing rotation shows only at the end of the source, so that message has no
  // line number.
  const Case cases[] = {
      {kGood + "archive archive\\b\n", "line 5: a second \"archive\" line"},
      {kGood + "stage k\\b 2100\n", "line 5: a second \"stage\" line"},
      {"route k\\r 1120 m.txt\n", "line 1: the route needs at least 1121 frames"},
      {"stage k\\s 2050\n", "line 1: the stage needs at least 2051 frames"},
      {"rotation k\\r 1150\n", "line 1: the rotation needs at least 1151 frames"},
      {"route k\\r 1140\n", "line 1: the route names its model source"},
      {"route k\\r x m.txt\n", "line 1: a timeline line is \"route <path> <frames> <model source>\""},
      {"stage k\\s 2100 more\n", "line 1: more fields than a stage line has"},
      {"archive\n", "line 1: an archive line is \"archive <path>\""},
      {"wobble\n", "line 1: unknown line"},
      {"archive a\nroute k\\r 1140 m.txt\nstage k\\s 2100\n", "the combo needs its \"rotation\" line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KxComboSample s;
    std::string error;
    EXPECT_FALSE(kxParseComboSample(c.text, &s, &error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
