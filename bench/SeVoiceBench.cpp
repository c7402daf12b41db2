// One update cycle of 24 playing sound-effect voices placed in 3D, each with
// an amplitude envelope still decaying: the full cycle (every voice's
// position changed since the last cycle, so gains, panning and pitch are
// worked out again) against the envelope-only cycle (nothing changed and no
// game frame: the gains are only scaled by the envelope's change). The
// counter voices_per_ms is voice updates per millisecond. Both run the
// update thread's cycle on the stepped clock.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "bench/SoundBenchSupport.h"
#include "engine/sound/cSeVoice.h"
#include "engine/sound/rSoundBank.h"
#include "tools/builders/SbkrBuilder.h"

namespace {

struct Scene {
  sSound* sound = nullptr;
  rSoundBank* bank = nullptr;
  bool ok = false;
};

Scene& scene() {
  static Scene s = [] {
    Scene sc;
    static const u8 options[3] = {1, 1, 0};  // 24 sound-effect voices
    sc.sound = kxbench::startSteppedSound(options);
    sc.sound->setIsUpdateEnvelope(true);

    kxtest::SbkrRegion r;
    r.tone = 1;
    r.weight = 1;
    r.flags = rSoundBank::REGION_AMP_ENVELOPE;
    auto put16 = [&r](size_t field, u16 v) {
      r.blockBytes[u32(field - 8)] = u8(v);
      r.blockBytes[u32(field - 7)] = u8(v >> 8);
    };
    put16(offsetof(rSoundBank::Region, ampDecay), 60000);
    r.blockBytes[u32(offsetof(rSoundBank::Region, ampSustain) - 8)] = 32;
    kxtest::SbkrEntry e;
    e.id = 1;
    e.regions = {r};
    kxtest::SbkrBuilder b;
    b.entries = {e};
    sc.bank = kxbench::loadFrom<rSoundBank>(b.build());
    if (!sc.bank) return sc;

    for (u32 i = 0; i < sSound::SE_VOICE_MAX; ++i) {
      sSound::cSeVoice::Setup set;
      set.bank = sc.bank;
      set.entry = sc.bank->findEntry(1);
      set.region = sc.bank->getRegion(0);
      set.requestNo = s32(i);
      set.key = 60;
      set.mode = sSound::PLAY_POSITION;
      set.pan = -1;
      set.position[0] = 10.0f * std::cos(f32(i));
      set.position[2] = 10.0f * std::sin(f32(i));
      NativeScopedLock hold(sc.sound->getSoundLock());
      static_cast<sSound::cSeVoice*>(sc.sound->getSeVoice(i))->setup(set);
    }
    // Each voice takes its bus; the graph takes the change over two renders.
    for (int k = 0; k < 6; ++k) {
      nativeStepClock(5);
      kxbench::renderBlock(sc.sound);
      sc.sound->updateCycle();
    }
    sc.ok = true;
    for (u32 i = 0; i < sSound::SE_VOICE_MAX; ++i)
      sc.ok = sc.ok && static_cast<sSound::cSeVoice*>(sc.sound->getSeVoice(i))->isOutputStarted();
    return sc;
  }();
  return s;
}

void run(benchmark::State& state, bool moved) {
  Scene& s = scene();
  if (!s.ok) {
    state.SkipWithError("the voices did not start");
    return;
  }
  sSound::Params p{};
  f32 step = 0.0f;
  for (auto _ : state) {
    nativeStepClock(1);
    if (moved) {
      // An emitter that moves: position code 0 marks the voice changed.
      step += 0.01f;
      NativeScopedLock hold(s.sound->getSoundLock());
      for (u32 i = 0; i < sSound::SE_VOICE_MAX; ++i) {
        sSound::cVoice* v = s.sound->getSeVoice(i);
        p.play.x = 10.0f * std::cos(f32(i) + step);
        p.play.y = 0.0f;
        p.play.z = 10.0f * std::sin(f32(i) + step);
        v->setParameter(0, p);
      }
    }
    s.sound->updateCycle();
  }
  state.SetItemsProcessed(state.iterations() * sSound::SE_VOICE_MAX);
  state.counters["voices_per_ms"] = benchmark::Counter(
      f64(state.iterations() * sSound::SE_VOICE_MAX) / 1000.0, benchmark::Counter::kIsRate);
}

void BM_SeVoiceFullCycle(benchmark::State& state) { run(state, true); }
void BM_SeVoiceEnvelopeOnlyCycle(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_SeVoiceFullCycle);
BENCHMARK(BM_SeVoiceEnvelopeOnlyCycle);

}  // namespace

BENCHMARK_MAIN();
