// The sample movie list: its lines, and what it gives the movie builder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/movie/rSubtitles.h"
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

TEST(KxMovieSamples, TheSubtitleLinesGiveFilesTheResourceReadsBack) {
  std::vector<KxSubtitleSample> samples;
  std::string error;
  ASSERT_TRUE(kxParseSubtitleList(KxTestFileRoot::readFile(std::string(KX_DATA_FOLDER) + "/movies.txt"), &samples,
                                  &error))
      << error;
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].path, "movie\\subtitles\\sample_eng");
  const std::string file = kxSubtitleFile(samples[0]);
  rSubtitles s;
  KxMemoryStream in(const_cast<char*>(file.data()), u32(file.size()), KxMemoryStream::READABLE);
  ASSERT_TRUE(s.load(&in));
  for (size_t i = 0; i < samples[0].entries.size(); ++i) {
    EXPECT_EQ(s.mSubtitles[i].mOnFrame, samples[0].entries[i].first);
    EXPECT_EQ(s.mSubtitles[i].mOffFrame, samples[0].entries[i].second);
  }
  EXPECT_EQ(s.mSubtitles[samples[0].entries.size()].mOnFrame, 0) << "the list ends";

  std::string many = "subtitles a";
  for (int i = 0; i < 129; ++i) many += " 1 2";
  const struct {
    std::string text, error;
  } rows[] = {
      {"subtitles\n", "line 1: subtitles need their path"},
      {"subtitles a 1\n", "line 1: an entry is an on and an off frame, 0-1000000"},
      {"subtitles a x 2\n", "line 1: an entry is an on and an off frame, 0-1000000"},
      {many + "\n", "line 1: at most 128 entries"},
      {"film a\n", "line 1: unknown line"},
  };
  for (const auto& row : rows) {
    std::vector<KxSubtitleSample> out;
    EXPECT_FALSE(kxParseSubtitleList(row.text, &out, &error)) << row.text;
    EXPECT_EQ(error, row.error) << row.text;
  }
}
