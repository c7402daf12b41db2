// The sample movie list: its lines, and what it gives the movie builder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/KxTestFileRoot.h"
#include "tools/bundle/KxMovieSample.h"

TEST(KxMovieSamples, TheListGivesTheBuilderItsMovies) {
  std::vector<KxMovieSample> samples;
  std::string error;
  ASSERT_TRUE(kxParseMovieList(KxTestFileRoot::readFile(std::string(KX_DATA_FOLDER) + "/movies.txt"), &samples,
                               &error))
      << error;
  ASSERT_FALSE(samples.empty());
  EXPECT_EQ(samples[0].path, "movie\\sample");
  EXPECT_EQ(samples[0].movie.width, 320);
  EXPECT_EQ(samples[0].movie.frameRate, 24);
  EXPECT_TRUE(samples[0].movie.sound);
  ASSERT_TRUE(kxParseMovieList("movie a 16 16 1 1 silent\n", &samples, &error));
  EXPECT_FALSE(samples.back().movie.sound);
}

TEST(KxMovieSamples, BadLinesAreRefusedWithTheirNumber) {
  const struct {
    const char* text;
    const char* error;
  } rows[] = {
      {"film a 16 16 1 1\n", "line 1: unknown line"},
      {"# only a comment\nmovie\n", "line 2: a movie needs its path"},
      {"movie a 8 16 1 1\n", "line 1: the size is 16-1920 by 16-1080"},
      {"movie a 16 16 0 1\n", "line 1: the frames are 1-255"},
      {"movie a 16 16 1 61\n", "line 1: the rate is 1-60 frames a second"},
      {"movie a 16 16 1 1 loud\n", "line 1: only \"silent\" may follow"},
      {"movie a 16 16 1 1 silent more\n", "line 1: more words than the line takes"},
  };
  for (const auto& row : rows) {
    std::vector<KxMovieSample> out;
    std::string error;
    EXPECT_FALSE(kxParseMovieList(row.text, &out, &error)) << row.text;
    EXPECT_EQ(error, row.error) << row.text;
  }
}
