// Ribbon draws per millisecond: one ribbon generator of 1,024 live trail
// particles of 16 points each, drawn into the primitive recorder of a draw
// context (no GL): every particle's two point lists blended, smoothed on
// cubics with two inserted points a segment, coloured and widened along the
// gradient and written as one strip packet of two vertices a point; against
// a plain reference in the same program: loops doing the same blend, cubic
// and vertex writes into arrays.
#include "bench/EffectBenchSupport.h"

#include <cstring>
#include <vector>

#include "engine/effect/generator/cParticleGeneratorPolyline.h"
#include "engine/effect/generator/nDrawParam.h"

namespace {

constexpr u32 kParticles = 1024, kPoints = 16, kInserted = 2;
constexpr u32 kDrawn = (kPoints - 1) * (kInserted + 1) + 1;

rEffectList* loadList() {
  kxtest::EflEntry e = kxbench::everlastingEntry(1, kParticles, 1);  // flying, so that the trails spread
  kxtest::EflMotionBlock motion;
  motion.direction(0, 0).f32at(cMotionBlock::SPEED, 4.0f);
  e.motion = motion;
  kxtest::EflDrawBlock d = kxbench::sheetDrawBlock("ribbon");
  d.u32at(nDrawParam::COLOR_A, 0xff0000ffu).u32at(nDrawParam::COLOR_B, 0xff0000ffu).f32at(nDrawParam::SIZE, 1.0f);
  d.u32at(nPolylineParam::RIBBON, kPoints << 8 | 5u << 16 | 5u << 24);
  d.u32at(nPolylineParam::RIBBON + 4, 2u | 1u << 4 | kInserted << 12);  // colour and width gradients
  d.u32at(nPolylineParam::TAIL_COLOR_A, 0x80ff0000u).u32at(nPolylineParam::TAIL_COLOR_B, 0x80ff0000u);
  d.f32at(nPolylineParam::HEAD_WIDTH, 4.0f).f32at(nPolylineParam::TAIL_WIDTH, 1.0f);
  return kxbench::loadOneEntryList(e, d, "ribbon");
}

void BM_RibbonDraw(benchmark::State& state) {
  kxbench::EffectPlay play(state, loadList());
  cParticleGenerator* g = play.started(2 * kPoints);
  if (!g) return;
  alignas(16) static u8 work[0x8000];
  kxbench::drawIntoRecorder(state, g, work, "strips");
}
BENCHMARK(BM_RibbonDraw)->Unit(benchmark::kMicrosecond);

// The reference: the same two-state blend, the cubic through every four
// neighbours, a per-point gradient and two 32-byte vertices a point.
void BM_PlainRibbonArray(benchmark::State& state) {
  std::vector<KxVector3> lists(u64(kParticles) * kPoints * 2);
  for (u32 i = 0; i < kParticles; ++i)
    for (u32 k = 0; k < kPoints; ++k) {
      lists[(u64(i) * 2) * kPoints + k] = KxVector3(f32(i) - 4.0f * f32(k), f32(k), 0);
      lists[(u64(i) * 2 + 1) * kPoints + k] = KxVector3(f32(i) - 4.0f * f32(k) + 4.0f, f32(k), 0);
    }
  std::vector<KxVector3> control(kPoints), points(kDrawn);
  std::vector<u8> out(u64(kParticles) * kDrawn * 64);
  const f32 t = 0.5f;
  for (auto _ : state) {
    u8* o = out.data();
    for (u32 i = 0; i < kParticles; ++i) {
      const KxVector3* a = &lists[u64(i) * 2 * kPoints];
      const KxVector3* b = a + kPoints;
      for (u32 k = 0; k < kPoints; ++k) control[k] = a[k] * (1 - t) + b[k] * t;
      const u32 m = kxbench::smoothedPoints(control.data(), kPoints, kInserted, points.data());
      for (u32 k = 0; k < m; ++k, o += 64) {
        const KxVector3 d = points[k == m - 1 ? k : k + 1] - points[k ? k - 1 : 0];
        const f32 j = f32(k) / f32(m - 1);
        const u32 colour = 0xff000000u | u32(255.0f * (1 - j)) | u32(255.0f * j) << 16;
        const s16 side = s16((4.0f - 3.0f * j) * 16.0f);
        for (u32 v = 0; v < 2; ++v) {
          u8* x = o + 32 * v;
          std::memcpy(x, &points[k].x, 12);
          std::memcpy(x + 12, &colour, 4);
          const s16 s = v ? side : s16(-side);
          std::memcpy(x + 24, &s, 2);
          x[28] = u8(s8(d.x * 127.5f / 8.0f)), x[29] = u8(s8(d.y * 127.5f / 8.0f)), x[30] = 0;
        }
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["strips_per_ms"] =
      benchmark::Counter(f64(kParticles) * f64(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainRibbonArray)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
