// The sample movie list: its lines, and what it gives the movie builder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/movie/rSubtitles.h"
#include "game/special/rMovieHitData.h"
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
  // Read from the end, because the vector goes into this call with the earlier samples still in
  // it. The last line parsed is at the back either way.
  EXPECT_FALSE(samples.back().movie.sound);
  ASSERT_TRUE(kxParseMovieList("movie a 16 16 1 1 silent colour 1 2 3\nmovie b 16 16 1 1 colour 0 255 9\n", &samples,
                               &error))
      << error;
  const kxtest::Mp4Builder& a = samples[samples.size() - 2].movie;
  // Sound is compared as a number beside the colour: 0 for the line with "silent" and 1 for the
  // line without it. Movie b also covers both ends of the colour range, 0 and 255.
  EXPECT_EQ((std::vector<u32>{a.red, a.green, a.blue, a.sound}), (std::vector<u32>{1, 2, 3, 0}));
  const kxtest::Mp4Builder& b = samples.back().movie;
  EXPECT_EQ((std::vector<u32>{b.red, b.green, b.blue, b.sound}), (std::vector<u32>{0, 255, 9, 1}));
}

TEST(KxMovieSamples, BadLinesAreRefusedWithTheirNumber) {
  // The numbers sit just outside their ranges where they can: 0 frames, a rate of 61, a colour of
  // 256. "silent" is accepted before a colour but refused after it, so the order of the options is
  // fixed. The comment row shows that comment lines count towards the number.
  const struct {
    const char* text;
    const char* error;
  } rows[] = {
      {"film a 16 16 1 1\n", "line 1: unknown line"},
      {"# only a comment\nmovie\n", "line 2: a movie needs its path"},
      {"movie a 8 16 1 1\n", "line 1: the size is 16-1920 by 16-1080"},
      {"movie a 16 16 0 1\n", "line 1: the frames are 1-255"},
      {"movie a 16 16 1 61\n", "line 1: the rate is 1-60 frames a second"},
      {"movie a 16 16 1 1 loud\n", "line 1: only \"silent\" and a colour may follow"},
      {"movie a 16 16 1 1 silent more\n", "line 1: only \"silent\" and a colour may follow"},
      {"movie a 16 16 1 1 colour 1 2 3 silent\n", "line 1: only \"silent\" and a colour may follow"},
      {"movie a 16 16 1 1 colour 1 2\n", "line 1: a colour is three numbers 0-255"},
      {"movie a 16 16 1 1 colour 1 2 256\n", "line 1: a colour is three numbers 0-255"},
  };
  for (const auto& row : rows) {
    std::vector<KxMovieSample> out;
    std::string error;
    EXPECT_FALSE(kxParseMovieList(row.text, &out, &error)) << row.text;
    EXPECT_EQ(error, row.error) << row.text;
  }
}

// Reads the same movies.txt as the movie and hit tests. Each parser takes its own kind of line and
// passes over the other kinds, but a word that none of them knows, such as film, is still refused.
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
  // The stream's constructor wants a writable pointer, hence the cast. The stream is opened as
  // READABLE and file outlives it.
  KxMemoryStream in(const_cast<char*>(file.data()), u32(file.size()), KxMemoryStream::READABLE);
  ASSERT_TRUE(s.load(&in));
  for (size_t i = 0; i < samples[0].entries.size(); ++i) {
    EXPECT_EQ(s.mSubtitles[i].mOnFrame, samples[0].entries[i].first);
    EXPECT_EQ(s.mSubtitles[i].mOffFrame, samples[0].entries[i].second);
  }
  // The file stores no count that is checked here: an on frame of 0 right after the last entry
  // marks the end.
  EXPECT_EQ(s.mSubtitles[samples[0].entries.size()].mOnFrame, 0) << "the list ends";

  std::string many = "subtitles a";
  // Makes 129 on and off pairs on one line, one more than the 128 allowed.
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
    // The error string is shared by all the rows, so the exact comparison below also requires the
    // parser to replace an old message and not add to it.
    EXPECT_FALSE(kxParseSubtitleList(row.text, &out, &error)) << row.text;
    EXPECT_EQ(error, row.error) << row.text;
  }
}

