// Stream voices on the stepped road: a table in an archive streams an AAC
// source from its loose file through the update cycle, the load cycle and
// the manual pump; and on the real threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/sound/VoiceHandle.h"
#include "tests/engine/sound/DirectDecode.h"
#include "tests/engine/sound/StreamFixture.h"
#include "tests/support/KxChildProcess.h"

namespace {

using StreamVoiceTest = StreamRoad;
using SV = sSound::cStreamVoice;

// The pump's blocks before the bus took the voice are silent; every sample
// after them is the reference's (the entry's levels are unity).
void expectFromFirstSound(const std::vector<f32>& rendered, const std::vector<f32>& want) {
  // Output is interleaved stereo, so 512 samples are one block of 256 frames. Blocks are skipped
  // whole, and only when every sample in them is exactly 0; the first block that holds sound is
  // compared from its first sample.
  size_t first = 0;
  while (first + 512 <= rendered.size() &&
         std::all_of(rendered.begin() + first, rendered.begin() + first + 512, [](f32 x) { return x == 0.0f; }))
    first += 512;
  ASSERT_LE(first, 512u) << "the output starts within a block of its start";
  const size_t n = std::min(rendered.size() - first, want.size());
  // Without this floor an output that is short or silent throughout would leave few or no samples
  // to compare, and the loop below would pass on nothing.
  ASSERT_GT(n, want.size() / 2);
  for (size_t i = 0; i < n; ++i) ASSERT_NEAR(rendered[first + i], want[i], 1e-5f) << "sample " << i;
}

TEST_F(StreamVoiceTest, AStreamPlaysTheDirectDecodeFromItsStartAndGoesOnAtTheLoopStart) {
  ASSERT_NE(loadTable(defaultTable()), nullptr);
  rSoundStreamRequest::SourceSlot* slot = table->findEntry(0)->pSlot;
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->getLoaded(), nullptr) << "a streamed source waits for its first play";
  SV* v = play(0);
  sSound::Params p{};
  p.u = 5000;
  v->setParameter(24, p);  // the start position, set before the voice starts
  std::vector<f32> got;
  ASSERT_TRUE(untilStarted(v));
  ASSERT_NE(slot->getLoaded(), nullptr);
  EXPECT_TRUE(slot->getLoaded()->isStreamed());
  EXPECT_EQ(v->getStartPosition(), 5000u);
  const u32 ls = *source.loopStart, le = *source.loopEnd;
  steps(130, &got, v);  // 33,280 frames: past the loop end

  const std::vector<f32> all = kxtest::directAac(source);
  // Frame numbers are doubled because each frame holds a left and a right sample. The reference is
  // frames 5000 to the loop end, then one full pass from the loop start; a shorter render is
  // compared only as far as it goes.
  std::vector<f32> want(all.begin() + 5000 * 2, all.begin() + le * 2);
  want.insert(want.end(), all.begin() + ls * 2, all.begin() + le * 2);
  expectFromFirstSound(got, want);
  ASSERT_GT(got.size(), (le - 5000) * 2 + 4096) << "rendered across the loop";
  EXPECT_EQ(v->mState.load(), 1);
  const u32 position = v->mPlayPosition.load();
  EXPECT_GE(position, ls);
  EXPECT_LT(position, ls + 10000);
}

// An entry's send level below 0.001 is no send at all; the volume is kept.
TEST_F(StreamVoiceTest, AnEntrysSendBelowAThousandthIsZero) {
  // The send is 10 to the power dB/20: -60.5 dB gives about 0.00094 and is cut to 0, while -40 dB
  // gives 0.01 and is kept as it is.
  struct Case {
    f32 sendDb, want;
  } cases[] = {{-70.0f, 0.0f}, {-60.5f, 0.0f}, {-40.0f, 0.01f}, {0.0f, 1.0f}};
  kxtest::StqrBuilder t = defaultTable();
  t.entries.clear();
  for (u16 i = 0; i < 4; ++i) {
    kxtest::StqrEntry e = kxtest::streamEntry(i, 0);
    e.send = cases[i].sendDb;
    // The volume gets the same -70 dB, about 0.00032, that is cut to 0 as a send, so a limit
    // applied to both levels would show in the volume checks.
    e.volume = -70.0f;
    t.entries.push_back(e);
  }
  ASSERT_NE(loadTable(t), nullptr);
  for (u16 i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].sendDb);
    SV* v = play(i);
    EXPECT_NEAR(v->mSend, cases[i].want, 1e-6f);
    EXPECT_NEAR(v->mVolume, sSound::decibelToLinear(-70.0f), 1e-7f);
    EXPECT_GT(v->mVolume, 0.0f);
    NativeScopedLock lock(sound->getSoundLock());
    v->forceIdle();
  }
}

