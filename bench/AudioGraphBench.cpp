// One 512-frame render through the whole output graph with 28 voices spread
// over the dry path and the three effect chains (reverbs on, equalisers
// peaking, half the voices resampling), against a plain loop that only
// sums 28 buffers. The device asks for a render every 11.6 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/NativeSystem.h"
#include "engine/sound/NativeSystemApple.h"
#include "engine/sound/cAudioSink.h"

namespace {

using NSA = sSound::NativeSystemApple;

constexpr u32 kVoices = 28;
constexpr u32 kFrames = 512;
// A power of two, so that masking with kTable - 1 wraps a read position: 65,536 becomes 0.
constexpr u32 kTable = 1 << 16;

// Pseudo-random noise that a voice reads in a loop.
struct Source {
  const f32* table;
  u32 position;
  // Channel c reads 977 samples ahead of channel c - 1, and position moves on only after the
  // channels are filled, so the next call carries on where this one stopped. Position may
  // overflow, since 2^32 is a multiple of the table size and the masked index stays continuous.
  static void render(void* self, u32 frames, f32* const* buffers, u32 channels) {
    Source* s = static_cast<Source*>(self);
    for (u32 c = 0; c < channels; ++c)
      for (u32 i = 0; i < frames; ++i) buffers[c][i] = s->table[(s->position + i + c * 977) & (kTable - 1)];
    s->position += frames;
  }
};

std::vector<f32> noise() {
  std::vector<f32> t(kTable);
  u32 x = 12345;
  for (f32& v : t) {
    x = x * 1664525u + 1013904223u;
    // The top 24 bits of x fit an f32 exactly; the division gives 0 up to just under 1, then
    // shifted to about -0.1 to 0.1.
    v = f32(x >> 8) / f32(1u << 24) * 0.2f - 0.1f;
  }
  return t;
}

void startEngine() {
  // The library may call a benchmark function several times; the flag keeps the set-up to the
  // first call.
  static bool started = false;
  if (started) return;
  started = true;
  nativeInit();
  createMemoryRoot();
  initMemory();
}

void BM_GraphRender512(benchmark::State& state) {
  startEngine();
  // Chosen before the back end exists, because the unchecked cast of its sink to cManualAudioSink
  // below relies on it.
  cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
  const std::vector<f32> table = noise();
  NSA::Graph graph;
  // Per-voice buses: 24 mono and 4 stereo voices, 28 buses in all.
  NSA back(&graph, nullptr, 24, NSA::Options{1, 1, 0});
  for (u32 slot = 0; slot < 3; ++slot) back.createEffect(slot, 0);
  if (!back.startGraph()) {
    state.SkipWithError("no graph");
    return;
  }
  for (s32 chain = 0; chain < 3; ++chain) {
    NSA::EffectParam p;
    p.kind = 0;
    p.index = u32(chain);
    p.fx.outputLevel = 1.0f;
    const f32 hall[7] = {50, 0, 0.01f, 0.05f + 0.02f * f32(chain), 1.5f, 0.7f, 100};
    for (int i = 0; i < 7; ++i) p.fx.reverb[i] = hall[i];
    back.setEffectParam(p);
    back.getEffect(u32(chain))->setEnable(true);
    back.refreshReverb(chain);
    back.setEq(u32(chain), 800.0f + 1000.0f * f32(chain), 1.0f, 6.0f);
  }
  back.setEq(3, 6000.0f, 0.7f, -3.0f);
  // Sized once and not grown afterwards, because the graph is given pointers to the elements.
  std::vector<Source> sources(kVoices);
  for (u32 i = 0; i < kVoices; ++i) {
    NSA::Voice* v = back.allocVoice(i < 24 ? 1 : 2);
    if (!v) {
      state.SkipWithError("no voice");
      return;
    }
    sources[i] = Source{table.data(), i * 4099};
    // Odd voices run at rate 1; even ones step from 0.8 at voice 0 to 2.1 at voice 26.
    back.setVoiceRate(v, i % 2 ? 1.0f : 0.8f + 0.05f * f32(i));
    back.setVoiceAzimuth(v, -45.0f + 3.0f * f32(i));
    // Voices 0 to 3 get -1, 0, 1 and 2, and so on in turn: -1 is the dry path, the rest are the
    // chains, with seven voices on each.
    back.connectVoice(v, s32(i % 4) - 1);
    // The bus plays a table in place of the decoder.
    back.getGraph()->graph->setInputCallback(back.getNode(v->mMixer), u32(v->mBus), &Source::render, &sources[i]);
  }
  auto* pump = static_cast<cManualAudioSink*>(back.getSink());
  f32 left[kFrames], right[kFrames];
  pump->render(kFrames, left, right);
  pump->render(kFrames, left, right);
  for (auto _ : state) {
    pump->render(kFrames, left, right);
    benchmark::DoNotOptimize(left[0]);
    benchmark::ClobberMemory();
  }
  state.counters["buses"] = kVoices;
  // Stopped while sources and table still exist, since the callbacks read both; sources is
  // destroyed before back.
  back.stopGraph();
}
BENCHMARK(BM_GraphRender512)->Unit(benchmark::kMicrosecond);

void BM_PlainSum28Buffers(benchmark::State& state) {
  const std::vector<f32> table = noise();
  // Each buffer holds 1,024 samples, the left 512 first, then the right 512, which the sum reads
  // at kFrames + i.
  std::vector<std::vector<f32>> buffers(kVoices, std::vector<f32>(kFrames * 2));
  for (u32 b = 0; b < kVoices; ++b)
    for (u32 i = 0; i < kFrames * 2; ++i) buffers[b][i] = table[(b * 4099 + i) & (kTable - 1)];
  f32 left[kFrames], right[kFrames];
  for (auto _ : state) {
    for (u32 i = 0; i < kFrames; ++i) left[i] = right[i] = 0.0f;
    for (u32 b = 0; b < kVoices; ++b) {
      const f32* s = buffers[b].data();
      for (u32 i = 0; i < kFrames; ++i) {
        left[i] += s[i];
        right[i] += s[kFrames + i];
      }
    }
    benchmark::DoNotOptimize(left[0]);
    benchmark::DoNotOptimize(right[0]);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainSum28Buffers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
