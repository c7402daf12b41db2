// The MIDI file reader: the header and chunk checks, other chunks skipped,
// tracks kept byte for byte, refusals that keep what was loaded, and the
// intermediate class copying its source file through the resource manager.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/sound/rSoundSequence.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/MidBuilder.h"

namespace {

using kxtest::MidBuilder;
using kxtest::MidTrack;

// The stream is given a mutable pointer, hence the const_cast. The result of load is passed on,
// since many callers expect a refusal.
bool loadInto(rSoundSequence& seq, const std::vector<u8>& bytes) {
  KxMemoryStream in(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
  return seq.load(&in);
}

// The baseline file: one track with a tempo and a marker, one with notes and a program change. The
// division stays at the builder's default, which the refusal test expects to be 480.
MidBuilder twoTracks() {
  MidBuilder b;
  b.tracks.resize(2);
  b.tracks[0].tempo(0, 400000).marker(0, "A");
  b.tracks[1].note(0, 240, 0, 60).note(240, 240, 0, 62).program(480, 1, 5);
  return b;
}

}  // namespace

TEST(rSoundSequence, KeepsEachTrackAsItIsAndSkipsOtherChunks) {
  MidBuilder b = twoTracks();
  // Payload lengths 5 and 1 are odd. MIDI chunks have no padding, so a reader that rounded a
  // length up to an even number would miss the start of the following chunk.
  b.chunks = {{"XFIH", {1, 2, 3, 4, 5}, 1, {}}, {"XFKM", {9}, 2, {}}};
  b.division = 96;
  rSoundSequence seq;
  ASSERT_TRUE(loadInto(seq, b.build()));
  EXPECT_STREQ(seq.getExtension(), "mid");
  EXPECT_EQ(seq.getDivision(), 96u);
  ASSERT_EQ(seq.getTrackNum(), 2u);
  for (u32 i = 0; i < 2; ++i) {
    const std::vector<u8> want = b.tracks[i].events();
    ASSERT_EQ(seq.getTrackSize(i), want.size());
    EXPECT_EQ(std::memcmp(seq.getTrack(i), want.data(), want.size()), 0) << i;
  }
  // With two tracks, index 2 is the first one out of range; it gives null and size 0.
  EXPECT_EQ(seq.getTrack(2), nullptr);
  EXPECT_EQ(seq.getTrackSize(2), 0u);

  MidBuilder zero;
  zero.format = 0;
  zero.tracks.resize(1);
  zero.tracks[0].note(0, 10, 3, 70);
  // Loads into the sequence that still holds two tracks. A good file replaces them, so the count
  // becomes 1 and not 3.
  ASSERT_TRUE(loadInto(seq, zero.build()));
  EXPECT_EQ(seq.getTrackNum(), 1u);
  seq.clear();
  EXPECT_EQ(seq.getTrack(0), nullptr);
}

// Every refused file leaves the previous contents as they were.
TEST(rSoundSequence, RefusesBrokenHeadersAndChunkTablesAndKeepsWhatItHad) {
  // A row uses one of two hooks: breakIt changes the builder before the file is built, cut
  // shortens the finished bytes. The other is empty and must be tested before the call, as calling
  // an empty std::function throws. The 4 GB length matters for 32-bit sums: an offset of 100 plus
  // 0xFFFFFFFF wraps to 99, which would seem to lie inside the file.
  struct Row {
    const char* name;
    std::function<void(MidBuilder&)> breakIt;
    std::function<void(std::vector<u8>&)> cut;
  } rows[] = {
      {"format 2", [](MidBuilder& b) { b.format = 2; }, nullptr},
      {"SMPTE division", [](MidBuilder& b) { b.division = 0xE728; }, nullptr},
      {"division 0", [](MidBuilder& b) { b.division = 0; }, nullptr},
      {"header length 7", [](MidBuilder& b) { b.headerLengthField = 7; }, nullptr},
      {"another magic", [](MidBuilder& b) { b.headerMagic = "RIFF"; }, nullptr},
      {"fewer tracks than announced", [](MidBuilder& b) { b.trackCountField = 3; }, nullptr},
      {"announced tracks behind other chunks only",
       [](MidBuilder& b) {
         b.trackCountField = 3;
         b.chunks = {{"XFIH", {1, 2}, 9, {}}};
       },
       nullptr},
      {"track length past the end", [](MidBuilder& b) { b.tracks[1].lengthField = 0x7FFFFFF0; }, nullptr},
      {"track length of 4 GB", [](MidBuilder& b) { b.tracks[1].lengthField = 0xFFFFFFFF; }, nullptr},
      {"other chunk length past the end",
       [](MidBuilder& b) { b.chunks = {{"XFIH", {1, 2}, 1, 0x10000}}; }, nullptr},
      {"cut inside a chunk header", nullptr, [](std::vector<u8>& f) { f.resize(f.size() - f.size() / 2 - 3); }},
      {"cut inside the header", nullptr, [](std::vector<u8>& f) { f.resize(12); }},
      {"empty", nullptr, [](std::vector<u8>& f) { f.clear(); }},
  };
  const MidBuilder good = twoTracks();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rSoundSequence seq;
    ASSERT_TRUE(loadInto(seq, good.build()));
    // Kept to compare addresses after the refusal. Equal contents in a new buffer would not pass:
    // a track pointer taken earlier has to stay valid across a failed load.
    const u8* track0 = seq.getTrack(0);
    MidBuilder b = twoTracks();
    if (row.breakIt) row.breakIt(b);
    std::vector<u8> file = b.build();
    if (row.cut) row.cut(file);
    EXPECT_FALSE(loadInto(seq, file));
    EXPECT_EQ(seq.getTrackNum(), 2u);
    EXPECT_EQ(seq.getDivision(), 480u);
    EXPECT_EQ(seq.getTrack(0), track0);
  }
}

