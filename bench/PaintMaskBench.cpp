// Brush strokes on the evidence model's 512-pixel mask over an answer map
// full of prints: dusting with radius 10, removing with 30 and a no-fade
// stroke of 100, each through paintAt (request, lock, brush, unlock), against
// a plain saturating add over the same square of a bare byte array (the
// reference). The uploads the strokes queue are drained, and the mask
// reset, outside the timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/ModelExtBenchSupport.h"
#include "game/investigation/uModelExt.h"
#include "engine/render/nDrawTexture.h"

namespace {

constexpr u32 kSize = 512;

struct Paint {
  kxbench::ModelExtBenchSetup s;
  uModelExt* unit = nullptr;

  Paint() {
    if (!s.start()) return;
    kxtest::ModBuilder mod = kxtest::ModBuilder::square("surface", 10.0f, s.stride());
    if (!s.loadModel(mod, "bench\\paint")) return;
    unit = new uModelExt;
    unit->mMaskOnly = true;
    unit->setModel(s.model);
    unit->setup();
    // Prints everywhere: 8 x 8 blocks of print numbers 1-25, answer values 64-191.
    u8* ans = const_cast<u8*>(unit->getAnsMap());
    if (!ans || !unit->getMaskMap()) {
      unit = nullptr;
      return;
    }
    for (u32 y = 0; y < kSize; ++y)
      for (u32 x = 0; x < kSize; ++x) {
        u8* cell = ans + (u64(y) * kSize + x) * 2;
        cell[0] = u8(64 + (x * 7 + y * 3) % 128);
        cell[1] = u8(1 + ((x / 8) + (y / 8) * 64) % 25);
      }
    for (u32 i = 0; i < uModelExt::FINGER_MAX; ++i) unit->Paint[i] = unit->Powder[i] = 0;
    s.render->getRing().drain();
  }
};

Paint& paint() {
  static Paint p;
  return p;
}

void stroke(benchmark::State& state, u8 mode, u32 radius, bool noFade) {
  Paint& p = paint();
  if (!p.unit) {
    state.SkipWithError(p.s.error.empty() ? "no model" : p.s.error.c_str());
    return;
  }
  p.unit->mUpdateNoFade = noFade;
  p.unit->setUpdateRange(radius);
  p.unit->setUpdateRangeSub(radius);
  nDraw::Texture* mask = p.unit->getMaskMap();
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.unit->paintAt(0, 0.5f, 0.5f, mode));
    state.PauseTiming();
    p.s.render->getRing().drain();
    // A removing stroke finds full powder again; a dusting one a clean mask.
    nDraw::Texture::LockRecord* lock = mask->lock(nDraw::LOCK_WRITE, 0);
    std::fill_n(lock->pData, u64(lock->pitch) * kSize, mode == uModelExt::MODE_REMOVE ? 255 : 0);
    mask->unlock();
    p.s.render->getRing().drain();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * s64(2 * radius + 1) * (2 * radius + 1));
}

void BM_DustRadius10(benchmark::State& state) { stroke(state, uModelExt::MODE_DUST, 10, false); }
void BM_RemoveRadius30(benchmark::State& state) { stroke(state, uModelExt::MODE_REMOVE, 30, false); }
void BM_NoFadeRadius100(benchmark::State& state) { stroke(state, uModelExt::MODE_DUST, 100, true); }

// The reference: a saturating add of 255 over the same square.
void reference(benchmark::State& state, u32 radius) {
  std::vector<u8> mask(kSize * kSize);
  const u32 c = kSize / 2;
  for (auto _ : state) {
    for (u32 y = c - radius; y <= c + radius; ++y) {
      u8* row = mask.data() + u64(y) * kSize;
      for (u32 x = c - radius; x <= c + radius; ++x) row[x] = u8(std::min<u32>(row[x] + 37u, 255u));
    }
    benchmark::DoNotOptimize(mask.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * s64(2 * radius + 1) * (2 * radius + 1));
}
void BM_ReferenceRadius10(benchmark::State& state) { reference(state, 10); }
void BM_ReferenceRadius30(benchmark::State& state) { reference(state, 30); }
void BM_ReferenceRadius100(benchmark::State& state) { reference(state, 100); }

BENCHMARK(BM_DustRadius10);
BENCHMARK(BM_RemoveRadius30);
BENCHMARK(BM_NoFadeRadius100);
BENCHMARK(BM_ReferenceRadius10);
BENCHMARK(BM_ReferenceRadius30);
BENCHMARK(BM_ReferenceRadius100);

}  // namespace

BENCHMARK_MAIN();
