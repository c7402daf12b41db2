// Trail draws per millisecond: one trail generator of 200 live particles
// with full histories of 32 points, one point inserted a segment, drawn into
// the primitive recorder of a draw context (no GL): every trail's two
// relative point arrays blended, smoothed on cubics, given its alpha with
// the softened ends, its u along the travelled length and written as one
// strip packet of two vertices a point; against a plain reference in the
// same program: loops doing the same blend, cubic, alpha, coordinate and
// vertex writes and adding the same packets to the recorder.
#include "bench/EffectBenchSupport.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/effect/generator/cParticleGeneratorTrail.h"
#include "engine/effect/generator/nDrawParam.h"

namespace {

namespace T = nTrailParam;

constexpr u32 kParticles = 200, kPoints = 32, kInserted = 1;
constexpr u32 kDrawn = (kPoints - 1) * (kInserted + 1) + 1;

rEffectList* loadList() {
  kxtest::EflEntry e;
  e.type = 26;
  e.emission = 0;
  e.life = 0;
  e.updateMode = 1;  // flying, so that the trails grow
  // Endless bursts into a full pool: every trail keeps recording.
  e.emitter = kxtest::EflEmitterBlock()
                  .capacity(kParticles)
                  .baseScale(1, 0)
                  .countRange(kParticles, 0)
                  .burstLength(1, 0)
                  .bursts(0, 0);
  kxtest::EflMotionBlock motion;
  motion.direction(0, 0).f32at(cMotionBlock::SPEED, 4.0f);
  e.motion = motion;
  kxtest::EflDrawBlock d = kxbench::sheetDrawBlock("trail");
  d.u32at(nDrawParam::COLOR_A, 0xff0000ffu).u32at(nDrawParam::COLOR_B, 0xff0000ffu).f32at(nDrawParam::SIZE, 1.0f);
  d.u16at(T::CAPACITY, kPoints).u16at(T::TRAIL, kInserted).u16at(T::INTERVAL, 1);
  d.f32at(T::LENGTH_SCALE, 0.5f).f32at(T::WIDTH, 2.0f);
  return kxbench::loadOneEntryList(e, d, "trail");
}

void BM_TrailDraw(benchmark::State& state) {
  kxbench::EffectPlay play(state, loadList());
  cParticleGenerator* g = play.started(2 * kPoints);
  if (!g) return;
  if (g->getLiveNum() != kParticles) {
    state.SkipWithError("not every trail was born");
    return;
  }
  alignas(16) static u8 work[0x4000];  // above the 4,544 bytes the trail asks for
  kxbench::drawIntoRecorder(state, g, work, "trails");
}
BENCHMARK(BM_TrailDraw)->Unit(benchmark::kMicrosecond);

// The reference: the same two-state blend of relative points, the cubic
// through every four neighbours, the alpha and u of each vertex and two
// 32-byte vertices a point, one packet a trail on the same recorder.
void BM_PlainTrailArray(benchmark::State& state) {
  std::vector<KxVector3> lists(u64(kParticles) * kPoints * 2);
  std::vector<KxVector3> pos(u64(kParticles) * 2);
  for (u32 i = 0; i < kParticles; ++i) {
    pos[2 * i] = KxVector3(128.0f, 0, 0);
    pos[2 * i + 1] = KxVector3(132.0f, 0, 0);
    for (u32 k = 0; k < kPoints; ++k) {
      lists[(u64(i) * 2) * kPoints + k] = KxVector3(4.0f * f32(k) - 128.0f, 0, 0);
      lists[(u64(i) * 2 + 1) * kPoints + k] = KxVector3(4.0f * f32(k) - 132.0f, 0, 0);
    }
  }
  std::vector<KxVector3> control(kPoints), points(kDrawn);
  std::vector<u8> alpha(kDrawn);
  alignas(16) static u8 out[kDrawn * 64];
  const f32 t = 0.5f, width = 2.0f, d = 0.5f / width;
  kxbench::referenceIntoRecorder(state, "trails", [&](cPrim* prim) {
    u64 packets = 0;
    for (u32 i = 0; i < kParticles; ++i) {
      const KxVector3* a = &lists[u64(i) * 2 * kPoints];
      const KxVector3* b = a + kPoints;
      const KxVector3 pa = pos[2 * i], pb = pos[2 * i + 1];
      for (u32 k = 0; k < kPoints; ++k) control[k] = (pa + a[k]) * (1 - t) + (pb + b[k]) * t;
      const u32 m = kxbench::smoothedPoints(control.data(), kPoints, kInserted, points.data());
      for (u32 k = 0; k < m; ++k) alpha[k] = 255;
      alpha[0] = alpha[m - 1] = 0;
      alpha[1] = alpha[m - 2] = 127;
      f32 u = 0.0f;
      for (u32 k = 0; k < m; ++k) {
        if (k) {
          const KxVector3 s = points[k] - points[k - 1];
          u += d * std::sqrt(s.dot(s));
        }
        const KxVector3 dir = points[k == m - 1 ? k : k + 1] - points[k ? k - 1 : 0];
        const f32 len = std::sqrt(dir.dot(dir));
        const KxVector3 n = len > 0.0f ? dir * (1.0f / len) : dir;
        const u32 colour = 0xff | u32(alpha[k]) << 24;
        const u16 along = u16(s32(u * 256.0f) + 0x8001);
        const u16 across[2] = {u16(256 + 0x8001), u16(0x8001)};
        for (u32 v = 0; v < 2; ++v) {
          u8* x = out + 64 * k + 32 * v;
          std::memset(x, 0, 32);
          std::memcpy(x, &points[k].x, 12);
          std::memcpy(x + 12, &colour, 4);
          const u32 st = u32(along) | u32(across[v]) << 16;
          std::memcpy(x + 16, &st, 4);
          const s16 side = s16(width * (v ? 16.0f : -16.0f));
          std::memcpy(x + 24, &side, 2);
          x[28] = u8(s8(n.x * 127.5f)), x[29] = u8(s8(n.y * 127.5f)), x[30] = u8(s8(n.z * 127.5f));
        }
      }
      packets += prim->addPacket(out, m * 64, 0, 2, 100, 2 * m, 2 * m + 2) == 0;
    }
    return packets;
  });
}
BENCHMARK(BM_PlainTrailArray)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
