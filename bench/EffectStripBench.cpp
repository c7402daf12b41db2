// Polygon strip draws: one strip generator of 512 live particles, each with
// a full history of 16 cross-sections, drawn into the primitive recorder of
// a draw context (no GL): four cubic pieces a segment and one extra column,
// one strip packet of six vertices a piece. Against a plain reference in the
// same program: a loop evaluating the same cubic pieces and writing the same
// 32-byte vertices into an array.
#include "bench/EffectBenchSupport.h"

#include <cstring>
#include <vector>

#include "engine/effect/generator/cParticleGeneratorPolygonStrip.h"
#include "engine/effect/generator/nDrawParam.h"

namespace {

constexpr u32 kParticles = 512, kN = 16, kS = 4, kE = 1;
using S = cParticleGeneratorPolygonStrip;

rEffectList* loadList() {
  kxtest::EflDrawBlock d = kxbench::sheetDrawBlock("strip");
  d.u32at(nDrawParam::COLOR_A, 0xffffffffu).f32at(nDrawParam::SIZE, 1.0f);
  d.u32at(S::D_STRIP_WORD, kN | kE << 12 | kS << 24).u32at(S::D_AXES, 2 | 6u << 8).f32at(S::D_PIVOT, 0.5f);
  d.f32at(S::D_WIDTH, 4.0f);
  return kxbench::loadOneEntryList(kxbench::everlastingEntry(15, kParticles, 7), d, "strip");
}

// Cross-section j of particle i: a gentle curve, newest first.
KxVector3 pointOf(u32 i, u32 j, f32 side) { return KxVector3(f32(i), f32(j) * 3.0f + 0.05f * f32(j * j), side); }

void BM_StripDraw(benchmark::State& state) {
  kxbench::EffectPlay play(state, loadList());
  auto* g = static_cast<S*>(play.started(2));
  if (!g) return;
  // A full history on every particle.
  u32 i = 0;
  for (cParticle* base = g->getLiveHead(); base; base = base->mpNext, ++i) {
    auto* p = static_cast<cStripParticle*>(base);
    p->history = kN;
    for (u32 j = 0; j < kN; ++j) g->history(p, 0)[j] = pointOf(i, j, 2), g->history(p, 1)[j] = pointOf(i, j, -2);
  }
  std::vector<u8> work(S::workSize(kN, kS, kE) + 16);
  void* slice = work.data() + (16 - reinterpret_cast<uintptr_t>(work.data()) % 16) % 16;
  kxbench::drawIntoRecorder(state, g, slice, "strips", 16u << 20, 4u << 20);
}
BENCHMARK(BM_StripDraw)->Unit(benchmark::kMicrosecond);

KxVector3 cubic(const KxVector3 q[4], f32 x) {
  const f32 c[4][4] = {{1.0f, -11.0f / 6.0f, 1.0f, -1.0f / 6.0f},
                       {0.0f, 3.0f, -2.5f, 0.5f},
                       {0.0f, -1.5f, 2.0f, -0.5f},
                       {0.0f, 1.0f / 3.0f, -0.5f, 1.0f / 6.0f}};
  KxVector3 k[4];
  for (u32 pw = 0; pw < 4; ++pw) k[pw] = q[0] * c[0][pw] + q[1] * c[1][pw] + q[2] * c[2][pw] + q[3] * c[3][pw];
  return ((k[3] * x + k[2]) * x + k[1]) * x + k[0];
}

// The reference: the same pieces and six vertices a piece into an array.
void BM_PlainStripArray(benchmark::State& state) {
  std::vector<KxVector3> points(u64(kParticles) * kN * 2);
  for (u32 i = 0; i < kParticles; ++i)
    for (u32 j = 0; j < kN; ++j) points[(i * 2) * kN + j] = pointOf(i, j, 2), points[(i * 2 + 1) * kN + j] = pointOf(i, j, -2);
  std::vector<u8> out(u64(kParticles) * (kN - 1) * kS * 6 * 32);
  for (auto _ : state) {
    u8* o = out.data();
    for (u32 i = 0; i < kParticles; ++i) {
      KxVector3 piece[2][kS + 1];
      for (u32 m = 0; m + 1 < kN; ++m) {
        for (u32 e = 0; e < 2; ++e) {
          const KxVector3* g = &points[(i * 2 + e) * kN];
          const KxVector3 q[4] = {m ? g[m - 1] : g[0] * 2.0f - g[1], g[m], g[m + 1],
                                  m + 2 < kN ? g[m + 2] : g[m + 1] * 2.0f - g[m]};
          piece[e][0] = g[m];
          for (u32 k = 1; k < kS; ++k) piece[e][k] = cubic(q, 1.0f + f32(k) / f32(kS));
          piece[e][kS] = g[m + 1];
        }
        for (u32 k = 0; k < kS; ++k) {
          const KxVector3 at[6] = {piece[0][k], piece[0][k + 1], (piece[0][k] + piece[1][k]) * 0.5f,
                                   (piece[0][k + 1] + piece[1][k + 1]) * 0.5f, piece[1][k], piece[1][k + 1]};
          for (u32 v = 0; v < 6; ++v, o += 32) {
            std::memcpy(o, &at[v].x, 12);
            const u32 colour = ~0u;
            std::memcpy(o + 12, &colour, 4);
            const u16 words[4] = {u16(k * 1024), u16(v & 1 ? 4096 : 0), 0x8000, 0};
            std::memcpy(o + 16, words, 8);
            o[31] = u8(-128);
          }
        }
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["strips_per_ms"] = benchmark::Counter(f64(kParticles) * (kN - 1) * kS * f64(state.iterations()) / 1000.0,
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainStripArray)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