TEST_F(StreamVoiceTest, APreparedStreamWaitsPausedUntilResumed) {
  ASSERT_NE(loadTable(defaultTable()), nullptr);
  SV* v = play(1);
  EXPECT_EQ(v->mCommand, s32(sSound::cVoice::CMD_PREPARE));
  std::vector<f32> silent;
  steps(60);
  EXPECT_EQ(sound->getStreamState(table, 1, 7), 2) << "ready and waiting";
  EXPECT_FALSE(v->mFlags & sSound::cVoice::FLAG_OUTPUT_STARTED);
  f32 left[256], right[256];
  // This block is pulled by hand because steps(60) was given no buffer, so its output is not
  // looked at.
  manualPump()->render(256, left, right);
  EXPECT_TRUE(std::all_of(left, left + 256, [](f32 x) { return x == 0.0f; }));
  {
    NativeScopedLock lock(sound->getSoundLock());
    v->mCommand = sSound::cVoice::CMD_RESUME;
  }
  ASSERT_TRUE(untilStarted(v, 5));
  EXPECT_EQ(v->mState.load(), 1);
  EXPECT_FALSE(v->isNotStarted());
  std::vector<f32> got;
  steps(4, &got, v);
  EXPECT_TRUE(std::any_of(got.begin(), got.end(), [](f32 x) { return x != 0.0f; }));
}

TEST_F(StreamVoiceTest, TheStartMarkerChoosesTheStartPosition) {
  // Markers of the source: id 4 at 6,000 and id 9 at 12,000.
  struct Case {
    const char* name;
    s32 marker;
    u16 mode;
    u32 want;
  };
  // Each case first sets 777 as the start position, so the expected 0 for an id or index that is
  // not found shows that the marker request replaces that position even when it fails. By
  // position, 8,000 lies past the marker at 6,000, so the next one, at 12,000, is taken.
  const Case cases[] = {
      {"by id", 9, SV::MARKER_ID, 12000},
      {"an id the source lacks", 5, SV::MARKER_ID, 0},
      {"by index", 0, SV::MARKER_INDEX, 6000},
      {"index 3 of two markers", 3, SV::MARKER_INDEX, 0},
      {"by position: the marker after it", 8000, SV::MARKER_POSITION, 12000},
  };
  ASSERT_NE(loadTable(defaultTable()), nullptr);
  for (const Case& c : cases) {
    SV* v = play(0);
    sSound::Params p{};
    p.u = 777;
    v->setParameter(24, p);
    p = {};
    p.s = c.marker;
    // The mode travels as a single byte behind the four bytes of the marker number; the clearing
    // above keeps old values out of both.
    p.raw[4] = u8(c.mode);
    v->setParameter(25, p);
    ASSERT_TRUE(untilStarted(v)) << c.name;
    EXPECT_EQ(v->getStartPosition(), c.want) << c.name;
    ASSERT_TRUE(stopAndWind(v)) << c.name;
  }
}

