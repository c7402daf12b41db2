#pragma once
// A stream request table in an archive whose entries stream one AAC source
// from a loose file, on the sound system's stepped road: the clock, the
// manual pump, the update cycle and the load cycle are all run by the test.
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/rArchive.h"
#include "engine/sound/cStreamVoice.h"
#include "engine/sound/rSoundSource.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "tests/engine/sound/SoundSystemFixture.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/CafBuilder.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/StqrBuilder.h"

namespace kxtest {

inline std::string text(const std::vector<u8>& b) { return std::string(b.begin(), b.end()); }

inline std::vector<s16> streamTone(u32 frames, u32 channels) {
  std::vector<s16> out(u64(frames) * channels);
  for (u32 i = 0; i < frames; ++i)
    for (u32 c = 0; c < channels; ++c)
      out[u64(i) * channels + c] =
          s16(std::lround(9000.0 * std::sin(6.283185307 * (250.0 + 90.0 * c + i * 0.003) * i / 44100.0)));
  return out;
}

// A stereo AAC source with a loop and two markers.
inline CafBuilder loopingSource() {
  CafBuilder b;
  b.format = CafBuilder::AAC;
  b.channels = 2;
  b.sampleRate = 44100.0;
  b.samples = streamTone(40000, 2);
  b.loopStart = 3100;
  b.loopEnd = 30500;
  b.markers = {{4, 6000}, {9, 12000}};
  b.aacNoiseSubstitution = false;
  return b;
}

inline StqrSource sourceFor(const CafBuilder& b, const std::vector<u8>& file, const char* path) {
  StqrSource s;
  s.path = path;
  s.fileSize = u32(file.size());
  s.samples = b.validFrames();
  s.channels = b.channels;
  s.sampleRate = u32(b.sampleRate);
  s.loopStart = b.loopStart.value_or(0);
  s.loopEnd = b.loopEnd.value_or(0);
  s.classId = rSoundSourceAAC::DTI.getId();
  return s;
}

inline StqrEntry streamEntry(u16 number, u32 source, u32 action = 1) {
  StqrEntry e;
  e.requestNumber = number;
  e.sourceIndex = source;
  e.action = action;
  e.pan = 64;
  return e;
}

}  // namespace kxtest

class StreamRoad : public SoundSystemRoad<KxResourceFixture> {
 protected:
  void SetUp() override {
    SoundSystemRoad<KxResourceFixture>::SetUp();
    source = kxtest::loopingSource();
    sourceFile = source.build();
    ASSERT_TRUE(writeResource("bgm/song.aac", kxtest::text(sourceFile)));
  }
  void TearDown() override {
    // Playing voices wind down here rather than in the system's bounded wait.
    if (sound && stepped)
      for (u32 i = 0; i < sSound::STREAM_VOICE_MAX; ++i)
        if (voice(i)->mState.load() != 0) stopAndWind(voice(i));
    if (table) table->release();
    if (archive) archive->release();
    SoundSystemRoad<KxResourceFixture>::TearDown();
  }

  // Entry 0 plays, 1 plays paused (action 10); both stream the one source.
  kxtest::StqrBuilder defaultTable() {
    kxtest::StqrBuilder t;
    t.sources = {kxtest::sourceFor(source, sourceFile, "bgm\\song")};
    t.entries = {kxtest::streamEntry(0, 0), kxtest::streamEntry(1, 0, 10)};
    return t;
  }
  // The table goes into an archive, which is loaded first.
  rSoundStreamRequest* loadTable(kxtest::StqrBuilder t) {
    KxArchiveBuilder arc;
    arc.add("bgm\\table", rSoundStreamRequest::DTI.getId(), kxtest::text(t.build()));
    if (!writeNative("bgm/table.arc", arc.build())) return nullptr;
    archive = mpManager->requestResource(&rArchive::DTI, "bgm\\table", sResource::REQUEST_NOW);
    if (!archive) return nullptr;
    table = static_cast<rSoundStreamRequest*>(mpManager->requestResource(
        &rSoundStreamRequest::DTI, "bgm\\table", sResource::REQUEST_NOW | sResource::REQUEST_FIND));
    return table;
  }

  sSound::cStreamVoice* voice(u32 i = 0) const { return static_cast<sSound::cStreamVoice*>(sound->getStreamVoice(i)); }

  // What request processing does for a play: the voice takes the entry.
  sSound::cStreamVoice* play(u16 number, u64 owner = 7, u32 index = 0) {
    sSound::cStreamVoice::Setup s;
    s.table = table;
    s.entry = table->findEntry(number);
    s.owner = owner;
    s.prepare = s.entry && s.entry->action == 10;
    sSound::cStreamVoice* v = voice(index);
    NativeScopedLock lock(sound->getSoundLock());
    v->setup(s);
    return v;
  }

  // One update cycle 5 ms on, after the pump rendered 256 frames; every
  // tenth cycle (50 ms) the load cycle. Collects what the pump rendered once
  // the voice's output had started.
  void step(std::vector<f32>* out = nullptr, const sSound::cVoice* watched = nullptr) {
    const bool collect = out && watched && (watched->mFlags & sSound::cVoice::FLAG_OUTPUT_STARTED);
    nativeStepClock(5);
    f32 left[256], right[256];
    manualPump()->render(256, left, right);
    if (collect)
      for (u32 i = 0; i < 256; ++i) {
        out->push_back(left[i]);
        out->push_back(right[i]);
      }
    sound->updateCycle();
    if (++mCycles % 10 == 0) sound->loadCycle();
  }
  void steps(u32 n, std::vector<f32>* out = nullptr, const sSound::cVoice* watched = nullptr) {
    for (u32 i = 0; i < n; ++i) step(out, watched);
  }
  // Steps until the voice's output has started; false after `limit` steps.
  bool untilStarted(const sSound::cVoice* v, u32 limit = 200) {
    for (u32 i = 0; i < limit; ++i) {
      if (v->mFlags & sSound::cVoice::FLAG_OUTPUT_STARTED) return true;
      step();
    }
    return false;
  }
  // A stop as request processing gives it, wound down by the stepped cycles.
  bool stopAndWind(sSound::cStreamVoice* v) {
    {
      NativeScopedLock lock(sound->getSoundLock());
      v->stop();
    }
    return untilIdle(v, 25);
  }
  bool untilIdle(const sSound::cVoice* v, u32 limit = 200) {
    for (u32 i = 0; i < limit; ++i) {
      if (v->mState.load() == 0) return true;
      step();
    }
    return false;
  }

  kxtest::CafBuilder source;
  std::vector<u8> sourceFile;
  cResource* archive = nullptr;
  rSoundStreamRequest* table = nullptr;
  u32 mCycles = 0;
  bool stepped = true;  // the test runs the cycles itself
};
