// The sample sense timing list: its lines, and the files the resource reads back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "game/special/rSpiritSenseTiming.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/bundle/KxSenseTimingSample.h"

// Runs list text through kxParseSenseTimingList, turns the newest sample into file bytes with
// kxSenseTimingFile and loads those bytes into an rSpiritSenseTiming, so the writer and the
// engine's reader are checked against each other; a second test pins the parser's refusals.
TEST(KxSenseTimingSamples, TheListGivesFilesTheResourceReadsBack) {
  std::vector<KxSenseTimingSample> samples;
  std::string error;
  ASSERT_TRUE(kxParseSenseTimingList(KxTestFileRoot::readFile(std::string(KX_DATA_FOLDER) + "/spirit.txt"), &samples,
                                     &error))
      << error;
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].path, "movie\\sense\\sample");
  // Slot 15 is the highest one allowed, and the timing takes a negative frame and sense number.
  // The comment is the rest of the line with its blanks joined: "a b  c" is read back as "a b c".
  ASSERT_TRUE(kxParseSenseTimingList("file a\nsense 15 x y\ntiming -4 -1 9 a b  c\n", &samples, &error)) << error;
  const std::string bytes = kxSenseTimingFile(samples.back());
  ASSERT_FALSE(bytes.empty());
  auto r = std::make_unique<rSpiritSenseTiming>();
  KxMemoryStream in(const_cast<char*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
  ASSERT_TRUE(r->load(&in));
  EXPECT_TRUE(r->mSenseInfo[15].mSenseName[1] == "y");
  EXPECT_EQ(r->mSenseTiming[0].mTiming, -4);
  EXPECT_EQ(r->mSenseTiming[0].mSenseNo, -1);
  EXPECT_EQ(r->mSenseTiming[0].mAction, 9u);
  EXPECT_TRUE(r->mSenseTiming[0].mComment == "a b c");
  // One timing was given, so the entry after it holds -1. The -4 in entry 0 is a real frame, so a
  // negative value alone does not mark an unused entry.
  EXPECT_EQ(r->mSenseTiming[1].mTiming, -1);
}

TEST(KxSenseTimingSamples, BadLinesAreRefusedWithTheirNumber) {
  std::string many = "file a\n";
  for (int i = 0; i < 65; ++i) many += "timing 1 1 1\n";
  const struct {
    std::string text;
    const char* error;
  } rows[] = {
      {"sense 0 a\n", "line 1: a file line comes first"},
      {"file\n", "line 1: a file line is \"file <path>\""},
      {"file a b\n", "line 1: a file line is \"file <path>\""},
      {"file a\nsense 16 x\n", "line 2: the slot is 0-15"},
      {"file a\nsense 1\n", "line 2: a sense has one to four names"},
      {"file a\nsense 1 a b c d e\n", "line 2: a sense has one to four names"},
      {"file a\ntiming 1 x 0\n", "line 2: a timing is a frame, a sense number and an action"},
      {"file a\ntiming 1 2 -1\n", "line 2: a timing is a frame, a sense number and an action"},
      {many, "line 66: at most 64 timings"},
      {"file a\ncue 1\n", "line 2: unknown line"},
  };
  for (const auto& row : rows) {
    std::vector<KxSenseTimingSample> out;
    std::string error;
    EXPECT_FALSE(kxParseSenseTimingList(row.text, &out, &error)) << row.text;
    EXPECT_EQ(error, row.error) << row.text;
  }
}
