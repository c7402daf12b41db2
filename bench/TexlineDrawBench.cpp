// Textured-line draws per millisecond: one textured-line generator of 500
// live particles of 16 points each, two points inserted a segment, drawn into
// the primitive recorder of a draw context (no GL): every particle's two
// point lists blended, smoothed on cubics, coloured along a linear gradient,
// given its coordinate along the cell's edge and written as one line packet
// of 46 vertices; against a plain reference in the same program: loops doing
// the same blend, cubic, colour, coordinate and vertex writes and adding the
// same packets to the recorder.
#include "bench/EffectBenchSupport.h"

#include <cstring>
#include <vector>

#include "engine/effect/generator/cParticleGeneratorTexline.h"
#include "engine/effect/generator/nDrawParam.h"

namespace {

namespace T = nTexlineParam;

constexpr u32 kParticles = 500, kPoints = 16, kInserted = 2;
constexpr u32 kDrawn = (kPoints - 1) * (kInserted + 1) + 1;

rEffectList* loadList() {
  kxtest::EflEntry e = kxbench::everlastingEntry(3, kParticles, 7);
  kxtest::EflDrawBlock d = kxbench::sheetDrawBlock("texline");
  d.u32at(nDrawParam::COLOR_A, 0xff0000ffu).u32at(nDrawParam::COLOR_B, 0xff0000ffu).f32at(nDrawParam::SIZE, 1.0f);
  d.u32at(T::LINE, LINE_RIGID | kPoints << 8 | 1u << 24).u32at(T::LINE + 4, kInserted);
  d.u32at(T::SECOND_COLOR_A, 0x80ff0000u).u32at(T::SECOND_COLOR_B, 0x80ff0000u);
  for (u32 k = 0; k < 3; ++k) d.f32at(T::SHAPE_PARAMS + nLineParam::RIGID_SCALE + 8 * k, 1.0f);
  d.u32at(T::SHAPE_PARAMS + nLineParam::RIGID_MODE, 6u << 8);
  for (u32 i = 0; i < kPoints; ++i) {
    const u32 q = T::SHAPE_PARAMS + nLineParam::RIGID_POINTS + 16 * i;
    d.f32at(q, 8.0f * f32(i)).f32at(q + 4, f32(i % 3)).f32at(q + 8, 0.0f);
  }
  return kxbench::loadOneEntryList(e, d, "texline");
}

void BM_TexlineDraw(benchmark::State& state) {
  kxbench::EffectPlay play(state, loadList());
  cParticleGenerator* g = play.started(1);
  if (!g) return;
  if (g->getLiveNum() != kParticles) {
    state.SkipWithError("not every line was born");
    return;
  }
  alignas(16) static u8 work[0x2000];  // above the 3,200 bytes the line asks for
  kxbench::drawIntoRecorder(state, g, work, "lines");
}
BENCHMARK(BM_TexlineDraw)->Unit(benchmark::kMicrosecond);

// The reference: the same two-state blend, the cubic through every four
// neighbours, a per-vertex gradient and coordinate, one 32-byte vertex a
// point and one packet a line on the same recorder.
void BM_PlainTexlineArray(benchmark::State& state) {
  std::vector<KxVector3> lists(u64(kParticles) * kPoints * 2);
  for (u32 i = 0; i < kParticles; ++i)
    for (u32 k = 0; k < kPoints; ++k) {
      lists[(u64(i) * 2) * kPoints + k] = KxVector3(8.0f * f32(k), f32(k % 3), 0);
      lists[(u64(i) * 2 + 1) * kPoints + k] = KxVector3(8.0f * f32(k), f32(k % 3), 0);
    }
  std::vector<KxVector3> control(kPoints), points(kDrawn);
  alignas(16) static u8 out[kDrawn * 32];
  const f32 t = 0.5f;
  const u32 head = 0xff0000ffu, tail = 0x80ff0000u;
  kxbench::referenceIntoRecorder(state, "lines", [&](cPrim* prim) {
    u64 packets = 0;
    for (u32 i = 0; i < kParticles; ++i) {
      const KxVector3* a = &lists[u64(i) * 2 * kPoints];
      const KxVector3* b = a + kPoints;
      for (u32 k = 0; k < kPoints; ++k) control[k] = a[k] * (1 - t) + b[k] * t;
      const u32 m = kxbench::smoothedPoints(control.data(), kPoints, kInserted, points.data());
      for (u32 k = 0; k < m; ++k) {
        u8* x = out + 32 * k;
        const s32 f = s32(f32(k) / f32(m - 1) * 256.0f);
        u32 colour = 0;
        for (u32 c = 0; c < 4; ++c) {
          const s32 h = s32(head >> 8 * c & 0xff), e = s32(tail >> 8 * c & 0xff);
          colour |= u32((h + ((f * (e - h)) >> 8)) & 0xff) << 8 * c;
        }
        const s16 st[2] = {0, s16(k + 1 == m ? 2048 : 2048 * k / m)};
        std::memset(x, 0, 32);
        std::memcpy(x, &points[k].x, 12);
        std::memcpy(x + 12, &colour, 4);
        std::memcpy(x + 16, st, 4);
      }
      packets += prim->addPacket(out, m * 32, 0, 1, 100, m, m + 2) == 0;
    }
    return packets;
  });
}
BENCHMARK(BM_PlainTexlineArray)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