TEST_F(StreamVoiceTest, StreamFadesReachTheirClampedTargets) {
  struct Case {
    const char* name;
    s32 kind;
    u32 ms;
    f32 a, b;
    f32 volume, send;  // where the fade ends
  };
  // Relative values multiply the present level: a volume of 1 times 3 is held at MAX_GAIN, while a
  // send of 0 times 3 stays 0, where adding would have raised it. Percent works on the level of
  // the entry, so 50 of a unity volume gives 0.5. A negative target is held at 0.
  const Case cases[] = {
      {"relative by 3", SV::FADE_RELATIVE, 100, 3.0f, 3.0f, sSound::MAX_GAIN, 0.0f},
      {"absolute", SV::FADE_ABSOLUTE, 50, 0.25f, 0.5f, 0.25f, 0.5f},
      {"absolute, clamped", SV::FADE_ABSOLUTE, 0, 5.0f, -1.0f, sSound::MAX_GAIN, 0.0f},
      {"percent of the entry", SV::FADE_PERCENT, 20, 50.0f, 0.0f, 0.5f, 0.0f},
      {"fade in", SV::FADE_IN, 40, 0.75f, 0.0f, 0.75f, 0.0f},
  };
  ASSERT_NE(loadTable(defaultTable()), nullptr);
  for (const Case& c : cases) {
    SV* v = play(0);
    ASSERT_TRUE(untilStarted(v)) << c.name;
    {
      NativeScopedLock lock(sound->getSoundLock());
      v->streamFade(c.kind, c.ms, c.a, c.b);
    }
    // getStreamFade is 0 once no fade runs. The limit of 100 steps turns a fade that never ends
    // into a failed check instead of a hang.
    for (u32 i = 0; i < 100 && v->getStreamFade(); ++i) step();
    EXPECT_EQ(v->getStreamFade(), 0) << c.name;
    EXPECT_FLOAT_EQ(v->mVolume, c.volume) << c.name;
    EXPECT_FLOAT_EQ(v->mSend, c.send) << c.name;
    EXPECT_EQ(v->mState.load(), 1) << c.name;
    ASSERT_TRUE(stopAndWind(v)) << c.name;
  }
}

TEST_F(StreamVoiceTest, AFadeOutAndStopWindsTheVoiceDownToIdle) {
  struct Case {
    const char* name;
    u32 ms;
    u32 stepsToStop;  // update cycles (the processing runs every other one) until it is stopping
  };
  const Case cases[] = {{"time 0", 0, 4}, {"over 20 ms", 20, 8}};
  ASSERT_NE(loadTable(defaultTable()), nullptr);
  for (const Case& c : cases) {
    SV* v = play(0);
    ASSERT_TRUE(untilStarted(v)) << c.name;
    {
      NativeScopedLock lock(sound->getSoundLock());
      v->streamFade(SV::FADE_OUT_STOP, c.ms, 0.0f, 0.0f);
    }
    for (u32 i = 0; i < c.stepsToStop && v->mState.load() == 1; ++i) step();
    // State 4 is the wind-down: the volume is already 0, but the stream still needs the load cycle
    // to be closed, so idle comes only later.
    EXPECT_EQ(v->mState.load(), 4) << c.name;
    EXPECT_EQ(v->mVolume, 0.0f) << c.name;
    // Within two load steps (20 cycles) the voice is idle and its stream closed.
    ASSERT_TRUE(untilIdle(v, 21)) << c.name;
    EXPECT_FALSE(v->isSourceStreamOpen());
    EXPECT_EQ(v->mpHandle, nullptr);
  }
  // A voice whose output has not started stops at once.
  SV* v = play(0);
  steps(2);
  // State 1 alone does not mean that sound comes out: the voice is in it after two steps while the
  // output flag is still clear.
  ASSERT_EQ(v->mState.load(), 1);
  ASSERT_FALSE(v->mFlags & sSound::cVoice::FLAG_OUTPUT_STARTED);
  {
    NativeScopedLock lock(sound->getSoundLock());
    // With nothing to hear there is nothing to fade, so the 500 ms are not waited for and the two
    // steps below are enough.
    v->streamFade(SV::FADE_OUT_STOP, 500, 0.0f, 0.0f);
  }
  steps(2);
  EXPECT_EQ(v->mState.load(), 4);
}

TEST_F(StreamVoiceTest, StolenWithAFadeTheVoiceIgnoresLaterFades) {
  ASSERT_NE(loadTable(defaultTable()), nullptr);
  SV* v = play(0);
  ASSERT_TRUE(untilStarted(v));
  {
    NativeScopedLock lock(sound->getSoundLock());
    // Both calls are made in one hold of the lock, with no step between, so the second meets a
    // fade that has only been requested. Were it accepted, getStreamFade would no longer report
    // FADE_OUT_STOP.
    v->fadeOutToStop(30);
    v->streamFade(SV::FADE_ABSOLUTE, 0, 1.5f, 1.5f);
  }
  EXPECT_EQ(v->getStreamFade(), SV::FADE_OUT_STOP);
  ASSERT_TRUE(untilIdle(v, 40));
}