TEST(rSoundSequence, TheLowestDivisionAndTheHighestTickDivisionLoad) {
  // A set top bit in the division means SMPTE time, so 0x7FFF is the largest value that still
  // counts ticks per quarter note.
  for (u16 division : {u16(1), u16(0x7FFF)}) {
    MidBuilder b = twoTracks();
    b.division = division;
    rSoundSequence seq;
    EXPECT_TRUE(loadInto(seq, b.build())) << division;
    EXPECT_EQ(seq.getDivision(), division);
  }
}

class SequenceFile : public KxResourceFixture {};

TEST_F(SequenceFile, TheIntermediateClassLoadsAndCopiesItsSourceUnchanged) {
  MidBuilder b = twoTracks();
  b.chunks = {{"XFIH", {7, 7, 7}, 1, {}}};
  const std::vector<u8> file = b.build();
  ASSERT_TRUE(writeResource("seq/raw.mid", std::string(file.begin(), file.end())));
  auto* seq = static_cast<rSoundSequenceIntermediate*>(
      mpManager->requestResource(&rSoundSequenceIntermediate::DTI, "seq\\raw", sResource::REQUEST_NOW));
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(seq->getTrackNum(), 2u);
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  ASSERT_TRUE(seq->saveThird(&out));
  // The position after saving is the number of bytes written; checking it first keeps memcmp
  // within both buffers. The copy has to include the XFIH chunk, which is no track and so could
  // not be restored from the tracks alone.
  ASSERT_EQ(out.getPosition(), file.size());
  EXPECT_EQ(std::memcmp(out.getBuffer(), file.data(), file.size()), 0);
  seq->release();

  // The plain class reads the same file.
  auto* plain = static_cast<rSoundSequence*>(
      mpManager->requestResource(&rSoundSequence::DTI, "seq\\raw", sResource::REQUEST_NOW));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->getTrackNum(), 2u);
  plain->release();
}
