// Polygon draws per millisecond: one polygon generator of 4,096 live
// particles drawn into the primitive recorder of a draw context (no GL),
// each particle blended between its two states, its matrix and corners
// built and one sprite packet of four vertices recorded through the sprite
// path; against a plain reference in the same program: a loop building the
// same corners and 32-byte vertices into an array.
#include "bench/EffectBenchSupport.h"

#include <cstring>

#include "engine/effect/generator/cParticleGeneratorPolygon.h"
#include "engine/effect/generator/nDrawParam.h"

namespace {

constexpr u32 kParticles = 4096;

rEffectList* loadList() {
  kxtest::EflDrawBlock d = kxbench::sheetDrawBlock("polygon");
  d.u32at(nDrawParam::COLOR_A, 0xffffffffu).f32at(nDrawParam::SIZE, 1.0f);
  d.u32at(nPolygonParam::MODE, 4u | 6u << 8).f32at(nPolygonParam::WIDTH, 4.0f).f32at(nPolygonParam::HEIGHT, 4.0f);
  for (u32 i = 0; i < 4; ++i) d.f32at(nPolygonParam::CORNER_FACTORS + 4 * i, 1.0f);
  d.u32at(nDrawParam::PATTERN_WORD, nDrawParam::PATTERN_ANIMATE | nDrawParam::PATTERN_LOOP).f32at(nDrawParam::PATTERN_SPEED, 0.25f);
  return kxbench::loadOneEntryList(kxbench::everlastingEntry(2, kParticles, 7), d, "polygon");
}

void BM_PolygonDraw(benchmark::State& state) {
  kxbench::EffectPlay play(state, loadList());
  if (cParticleGenerator* g = play.started(2)) kxbench::drawIntoRecorder(state, g);
}
BENCHMARK(BM_PolygonDraw)->Unit(benchmark::kMicrosecond);

// The reference: the same blend of two states, corners from a matrix and
// four 32-byte vertices a quad into an array.
struct Plain {
  KxVector3 pos[2];
  u32 colour[2];
  f32 width[2], height[2];
};

void BM_PlainPolygonArray(benchmark::State& state) {
  std::vector<Plain> particles(kParticles);
  for (u32 i = 0; i < kParticles; ++i)
    particles[i] = Plain{{KxVector3(f32(i), 0, 0), KxVector3(f32(i), 1, 0)}, {~0u, ~0u}, {4, 4}, {4, 4}};
  std::vector<u8> out(u64(kParticles) * 128);
  const f32 t = 0.5f;
  KxMatrix m = KxMatrix::IDENTITY;
  for (auto _ : state) {
    u8* o = out.data();
    for (const Plain& p : particles) {
      const KxVector3 at = p.pos[0] * (1 - t) + p.pos[1] * t;
      const f32 w = p.width[0] * (1 - t) + p.width[1] * t, h = p.height[0] * (1 - t) + p.height[1] * t;
      m.m[3][0] = at.x, m.m[3][1] = at.y, m.m[3][2] = at.z;
      static const f32 corner[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
      for (u32 k = 0; k < 4; ++k, o += 32) {
        const KxVector3 c = m.transformCoord(KxVector3(corner[k][0] * w, corner[k][1] * h, 0));
        std::memcpy(o, &c.x, 12);
        std::memcpy(o + 12, &p.colour[1], 4);
        const u16 words[4] = {u16(corner[k][0] > 0 ? 4096 : 0), u16(corner[k][1] < 0 ? 4096 : 0), 0x8000, 0};
        std::memcpy(o + 16, words, 8);
        std::memset(o + 24, 0, 7);
        o[31] = u8(-128);
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["quads_per_ms"] =
      benchmark::Counter(f64(kParticles) * f64(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainPolygonArray)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
