// Segment casts through the collision system: the 400,000-unit touch pick and
// 2,000-unit segments in the bundle's room (built from its source) and in a 50,000-triangle random
// scene, beside the brute-force cast that hands every polygon to the same
// tests (a candidate list of them all).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/CollisionBenchSupport.h"
#include "bench/KxBenchEngine.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/core/KxStream.h"
#include "tools/builders/SbcBuilder.h"

namespace {

// Casts the same 256 prepared segments in two ways: through the system's own search, and through
// the overload that takes a candidate list, fed with every polygon of the mesh in runs of at most
// this many records. world() builds a scene on its first use and keeps one scene registered at a
// time; changing scene releases the old one and rebuilds the records, because they hold the new
// handle. Both benchmarks step through the segments in the same order and report a hit rate, so
// their results can be compared.
constexpr u32 kRunRecords = 1200;

struct World {
  sCollision* system = nullptr;
  rCollision* mesh = nullptr;
  s32 handle = -1;
  // Every polygon as a list record, cast in pool-sized runs.
  std::vector<sCollision::HitRecord> records;
  sCollision::HitList run;
  std::vector<KxLineSegment> picks, segments;
};

// Arg 0 the room, 1 the random scene; one system, re-registered per world.
World& world(u32 which) {
  static World worlds[2];
  static s32 current = -1;
  World& w = worlds[which];
  if (!w.mesh) {
    kxbench::startEngine();
    // A static local, so both worlds share the one system although each enters this branch once.
    static sCollision* system = new sCollision();
    w.system = system;
    w.mesh = kxbench::makeCollisionScene(which);
    // A fixed seed for each world makes every run cast the same segments.
    std::mt19937 rng(209 + which);
    const f32 extent = 300.0f;
    std::uniform_real_distribution<f32> coord(-extent, extent), unit(-1, 1);
    for (u32 i = 0; i < 256; ++i) {
      const KxVector3 eye{coord(rng) * 0.5f, 150, which == 0 ? 250.0f : -extent - 100};
      KxVector3 d{unit(rng) * 0.5f, unit(rng) * 0.3f, which == 0 ? -1.0f : 1.0f};
      // The z part is 1 or -1 before scaling, so the length is at least 1 and the division cannot
      // fail.
      d = d * (1.0f / d.length());
      w.picks.push_back({eye, eye + d * 400000.0f});
      const KxVector3 p{coord(rng), coord(rng) * 0.4f + 100, coord(rng)};
      KxVector3 e{unit(rng), unit(rng), unit(rng)};
      // The small addend keeps the division finite if all three random parts are zero.
      e = e * (1.0f / (e.length() + 1e-6f));
      w.segments.push_back({p, p + e * 2000.0f});
    }
  }
  // The system's own cast names no handle, so a scene left registered could be hit as well. The
  // old list and handle are given back before the new mesh is registered.
  if (current != s32(which)) {
    if (current >= 0) {
      World& old = worlds[current];
      sCollision::releaseHitList(&old.run);
      old.system->releaseSbc(u32(old.handle));
      old.system->update();
    }
    w.handle = w.system->registSbc(w.mesh, 0xFFFFFFFF, 1, true);
    if (w.handle < 0) std::abort();
    w.records.clear();
    for (u32 part = 0; part < w.mesh->getPartNum(); ++part) {
      const SbcPart& p = w.mesh->getParts()[part];
      for (u32 k = 0; k < p.polygonNum; ++k) {
        sCollision::HitRecord r{};
        r.mSbcIndex = w.handle;
        r.mPartIndex = part;
        r.mPolygonIndex = k;
        // The polygon array spans the whole mesh while the record keeps the index within its part:
        // with polygonFirst 100 and k 2, polygon 102 is read and 2 is stored.
        r.mTriangleIndex = w.mesh->getPolygons()[p.polygonFirst + k].triangle[0];
        r.mHeightFieldIndex = -1;
        w.records.push_back(r);
      }
    }
    // The size is in bytes, room for one full run; the brute-force loop relies on this and never
    // copies more than kRunRecords.
    if (!w.system->growHitList(&w.run, kRunRecords * sCollision::kHitRecordSize)) std::abort();
    current = s32(which);
  }
  return w;
}

// Args: world (0 room, 1 random scene), 0 the pick or 1 the 2,000-unit segments.
void BM_SegmentCast(benchmark::State& state) {
  World& w = world(u32(state.range(0)));
  const std::vector<KxLineSegment>& casts = state.range(1) ? w.segments : w.picks;
  u32 i = 0, hits = 0;
  for (auto _ : state) {
    sCollision::TriangleInfo hit;
    hits += w.system->traceLineSegment(casts[i++ % casts.size()], true, &hit) != 0;
    benchmark::DoNotOptimize(hit.mHitRate);
  }
  state.counters["hit rate"] = benchmark::Counter(f64(hits) / f64(i ? i : 1));
}

void BM_SegmentCastBruteForce(benchmark::State& state) {
  World& w = world(u32(state.range(0)));
  const std::vector<KxLineSegment>& casts = state.range(1) ? w.segments : w.picks;
  u32 i = 0, hits = 0;
  for (auto _ : state) {
    sCollision::TriangleInfo hit;
    const KxLineSegment& segment = casts[i++ % casts.size()];
    // The largest finite float stands for no hit; a hit in any run lowers it, and the test after
    // the loop counts the cast.
    f32 best = 3.4028235e38f;
    // The last run may be short: 2,500 records would go as 1,200, 1,200 and 100.
    for (size_t first = 0; first < w.records.size(); first += kRunRecords) {
      const u32 n = u32(std::min<size_t>(kRunRecords, w.records.size() - first));
      // The list is filled again for every run and every cast, so this copying is part of the
      // brute-force time.
      std::memcpy(w.run.mpRecord, &w.records[first], n * sizeof(sCollision::HitRecord));
      w.run.mNum = n;
      // Each call answers for its own run only, so the smallest rate over the runs is the whole
      // scene's nearest hit. The rate is read only when the call reports a hit.
      if (w.system->traceLineSegment(segment, &w.run, true, &hit, sCollision::Param::getDefault()))
        best = std::min(best, hit.mHitRate);
    }
    hits += best < 3.4028235e38f;
    benchmark::DoNotOptimize(best);
  }
  state.counters["hit rate"] = benchmark::Counter(f64(hits) / f64(i ? i : 1));
}

BENCHMARK(BM_SegmentCast)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});
BENCHMARK(BM_SegmentCastBruteForce)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});

}  // namespace

BENCHMARK_MAIN();
