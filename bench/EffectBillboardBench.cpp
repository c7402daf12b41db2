// Billboard draws per millisecond: one billboard generator of 4,096 live
// particles drawn into the primitive recorder of a draw context (no GL),
// each particle blended between its two states, its pattern frame chosen
// and one 128-byte quad packet recorded; against a plain reference in the
// same program: a loop writing the same 128-byte quads into an array.
#include "bench/EffectBenchSupport.h"

#include <cstring>

#include "engine/effect/generator/cParticleGeneratorBillboard.h"
#include "engine/effect/generator/nDrawParam.h"

namespace {

constexpr u32 kParticles = 4096;

rEffectList* loadList() {
  kxtest::EflDrawBlock d = kxbench::sheetDrawBlock("billboard");
  d.u32at(nDrawParam::COLOR_A, 0xffffffffu).f32at(nDrawParam::SIZE, 4.0f).f32at(nBillboardParam::ASPECT, 1.0f);
  d.u32at(nDrawParam::PATTERN_WORD, nDrawParam::PATTERN_ANIMATE | nDrawParam::PATTERN_LOOP).f32at(nDrawParam::PATTERN_SPEED, 0.25f);
  return kxbench::loadOneEntryList(kxbench::everlastingEntry(0, kParticles, 7), d, "billboard");
}

void BM_BillboardDraw(benchmark::State& state) {
  kxbench::EffectPlay play(state, loadList());
  if (cParticleGenerator* g = play.started(2)) kxbench::drawIntoRecorder(state, g);
}
BENCHMARK(BM_BillboardDraw)->Unit(benchmark::kMicrosecond);

// The reference: the same blend of two states and the same 128 bytes a quad.
struct Plain {
  KxVector3 pos[2];
  u32 colour[2];
  f32 size[2], angle[2];
};

void BM_PlainQuadArray(benchmark::State& state) {
  std::vector<Plain> particles(kParticles);
  for (u32 i = 0; i < kParticles; ++i)
    particles[i] = Plain{{KxVector3(f32(i), 0, 0), KxVector3(f32(i), 1, 0)}, {~0u, ~0u}, {4, 4}, {0, 0.1f}};
  std::vector<u8> out(u64(kParticles) * 128);
  const f32 t = 0.5f;
  for (auto _ : state) {
    u8* o = out.data();
    for (const Plain& p : particles) {
      const KxVector3 at = p.pos[0] * (1 - t) + p.pos[1] * t;
      const u16 size = u16((p.size[0] * (1 - t) + p.size[1] * t) * 256);
      const u16 angle = u16(s32((p.angle[0] * (1 - t) + p.angle[1] * t) * 651.8986f) & 0xfff);
      static const s8 corner[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
      for (u32 k = 0; k < 4; ++k, o += 32) {
        std::memcpy(o, &at.x, 12);
        std::memcpy(o + 12, &p.colour[1], 4);
        const u16 words[6] = {u16(8 * (corner[k][0] > 0)), u16(8 * (corner[k][1] < 0)), 0x8000, 0, size, angle};
        std::memcpy(o + 16, words, 12);
        o[28] = u8(corner[k][0]);
        o[29] = u8(corner[k][1]);
        o[30] = 16;
        o[31] = u8(-128);
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["quads_per_ms"] =
      benchmark::Counter(f64(kParticles) * f64(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainQuadArray)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