TEST(KxMovieSamples, TheHitLinesGiveFilesTheResourceReadsBack) {
  std::vector<KxHitDataSample> samples;
  std::string error;
  ASSERT_TRUE(kxParseHitDataList(KxTestFileRoot::readFile(std::string(KX_DATA_FOLDER) + "/movies.txt"), &samples,
                                 &error))
      << error;
  // The sample movie's, spirit vision's kind 0 and the point-out movie's two channels'.
  ASSERT_EQ(samples.size(), 4u);
  EXPECT_EQ(samples[0].path, "movie\\hit\\sample");
  EXPECT_EQ(samples[2].path, "movie\\hit\\pom_ch0");
  EXPECT_EQ(samples[3].path, "movie\\hit\\pom_ch1");
  ASSERT_EQ(samples[0].regions.size(), 3u);
  EXPECT_EQ(samples[1].path, "movie\\hit\\sp_00_00") << "spirit vision's kind 0";
  EXPECT_EQ(samples[1].regions.size(), 3u);
  // Only the first sample is written and read back. For the others the path or the number of
  // regions is enough.
  const std::string file = kxHitDataFile(samples[0]);
  rMovieHitData h;
  KxMemoryStream in(const_cast<char*>(file.data()), u32(file.size()), KxMemoryStream::READABLE);
  ASSERT_TRUE(h.load(&in));
  // The picture size is also the limit for the rectangles: 400 x 240 is accepted further down,
  // while a right edge of 401 is refused.
  EXPECT_EQ(h.mPictureSize, (KxSize{400, 240}));
  for (size_t i = 0; i < samples[0].regions.size(); ++i) {
    const KxHitDataSample::Region& r = samples[0].regions[i];
    EXPECT_EQ(h.mHitData[i].mID, r.id);
    EXPECT_EQ(h.mHitData[i].mShape, r.shape);
    // The range is a start and a length, not a start and an end.
    EXPECT_EQ(h.mHitData[i].mFrameRange, (KxRangeU16{r.start, r.length}));
    EXPECT_EQ(h.mHitData[i].mRect, r.rect);
  }
  // Fixes the second region as an ellipse, so the shape comparison in the loop can't pass with
  // rectangles alone.
  EXPECT_EQ(h.mHitData[1].mShape, cMovieHitData::SHAPE_ELLIPSE);
  // Three regions fill indices 0 to 2, and an empty one at index 3 ends the list.
  EXPECT_TRUE(h.mHitData[3].isEmpty()) << "the list ends";

  // Two paths keep their own regions in line order; the other kinds pass.
  samples.clear();
  ASSERT_TRUE(kxParseHitDataList("hit a 1 rect 1 0 0 0 1 1\nmovie m 16 16 1 1\nhit b 2 ellipse 0 5 0 0 400 240\n"
                                 "hit a 3 rect 2 2 5 5 6 6\n",
                                 &samples, &error))
      << error;
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0].regions.size(), 2u);
  EXPECT_EQ(samples[0].regions[1].id, 3u);
  EXPECT_EQ(samples[1].regions[0].shape, cMovieHitData::SHAPE_ELLIPSE);

  std::string many;
  // All 129 lines name the same path, because the limit of 128 is for one path's regions. The line
  // that goes over it, 129, is the one reported.
  for (int i = 0; i < 129; ++i) many += "hit a 1 rect 1 1 0 0 1 1\n";
  // In the two rectangle rows, 401 lies beyond the width of 400, and left 5 with right 4 is turned
  // round. The highest id allowed is one below the largest u32.
  const struct {
    std::string text, error;
  } rows[] = {
      {"hit\n", "line 1: a region needs its path"},
      {"hit a x rect 1 1 0 0 1 1\n", "line 1: the id is 0-4294967294"},
      {"hit a 1 circle 1 1 0 0 1 1\n", "line 1: the shape is rect or ellipse"},
      {"hit a 1 rect 1 70000 0 0 1 1\n", "line 1: the frames are a start and a length, 0-65535"},
      {"hit a 1 rect 0 0 0 0 1 1\n", "line 1: start 0 with length 0 would end the list"},
      {"hit a 1 rect 1 1 0 0 401 1\n", "line 1: the rectangle is left top right bottom within 400 x 240"},
      {"hit a 1 rect 1 1 5 0 4 1\n", "line 1: the rectangle is left top right bottom within 400 x 240"},
      {"hit a 1 rect 1 1 0 0 1 1 more\n", "line 1: more words than the line takes"},
      {many, "line 129: at most 128 regions"},
      {"film a\n", "line 1: unknown line"},
  };
  for (const auto& row : rows) {
    std::vector<KxHitDataSample> out;
    EXPECT_FALSE(kxParseHitDataList(row.text, &out, &error)) << row.text;
    EXPECT_EQ(error, row.error) << row.text;
  }
}
