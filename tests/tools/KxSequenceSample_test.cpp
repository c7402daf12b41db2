// The bundle's MIDI sequences: each listed sequence loads from the built
// bundle through the resource manager with its tracks and markers and plays
// every note through the bundle's sample bank; bad lines are refused with
// their number.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundSequence.h"
#include "engine/sound/uSoundSequence.h"
#include "tests/engine/sound/SoundSystemFixture.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/bundle/KxSequenceSample.h"

namespace {

// Checks built MIDI sequences against the list they were made from. The base fixture points the
// resource root at the bundle, creates the resource manager and parses the list; SoundSystemRoad
// is laid over it and gives the tests the sound system and cycle(). For a sequence the test
// compares the raw track bytes and markers, then plays it through the sample bank while a voice
// start hook counts the notes. The parser's refusals need neither bundle nor sound, so they are a
// plain test.
class SequenceBundleBase : public ::testing::Test {
 protected:
  void SetUp() override {
    nativeSetResourceRoot(KX_BUNDLE_FOLDER);
    resources = new sResource();
    std::string error;
    ASSERT_TRUE(kxParseSequenceList(
        KxTestFileRoot::readFile(std::string(KX_DATA_FOLDER) + "/sequences.txt"), &samples, &error))
        << error;
  }
  void TearDown() override {
    delete resources;
    nativeSetResourceRoot(nullptr);
  }
  sResource* resources = nullptr;
  std::vector<KxSequenceSample> samples;
};

class SequenceSampleBundle : public SoundSystemRoad<SequenceBundleBase> {
 protected:
  // The hook takes a plain function and a 64-bit word, so the word carries the address of the
  // caller's u32 counter. That counter must live as long as the hook is set.
  static void started(sSound::cVoice*, u64 word) { ++*reinterpret_cast<u32*>(word); }
};

}  // namespace

TEST_F(SequenceSampleBundle, EveryListedSequenceLoadsAndPlaysItsNotesThroughTheSampleBank) {
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(samples.empty());
  auto* bank = static_cast<rSoundBank*>(
      resources->requestResource(&rSoundBank::DTI, "sound\\se\\sample_bank", sResource::REQUEST_NOW));
  ASSERT_NE(bank, nullptr);
  for (const KxSequenceSample& want : samples) {
    SCOPED_TRACE(want.path);
    auto* seq = static_cast<rSoundSequence*>(
        resources->requestResource(&rSoundSequence::DTI, want.path.c_str(), sResource::REQUEST_NOW));
    ASSERT_NE(seq, nullptr) << "not in the bundle";
    EXPECT_EQ(seq->getDivision(), want.file.division);
    ASSERT_EQ(seq->getTrackNum(), want.file.tracks.size());
    for (u32 i = 0; i < seq->getTrackNum(); ++i) {
      const std::vector<u8> events = want.file.tracks[i].events();
      // The sizes must agree before memcmp, which reads events.size() bytes from both sides.
      ASSERT_EQ(seq->getTrackSize(i), events.size());
      EXPECT_EQ(std::memcmp(seq->getTrack(i), events.data(), events.size()), 0);
    }
    u32 notes = 0;
    sound->setVoiceStartHook(&SequenceSampleBundle::started, reinterpret_cast<u64>(&notes));
    {
      // The inner scope destroys the unit before the hook is cleared, the sound state is reset and
      // the sequence is released, so it never outlives the sequence it plays.
      uSoundSequence unit;
      unit.setSequence(seq);
      ASSERT_EQ(unit.getMarkerNum(), want.markers.size());
      for (u32 m = 0; m < unit.getMarkerNum(); ++m) {
        uSoundSequence::Marker marker;
        ASSERT_TRUE(unit.getMarker(m, &marker));
        // The marker text is taken by pointer and length, without relying on a terminating zero.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(marker.text), marker.length), want.markers[m]);
        if (marker.kind == uSoundSequence::MARKER_LOOP) {
          EXPECT_GE(marker.target, 0) << want.markers[m];
        }
      }
      unit.setBank(bank, 0);
      unit.play();
      // Gives up after 60000 / 5 = 12000 cycles, so a sequence that loops for ever fails the next
      // check instead of hanging the test.
      for (u32 ms = 0; ms < 60000 && unit.getState() != uSoundSequence::STATE_STOPPED; ms += 5) cycle();
      EXPECT_EQ(unit.getState(), uSoundSequence::STATE_STOPPED) << "the sequence ends";
    }
    EXPECT_GE(notes, want.notes) << "every note starts (a loop plays some again)";
    // The word points at this iteration's notes, so the hook has to go before that local does.
    sound->setVoiceStartHook(nullptr, 0);
    sound->resetState();
    seq->release();
  }
  bank->release();
}

TEST(KxSequenceSamples, BadLinesAreRefusedWithTheirNumber) {
  // A note line carries its channel second, its velocity fourth and its length last: "note 0 16 60
  // 100 10" fails on channel 16, and "note 0 0 60 100 0" on a length of 0.
  const struct {
    const char* text;
    const char* error;
  } rows[] = {
      {"track\n", "line 1: an event or track before any sequence"},
      {"sequence a 0\n", "line 1: the ticks per quarter are 1-32767"},
      {"sequence a 96\nnote 0 0 60 100 10\n", "line 2: an event before any track"},
      {"sequence a 96\ntrack\nnote 0 16 60 100 10\n", "line 3: the channel is 0-15"},
      {"sequence a 96\ntrack\nnote 0 0 60 0 10\n", "line 3: the velocity is 1-127"},
      {"sequence a 96\ntrack\nnote 0 0 60 100 0\n", "line 3: a note lasts at least a tick"},
      {"sequence a 96\ntrack\ntempo 0 0\n", "line 3: the tempo is 1-1000 beats a minute"},
      {"sequence a 96\ntrack\nmarker 5\n", "line 3: a marker needs its text"},
      {"sequence a 96\ntrack\ncontrol 0 0 7 100 3\n", "line 3: more words than the line takes"},
      {"sequence a 96\ntrack\nchord 0 0\n", "line 3: unknown line"},
  };
  for (const auto& row : rows) {
    std::vector<KxSequenceSample> out;
    std::string error;
    EXPECT_FALSE(kxParseSequenceList(row.text, &out, &error)) << row.text;
    EXPECT_EQ(error, row.error) << row.text;
  }
}
