// The hot distance and crossing functions of the collision queries over
// 4,096 random pairs (segment-segment, segment-box, triangle-segment and the
// segment slab test), each against the double-precision reference that the
// randomised tests check them with: pairs solved directly, boxes and
// triangles by minimising the clamped distance along the segment.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/geometry/KxGeomDistance.h"
#include "tests/engine/geometry/GeomDistanceReference.h"

namespace {

// Pairs evaluated in one benchmark iteration, and also the length of every vector in Pairs.
constexpr u32 kPairs = 4096;

// The vectors are parallel: index i selects one input from each. Segment a[i] takes part in every
// test, against b[i], box[i] or tri[i], so a fast function and its reference always see the same
// operands.
struct Pairs {
  std::vector<KxLineSegment> a, b;
  std::vector<KxAABB> box;
  std::vector<KxTriangle> tri;
};

// Built on the first call and shared afterwards. run takes the reference before its timed loop, so
// generating the inputs is not measured.
const Pairs& pairs() {
  static const Pairs p = [] {
    std::mt19937 rng(4096);
    auto uni = [&](f32 lo, f32 hi) { return std::uniform_real_distribution<f32>(lo, hi)(rng); };
    // The three uni calls are constructor arguments, whose evaluation order C++ leaves open.
    // Another compiler may therefore assign the drawn numbers to different axes despite the fixed
    // seed.
    auto point = [&](f32 r) { return KxVector3(uni(-r, r), uni(-r, r), uni(-r, r)); };
    Pairs out;
    for (u32 i = 0; i < kPairs; ++i) {
      out.a.push_back({point(4), point(4)});
      out.b.push_back({point(4), point(4)});
      // The sizes added to this corner are at least about 0.2, so minpos stays below maxpos on
      // each axis. A corner at x = 2 with size 1.5 spans 2 to 3.5.
      const KxVector3 lo = point(3);
      out.box.push_back({lo, lo + KxVector3(uni(0.2f, 3), uni(0.2f, 3), uni(0.2f, 3))});
      out.tri.push_back({point(3), point(3), point(3)});
    }
    return out;
  }();
  return p;
}

// Each iteration calls f on all pairs, and DoNotOptimize consumes every result so that the inlined
// calls cannot be dropped.
template <class F>
void run(benchmark::State& state, F f) {
  const Pairs& p = pairs();
  for (auto _ : state) {
    for (u32 i = 0; i < kPairs; ++i) benchmark::DoNotOptimize(f(p, i));
  }
  // Widened to 64 bits before multiplying: 2^20 iterations times 4,096 pairs is already 2^32.
  state.SetItemsProcessed(s64(state.iterations()) * kPairs);
}

void BM_SegmentSegment(benchmark::State& state) {
  run(state, [](const Pairs& p, u32 i) {
    f32 s, t;
    return getDistSqSegmentSegment(p.a[i], p.b[i], &s, &t, 0.001f);
  });
}
// Converting both segments to the reference's own form happens inside the timed call, so that cost
// is part of the figure.
void BM_SegmentSegmentReference(benchmark::State& state) {
  run(state, [](const Pairs& p, u32 i) { return kxgeomref::pathPath(kxgeomref::segment(p.a[i]), kxgeomref::segment(p.b[i])); });
}
void BM_SegmentAABB(benchmark::State& state) {
  run(state, [](const Pairs& p, u32 i) {
    f32 s;
    return getDistSqSegmentAABB(p.box[i], p.a[i], &s);
  });
}
void BM_SegmentAABBReference(benchmark::State& state) {
  run(state, [](const Pairs& p, u32 i) { return kxgeomref::pathBox(kxgeomref::segment(p.a[i]), p.box[i]); });
}
void BM_TriangleSegment(benchmark::State& state) {
  run(state, [](const Pairs& p, u32 i) {
    f32 s;
    return getDistSqTriangleSegment(p.tri[i], p.a[i], &s);
  });
}
void BM_TriangleSegmentReference(benchmark::State& state) {
  run(state, [](const Pairs& p, u32 i) { return kxgeomref::pathTriangle(kxgeomref::segment(p.a[i]), p.tri[i]); });
}
void BM_HitSegmentAABB(benchmark::State& state) {
  run(state, [](const Pairs& p, u32 i) {
    f32 t;
    return isHitSegmentAABB(p.box[i], p.a[i], &t);
  });
}
// The reference answers a crossing by the minimised distance reaching 0.
void BM_HitSegmentAABBReference(benchmark::State& state) {
  run(state, [](const Pairs& p, u32 i) { return kxgeomref::pathBox(kxgeomref::segment(p.a[i]), p.box[i]) == 0; });
}

}  // namespace

BENCHMARK(BM_SegmentSegment);
BENCHMARK(BM_SegmentSegmentReference);
BENCHMARK(BM_SegmentAABB);
BENCHMARK(BM_SegmentAABBReference);
BENCHMARK(BM_TriangleSegment);
BENCHMARK(BM_TriangleSegmentReference);
BENCHMARK(BM_HitSegmentAABB);
BENCHMARK(BM_HitSegmentAABBReference);

BENCHMARK_MAIN();