TEST_F(StreamVoiceTest, AMissingSourceEndsTheVoiceWithoutAReport) {
  kxtest::StqrBuilder t = defaultTable();
  // Only the path of the source is wrong. The table still loads, since a streamed source waits for
  // its first play, and the voice enters state 1 before the failure ends it.
  t.sources[0].path = "bgm\\absent";
  ASSERT_NE(loadTable(t), nullptr);
  SV* v = play(0);
  steps(2);
  EXPECT_EQ(v->mState.load(), 1);
  ASSERT_TRUE(untilIdle(v, 25)) << "set the end flag and wound down";
  EXPECT_FALSE(v->isEnd());
  EXPECT_EQ(v->getHandOver(), SV::HANDOVER_NONE);
}

TEST_F(StreamVoiceTest, StopStreamNowReturnsOnceTheVoiceIsIdle) {
  ASSERT_NE(loadTable(defaultTable()), nullptr);
  SV* v = play(0);
  ASSERT_TRUE(untilStarted(v));
  // The load thread's part, on a thread of its own.
  std::atomic<bool> done{false};
  // stopStreamNow blocks its caller until the voice is idle, and getting there needs load cycles.
  // On the stepped road no other thread runs them, so this one must be going before the call.
  std::thread loader([&] {
    while (!done.load()) {
      sound->loadCycle();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  sound->stopStreamNow(table, 0, 7, false);
  // Read before the loader is told to stop: a voice that became idle only after the return must
  // not pass.
  const s32 after = v->mState.load();
  done.store(true);
  loader.join();
  EXPECT_EQ(after, 0);
  EXPECT_EQ(sound->getForcedStreamStops(), 0u);
  EXPECT_FALSE(v->isSourceStreamOpen());
}

TEST_F(StreamVoiceTest, AStopWithoutTheLoadThreadIsForcedIdleAfterItsBound) {
  ASSERT_NE(loadTable(defaultTable()), nullptr);
  SV* v = play(0);
  ASSERT_TRUE(untilStarted(v));
  // No load cycle runs here, so the wait cannot succeed; at its bound the voice is made idle by
  // force and the forced-stop counter goes up by one.
  sound->stopStreamNow(table, 0, 7, false);
  EXPECT_EQ(v->mState.load(), 0);
  EXPECT_EQ(sound->getForcedStreamStops(), 1u);
  EXPECT_EQ(v->mpHandle, nullptr);
  // The forced stop closed the stream: the source has no user left.
  EXPECT_EQ(table->findEntry(0)->pSlot->getLoaded()->getUserCount(), 0);
}

TEST_F(StreamVoiceTest, ReleasingIdleSourcesDropsAStoppedStreamUntilTheNextPlay) {
  ASSERT_NE(loadTable(defaultTable()), nullptr);
  rSoundStreamRequest::SourceSlot* slot = table->findEntry(0)->pSlot;
  SV* v = play(0);
  ASSERT_TRUE(untilStarted(v));
  table->releaseIdleSources();
  EXPECT_NE(slot->getLoaded(), nullptr) << "kept while it plays";
  {
    NativeScopedLock lock(sound->getSoundLock());
    v->stop();
  }
  // stop only begins the wind-down. The source stays in use until the voice is idle and has closed
  // its stream, so this wait must come before the second release.
  ASSERT_TRUE(untilIdle(v, 25));
  table->releaseIdleSources();
  EXPECT_EQ(slot->getLoaded(), nullptr);
  v = play(0);
  ASSERT_TRUE(untilStarted(v));
  EXPECT_NE(slot->getLoaded(), nullptr) << "requested again";
}

TEST_F(StreamVoiceTest, AStreamWithoutALoopEndsWithItsDataAndWindsDownToIdle) {
  kxtest::CafBuilder shortSource;
  shortSource.format = kxtest::CafBuilder::AAC;
  shortSource.channels = 2;
  shortSource.sampleRate = 44100.0;
  shortSource.samples = kxtest::streamTone(6000, 2);
  // Noise substitution lets an AAC decoder fill bands with noise it makes itself, which two
  // decodes need not agree on; the sample-by-sample comparison needs it off.
  shortSource.aacNoiseSubstitution = false;
  const std::vector<u8> file = shortSource.build();
  ASSERT_TRUE(writeResource("bgm/short.aac", kxtest::text(file)));
  kxtest::StqrBuilder t = defaultTable();
  t.sources.push_back(kxtest::sourceFor(shortSource, file, "bgm\\short"));
  t.entries.push_back(kxtest::streamEntry(3, 1));
  ASSERT_NE(loadTable(t), nullptr);
  SV* v = play(3);
  std::vector<f32> got;
  ASSERT_TRUE(untilStarted(v));
  for (u32 i = 0; i < 100 && v->mState.load() == 1; ++i) step(&got, v);
  EXPECT_EQ(v->mState.load(), 4) << "stopped at the end of its data";
  ASSERT_TRUE(untilIdle(v, 25));
  const std::vector<f32> all = kxtest::directAac(shortSource);
  expectFromFirstSound(got, all);
}

TEST_F(StreamVoiceTest, AChainedStopStopsTheNextRequestsOfTheStreamTable) {
  kxtest::StqrBuilder t = defaultTable();
  t.entries[0].next = 2;
  t.entries.push_back(kxtest::streamEntry(2, 0));
  ASSERT_NE(loadTable(t), nullptr);
  SV* first = play(0, 7, 0);
  SV* second = play(2, 7, 1);
  ASSERT_TRUE(untilStarted(first));
  ASSERT_TRUE(untilStarted(second));
  std::atomic<bool> done{false};
  std::thread loader([&] {
    while (!done.load()) {
      sound->loadCycle();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  // The last argument makes the stop follow the chain. Only entry 0 is named, yet both voices must
  // be idle on return, without a forced stop.
  sound->stopStreamNow(table, 0, 7, true);
  done.store(true);
  loader.join();
  EXPECT_EQ(first->mState.load(), 0);
  EXPECT_EQ(second->mState.load(), 0);
  EXPECT_EQ(sound->getForcedStreamStops(), 0u);
}

// The real update and load threads, with a render thread pulling the pump.
class StreamVoiceThreads : public StreamRoad {};

TEST_F(StreamVoiceThreads, PlayStopAndRestartAHundredTimes) {
  stepped = false;
  ASSERT_TRUE(restartWithThreads());
  ASSERT_NE(loadTable(defaultTable()), nullptr);
  startRender();
  u32 started = 0;
  for (u32 i = 0; i < 100; ++i) {
    SV* v = play(0, 100 + i);
    // Every tenth play runs until its output has started.
    // (the position is written back only once the output runs).
    if (i % 10 == 0 && kxWaitUntil([&] { return v->mPlayPosition.load() > 0; }, 5000))
      ++started;
    // Nine of ten plays are stopped straight away, at whatever point the load and update threads
    // have reached, so the stop has to work before the output has started too.
    sound->stopStreamNow(table, 0, 100 + i, false);
    ASSERT_EQ(v->mState.load(), 0) << i;
  }
  EXPECT_EQ(started, 10u);
  EXPECT_EQ(sound->getForcedStreamStops(), 0u);
}

// Plays that each steal the one stream voice from the one before, while the
// game thread runs its frames: each steal ends with the new stream playing,
// and no stop had to be forced.
TEST_F(StreamVoiceThreads, StealsOfTheOnlyVoiceWhileTheGameRunsItsFrames) {
  stepped = false;
  kxtest::StqrBuilder t = defaultTable();
  t.entries.clear();
  for (u16 n = 0; n < 2; ++n) {
    kxtest::StqrEntry e = kxtest::streamEntry(n, 0);
    e.equalPriority = 1;
    e.limitKey1 = s16(n);
    t.entries.push_back(e);
  }
  ASSERT_TRUE(restartWithThreads());
  ASSERT_NE(loadTable(t), nullptr);
  // With a single stream voice, a request for one entry can play only by taking the voice from the
  // other.
  sound->setStreamVoiceNum(1);
  startRender();
  for (s32 i = 0; i < 8; ++i) {
    // Alternates 0, 1, 0 and so on; the eighth play is of entry 1, so entry 0 is the one found
    // stopped at the end.
    const s32 no = i & 1;
    sound->requestStream(table, no, 7);
    ASSERT_TRUE(kxWaitUntil([&] {
      sound->update();
      return sound->getStreamState(table, no, 7) == 1;
    }, 5000)) << i;
  }
  EXPECT_EQ(sound->getStreamState(table, 0, 7), 0) << "the stolen stream stopped";
  EXPECT_EQ(sound->getForcedStreamStops(), 0u);
}

}  // namespace
