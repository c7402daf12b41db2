// The adjust-position record's segment step over the 10,000 triangles of a
// random mesh (each handed over as the walk hands it: a hit record naming the
// triangle), beside the reference: a plain one-sided segment-triangle
// intersection loop over the same vertices that keeps the nearest rate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/core/KxStream.h"
#include "tools/builders/SbcBuilder.h"

namespace {

using Info = sCollision::ScrCollisionInfoAdjustPosition;

struct World {
  sCollision* system = nullptr;
  rCollision* mesh = nullptr;
  std::vector<sCollision::SbcInfo> hits;
  std::vector<KxVector3> vertices;  // three per triangle, then its normal
  std::vector<sCollision::Param> probes;
};

// Builds the scene on the first call and returns the same one afterwards, with a non-null system
// marking it as built. Both benchmarks read it, so they see the same triangles in the same order
// and the same probes.
World& world() {
  static World w;
  if (w.system) return w;
  kxbench::startEngine();
  w.system = new sCollision();
  std::vector<u8> bytes = kxtest::SbcBuilder::randomScene(226, 10000, 1, 100).build();
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  w.mesh = new rCollision;
  if (!w.mesh->load(&in)) std::abort();
  const s32 handle = w.system->registSbc(w.mesh, 0xFFFFFFFF, 1, true);
  if (handle < 0) std::abort();
  const u32 triangles = w.mesh->getTriangleNum();
  for (u32 i = 0; i < triangles; ++i) {
    sCollision::SbcInfo from;
    from.mSbcIndex = handle;
    from.mFaceIndex = i;
    sCollision::SbcInfo hit;
    if (!hit.setFromHandle(from)) std::abort();
    KxVector3 v[3];
    if (!w.system->getCandidateVertices(hit, v)) std::abort();
    w.hits.push_back(hit);
    // Each triangle adds four vectors, so triangle 10 starts at index 40 and its normal is at 43.
    // The plain loop depends on this stride.
    w.vertices.insert(w.vertices.end(), {v[0], v[1], v[2], w.system->getCandidateNormal(hit)});
  }
  std::mt19937 rng(226);
  std::uniform_real_distribution<f32> coord(-100, 100);
  for (u32 i = 0; i < 64; ++i) {
    sCollision::Param p;
    p.mShapeKind = sCollision::Param::PROBE_SEGMENT;
    // Each probe runs straight down from y 120 to y -120, at a random x and z within 100 of the
    // origin. The fixed seed repeats the same 64 probes on every run.
    const KxVector3 at{coord(rng), 120, coord(rng)};
    p.mSegment = {at, at - KxVector3{0, 240, 0}};
    w.probes.push_back(p);
  }
  return w;
}

void BM_RecordSegmentHit(benchmark::State& state) {
  World& w = world();
  u32 i = 0, found = 0;
  for (auto _ : state) {
    // A fresh record for each probe, so the nearest rate of the last one can't shut out hits of
    // the next.
    Info info;
    info.mpParam = &w.probes[i++ % w.probes.size()];
    info.setProbeSegmentDirect(nullptr);
    for (const sCollision::SbcInfo& hit : w.hits) info.recordSegmentHit(hit);
    found += info.mProbeRate < 1.0f;
    benchmark::DoNotOptimize(info.mProbeRate);
  }
  // i has counted the iterations, so this is the share of probes that hit. The fallback to 1
  // avoids dividing by zero.
  state.counters["hit rate"] = benchmark::Counter(f64(found) / f64(i ? i : 1));
  state.counters["triangles"] = f64(w.hits.size());
}

// The same one-sided rule with its plane crossing and edge tests, nothing else.
void BM_PlainSegmentTriangleLoop(benchmark::State& state) {
  World& w = world();
  u32 i = 0, found = 0;
  for (auto _ : state) {
    const KxLineSegment& s = w.probes[i++ % w.probes.size()].mSegment;
    const KxVector3 d = s.p1 - s.p0;
    // The largest float lets the first accepted crossing win, and a miss leaves it far above the
    // 1.0 tested below.
    f32 best = 3.4028235e38f;
    for (size_t t = 0; t < w.vertices.size(); t += 4) {
      const KxVector3* v = &w.vertices[t];
      const KxVector3& n = v[3];
      const f32 k = n.dot(d);
      // k is negative only when the segment runs against the normal. The small margin also drops
      // nearly parallel triangles and keeps the division below away from zero.
      if (k > -0.0001f) continue;
      // With normal (0, 1, 0), a start at y 120 and a triangle at y 30, k is -240 and the dot
      // product -90, so r is 0.375 and the crossing lies at y 30.
      const f32 r = n.dot(v[0] - s.p0) / k;
      if (r < 0 || r > 1 || r >= best) continue;
      const KxVector3 p = s.p0 + d * r;
      // The crossing is inside when it lies on the inner side of all three edges, taken in winding
      // order. A point exactly on an edge gives 0 and counts as inside.
      if ((v[1] - v[0]).cross(p - v[0]).dot(n) < 0 || (v[2] - v[1]).cross(p - v[1]).dot(n) < 0 ||
          (v[0] - v[2]).cross(p - v[2]).dot(n) < 0)
        continue;
      best = r;
    }
    found += best < 1.0f;
    benchmark::DoNotOptimize(best);
  }
  state.counters["hit rate"] = benchmark::Counter(f64(found) / f64(i ? i : 1));
}

}  // namespace

BENCHMARK(BM_RecordSegmentHit);
BENCHMARK(BM_PlainSegmentTriangleLoop);

BENCHMARK_MAIN();
