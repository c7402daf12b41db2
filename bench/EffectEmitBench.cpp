// Emission and particle life per effect step: one billboard generator of
// 4,096 particles bursting 64 particles a step, each living through a
// fade-in of 8, a keep of 32 and a fade-out of 16 steps (about 3,600 live
// at once; update mode 7, so nothing moves), against a plain reference in
// the same program: an array of structs running the same phase arithmetic
// with a free list of indices.
#include "bench/EffectBenchSupport.h"

namespace {

constexpr u32 kCapacity = 4096, kPerStep = 64, kIn = 8, kKeep = 32, kOut = 16;

rEffectList* loadList() {
  // The effect system lends the unit its work buffer while it builds.
  kxbench::effectResources();
  kxtest::EflBuilder b;
  kxtest::EflEntry e;
  e.type = 0;
  e.emission = 0;
  e.life = 1;
  e.updateMode = 7;  // no motion: emission and life alone, as the reference does
  e.emitter = kxtest::EflEmitterBlock().capacity(kCapacity).countRange(kPerStep, 0).burstLength(1000, 0);
  e.lifeBlock = kxtest::EflLifeBlock().phases(kIn, kKeep, kOut);
  b.entries = {e};
  b.joints.push_back(kxtest::EflBlock::plainJoint());
  return kxbench::loadEffectList(b, "bench\\emit");
}

void BM_GeneratorEmit(benchmark::State& state) {
  kxbench::EffectPlay play(state, loadList());
  cParticleGenerator* g = play.generator;
  if (!g) return;
  // Up to the steady state first.
  for (u32 k = 0; k < 2 * (kIn + kKeep + kOut); ++k) g->emit();
  u64 live = 0;
  for (auto _ : state) {
    g->frameSync();
    g->emit();
    live += g->getVisitedNum();
  }
  state.counters["live"] = benchmark::Counter(f64(live) / f64(state.iterations()));
  state.SetItemsProcessed(s64(live));
}

// The reference: the same phases in a plain array.
struct Plain {
  f32 value;
  u16 in, keep, out, counter;
  u8 phase;
};

void BM_PlainArrayEmit(benchmark::State& state) {
  std::vector<Plain> particles(kCapacity);
  std::vector<u32> free, live, next;
  free.reserve(kCapacity);
  live.reserve(kCapacity);
  next.reserve(kCapacity);
  for (u32 i = kCapacity; i-- > 0;) free.push_back(i);
  auto step = [&] {
    for (u32 n = 0; n < kPerStep && !free.empty(); ++n) {
      const u32 i = free.back();
      free.pop_back();
      particles[i] = Plain{1.0f / f32(kIn + 1), kIn, kKeep, kOut, 0, 1};
      live.push_back(i);
    }
    next.clear();
    for (u32 i : live) {
      Plain& p = particles[i];
      bool alive = true;
      switch (p.phase) {
        case 1:
          if (++p.counter < p.in) {
            p.value = f32(p.counter + 1) / f32(p.in + 1);
          } else {
            p.value = 1.0f;
            p.phase = 2;
            p.counter = p.keep;
          }
          break;
        case 2:
          if (--p.counter == 0) {
            p.phase = 3;
            p.counter = p.out;
          }
          break;
        default:
          if (--p.counter == 0)
            alive = false;
          else
            p.value = f32(p.counter) / f32(p.out);
          break;
      }
      if (alive)
        next.push_back(i);
      else
        free.push_back(i);
    }
    live.swap(next);
  };
  for (u32 k = 0; k < 2 * (kIn + kKeep + kOut); ++k) step();
  u64 count = 0;
  for (auto _ : state) {
    step();
    count += live.size();
    benchmark::DoNotOptimize(particles.data());
  }
  state.counters["live"] = benchmark::Counter(f64(count) / f64(state.iterations()));
  state.SetItemsProcessed(s64(count));
}

}  // namespace

BENCHMARK(BM_GeneratorEmit);
BENCHMARK(BM_PlainArrayEmit);
BENCHMARK_MAIN();
