// The box overlap tests that the tree walks run per node, over 4,096 random
// pairs, each beside its reference on the same pairs: the triangle-box
// separating axes beside clipping the triangle by the box's six slabs, the
// capsule-box test beside the box's capsule contact test, and the oriented
// box against a box beside the oriented box pair's contact mode.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/geometry/KxGeomAABBContact.h"
#include "engine/geometry/KxGeomOBBPairContact.h"
#include "engine/geometry/KxGeomOverlap.h"

namespace {

constexpr u32 kCount = 4096;

// Parallel vectors: each benchmark tests the triangle, capsule or oriented box at index i against
// box[i].
struct Inputs {
  std::vector<KxTriangle> tri;
  std::vector<KxCapsule> capsule;
  std::vector<KxAABB> box;
  std::vector<KxOBB> obb;
};

const Inputs& inputs() {
  static const Inputs in = [] {
    std::mt19937 rng(223);
    auto uni = [&](f32 lo, f32 hi) { return std::uniform_real_distribution<f32>(lo, hi)(rng); };
    auto point = [&](f32 r) { return KxVector3(uni(-r, r), uni(-r, r), uni(-r, r)); };
    Inputs out;
    for (u32 i = 0; i < kCount; ++i) {
      // The corners are scattered up to 2 per axis around a shared centre, which keeps triangles
      // comparable in size to the boxes and leaves the set a mixture of hits and misses.
      const KxVector3 c = point(3);
      out.tri.push_back({c + point(2), c + point(2), c + point(2)});
      const KxVector3 p0 = point(3);
      out.capsule.push_back({p0, p0 + point(2), uni(0.1f, 1.5f)});
      const KxVector3 lo = point(2);
      out.box.push_back({lo, lo + KxVector3(uni(0.1f, 3), uni(0.1f, 3), uni(0.1f, 3))});
      KxOBB o;
      o.coord.setRotationXYZ(uni(-3, 3), uni(-3, 3), uni(-3, 3), point(2));
      o.extent = {uni(0.1f, 1.5f), uni(0.1f, 1.5f), uni(0.1f, 1.5f)};
      out.obb.push_back(o);
    }
    return out;
  }();
  return in;
}

// Works for any f whose result converts to bool. The hits counter is the total divided by the
// iterations, that is, overlaps per pass: 300,000 hits over 100 iterations show as 3,000.
// Comparing it between a test and its reference shows whether they agree on the same pairs.
template <class F>
void run(benchmark::State& state, F f) {
  const Inputs& in = inputs();
  u32 hits = 0;
  for (auto _ : state) {
    for (u32 i = 0; i < kCount; ++i) hits += f(in, i) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  state.counters["hits"] = f64(hits) / f64(state.iterations());
}

// The reference: Sutherland-Hodgman against the six slabs, on the stack.
bool clipTriangleByBox(const KxTriangle& t, const KxAABB& b) {
  // Clipping a convex polygon by one plane adds at most one corner, so three corners and six
  // planes need at most 3 + 6 = 9 places.
  KxVector3 poly[9] = {t.p0, t.p1, t.p2}, out[9];
  u32 count = 3;
  for (u32 k = 0; k < 3; ++k)
    for (u32 side = 0; side < 2; ++side) {
      // Signed distance to the current plane, zero or positive on the box's side. For a box from 1
      // to 3 in x, a point at x = 0 gives -1 for the low side and 3 for the high side.
      auto keep = [&](const KxVector3& p) {
        const f32 x = k == 0 ? p.x : k == 1 ? p.y : p.z;
        const f32 lo = k == 0 ? b.minpos.x : k == 1 ? b.minpos.y : b.minpos.z;
        const f32 hi = k == 0 ? b.maxpos.x : k == 1 ? b.maxpos.y : b.maxpos.z;
        return side == 0 ? x - lo : hi - x;
      };
      u32 n = 0;
      for (u32 i = 0; i < count; ++i) {
        const KxVector3& a = poly[i];
        const KxVector3& c = poly[(i + 1) % count];
        const f32 fa = keep(a), fc = keep(c);
        // Zero counts as inside, so a triangle that only touches a face of the box still counts as
        // a hit.
        if (fa >= 0) out[n++] = a;
        // The edge changes side here, so fa and fc cannot be equal and the division is defined.
        // With fa = 1 and fc = -3 the new corner lies 1 / 4 of the way from a to c.
        if ((fa >= 0) != (fc >= 0)) out[n++] = a + (c - a) * (fa / (fa - fc));
      }
      // Nothing is left inside this plane, so the remaining planes cannot bring an overlap back.
      if (n == 0) return false;
      // The clipped polygon becomes the input of the next plane.
      for (u32 i = 0; i < n; ++i) poly[i] = out[i];
      count = n;
    }
  return true;
}

void BM_IsHitTriangleAABB(benchmark::State& state) {
  run(state, [](const Inputs& in, u32 i) { return isHitTriangleAABB(in.tri[i], in.box[i]); });
}
void BM_ClipTriangleByBoxSlabs(benchmark::State& state) {
  run(state, [](const Inputs& in, u32 i) { return clipTriangleByBox(in.tri[i], in.box[i]); });
}
void BM_IsHitCapsuleAABB(benchmark::State& state) {
  run(state, [](const Inputs& in, u32 i) { return isHitCapsuleAABB(in.capsule[i], in.box[i]); });
}
// The contact record is created anew for each pair and then dropped. Only the returned result is
// counted, but the work on the record is timed with it.
void BM_IsHitAABBCapsuleContact(benchmark::State& state) {
  run(state, [](const Inputs& in, u32 i) {
    KxGeomContact rec;
    return isHitAABBCapsuleContact(in.box[i], in.capsule[i], &rec, nullptr);
  });
}
void BM_IsHitOBBAABB(benchmark::State& state) {
  run(state, [](const Inputs& in, u32 i) { return isHitOBBAABB(in.obb[i], in.box[i]); });
}
void BM_IsHitAABBOBBContact(benchmark::State& state) {
  run(state, [](const Inputs& in, u32 i) {
    KxGeomContact a, b;
    return isHitAABBOBBContact(in.box[i], in.obb[i], &a, &b);
  });
}

}  // namespace

BENCHMARK(BM_IsHitTriangleAABB);
BENCHMARK(BM_ClipTriangleByBoxSlabs);
BENCHMARK(BM_IsHitCapsuleAABB);
BENCHMARK(BM_IsHitAABBCapsuleContact);
BENCHMARK(BM_IsHitOBBAABB);
BENCHMARK(BM_IsHitAABBOBBContact);

BENCHMARK_MAIN();
