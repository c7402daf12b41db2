// The world geometry sample source: bad lines are refused with their number.
#include "tools/bundle/KxGeometrySample.h"

#include <gtest/gtest.h>

#include <string>

TEST(KxGeometrySample, BadLinesAreRefusedWithTheirNumber) {
  // The array row's 8 is one past the last motion layer, 7. The sphere under geo3 is a line that
  // geo2 knows, yet it gets the same message as an unknown word, because the head decides which
  // lines a file takes.
  const struct {
    const char* text;
    const char* error;
  } rows[] = {
      {"array\n", "line 1: a line starts with geo2, geog or geo3, or with a line that file takes"},
      {"geo2 a\narray\narray\n", "line 3: a geo2 file holds one array"},
      {"geo2 a\narray 8 0 2\n", "line 2: array [<motion layer 0-7> <event group 0-3> <bit 0-31>]"},
      {"geo2 a\narray\nsphere 2 2 0 0 0\n", "line 3: bad sphere line; the file's head gives its form"},
      {"geo3 a\nsphere 2 2 0 0 0 1\n",
       "line 2: a line starts with geo2, geog or geo3, or with a line that file takes"},
  };
  for (const auto& r : rows) {
    KxGeometrySample sample;
    std::string error;
    EXPECT_FALSE(kxParseGeometrySample(r.text, &sample, &error)) << r.text;
    // The whole message is compared, so rewording one in the parser means changing its row here.
    EXPECT_EQ(error, r.error);
  }
  KxGeometrySample sample;
  std::string error;
  // That the array is lacking shows only once the text has ended, so this case is kept apart from
  // the rows and looks just for the phrase.
  EXPECT_FALSE(kxParseGeometrySample("geo2 a\n", &sample, &error));
  EXPECT_NE(error.find("has no array"), std::string::npos) << error;
}
