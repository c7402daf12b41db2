// The sequence player's update hook over a dense 16-channel sequence (every
// channel a note on and off and a controller every 4 ticks, 480 ticks a
// quarter at 120 beats a minute, so about 60 events each 5 ms update) against
// a pass that only walks the same events in time order without queueing
// anything. One iteration is one 5 ms update; the records the hook queued
// are carried out (and a block rendered) outside the timing. items_per_second
// counts events.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/SoundBenchSupport.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundSequence.h"
#include "engine/sound/uSoundSequence.h"
#include "tools/builders/MidBuilder.h"
#include "tools/builders/SbkrBuilder.h"

namespace {

constexpr u32 kTicks = 480 * 240;  // two minutes; a jump at the end starts it again
constexpr u32 kEventsPerChannelStep = 3;
constexpr u32 kStep = 4;

struct Scene {
  sSound* sound = nullptr;
  rSoundBank* bank = nullptr;
  rSoundSequence* sequence = nullptr;
  bool ok = false;
};

Scene& scene() {
  static Scene s = [] {
    Scene sc;
    sc.sound = kxbench::startSteppedSound(nullptr);
    kxtest::SbkrBuilder b;
    kxtest::SbkrEntry e;
    e.id = 0;
    kxtest::SbkrRegion tone;
    tone.tone = 1;
    tone.pan = 0;
    e.regions = {tone};
    b.entries = {e};
    sc.bank = kxbench::loadFrom<rSoundBank>(b.build());
    kxtest::MidBuilder m;
    m.tracks.resize(17);
    m.tracks[0].tempo(0, 500000).marker(0, "A").marker(kTicks, "Jump0A");
    for (u8 ch = 0; ch < 16; ++ch) {
      kxtest::MidTrack& t = m.tracks[ch + 1u];
      for (u32 tick = ch % kStep; tick < kTicks; tick += kStep)
        t.note(tick, kStep - 1, ch, u8(36 + (tick / kStep + ch * 5) % 60), 100).control(tick, ch, 11, u8(tick & 0x7F));
    }
    sc.sequence = kxbench::loadFrom<rSoundSequence>(m.build());
    sc.ok = sc.bank && sc.sequence;
    return sc;
  }();
  return s;
}

void BM_UpdateHook(benchmark::State& state) {
  Scene& sc = scene();
  if (!sc.ok) {
    state.SkipWithError("the scene did not load");
    return;
  }
  uSoundSequence unit;
  unit.setSequence(sc.sequence);
  unit.setBank(sc.bank, 0);
  unit.play();
  // The benchmark calls the hook itself; the update cycle only carries out records.
  sc.sound->removeUpdateHook(&unit, &uSoundSequence::updateHook);
  u64 updates = 0;
  for (auto _ : state) {
    state.PauseTiming();
    nativeStepClock(5);
    state.ResumeTiming();
    unit.updateHook();
    state.PauseTiming();
    sc.sound->processRequests();
    kxbench::renderBlock(sc.sound);
    ++updates;
    state.ResumeTiming();
  }
  unit.stop();
  sc.sound->processRequests();
  // 16 channels x 3 events every 4 ticks, 4.8 ticks an update.
  state.SetItemsProcessed(s64(updates * 16 * kEventsPerChannelStep * 48 / (kStep * 10)));
}
BENCHMARK(BM_UpdateHook)->Unit(benchmark::kMicrosecond);

void BM_WalkOnly(benchmark::State& state) {
  Scene& sc = scene();
  if (!sc.ok) {
    state.SkipWithError("the scene did not load");
    return;
  }
  const u32 n = sc.sequence->getTrackNum();
  std::vector<uSoundSequence::TrackState> tracks(n);
  auto restart = [&] {
    for (u32 i = 0; i < n; ++i) uSoundSequence::startTrack(tracks[i], sc.sequence->getTrack(i), sc.sequence->getTrackSize(i));
  };
  restart();
  u64 elapsedUs = 0, events = 0;
  for (auto _ : state) {
    elapsedUs += 5000;
    const u64 target = elapsedUs * 480 / 500000;
    for (s32 t; (t = uSoundSequence::earliestTrack(tracks.data(), n)) >= 0 && tracks[t].nextTick < target;) {
      uSoundSequence::Event e;
      if (!uSoundSequence::readEvent(tracks[t], e)) continue;
      benchmark::DoNotOptimize(e);
      uSoundSequence::readDelta(tracks[t]);
      ++events;
    }
    if (uSoundSequence::earliestTrack(tracks.data(), n) < 0) {
      restart();
      elapsedUs = 0;
    }
  }
  state.SetItemsProcessed(s64(events));
}
BENCHMARK(BM_WalkOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
