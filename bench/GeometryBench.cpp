// The contact tests the capsule, triangle and rectangle tests build on, over
// 4,096 random inputs, each beside what it costs over: the segment pair and
// the capsule pair against the double-precision reference of the randomised
// tests, the sphere and plane contacts with their records against the plain
// boolean forms, and the box pair against a bare interval check, on the same
// inputs. The oriented box pair's contact mode runs beside its boolean mode,
// and the sphere-box contact beside the plain overlap test. The ray-box hit
// runs beside a plain slab test, the ray-triangle hit beside the two-sided
// Moller-Trumbore test, on the same rays. The segment-triangle hit (the touch
// pick's per-candidate test) runs beside Moller-Trumbore on the same
// segments, the segment-box hit beside the ray-box hit along them. The
// triangle's sphere, capsule and box contacts run beside the plain boolean
// sphere-triangle and segment-triangle tests on the same triangles. The
// cylinder pair without records (GJK alone) and with them (GJK and the
// expanding polytope) runs beside the closed-form capsule pair on the same
// axes and radii.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "engine/geometry/KxCollisionEpa.h"
#include "engine/geometry/KxCollisionMpr.h"
#include "engine/geometry/KxGeomBoxTriangleSweep.h"
#include "engine/geometry/KxGeomCapsuleCast.h"
#include "engine/geometry/KxGeomCapsuleSweep.h"
#include "engine/geometry/KxGeomRectContact.h"
#include "engine/geometry/KxGeomMeshSweep.h"
#include "engine/geometry/KxGeomSphereSweep.h"
#include "engine/geometry/KxGeomAABBContact.h"
#include "engine/geometry/KxGeomAABBPairContact.h"
#include "engine/geometry/KxGeomOBBPairContact.h"
#include "engine/geometry/KxGeomCapsuleContact.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomLineHit.h"
#include "engine/geometry/KxGeomOverlap.h"
#include "engine/geometry/KxGeomPlaneContact.h"
#include "engine/geometry/KxGeomSegmentHit.h"
#include "engine/geometry/KxGeomSphereContact.h"
#include "engine/geometry/KxGeomTriangleContact.h"
#include "tests/engine/geometry/GeomDistanceReference.h"

namespace {

// Every input table holds exactly this many entries, and the runners index them from 0 to kCount -
// 1. It also scales the item counts and wraps the direction lookup in queryDir, so a table filled
// with fewer entries would be read past its end.
constexpr u32 kCount = 4096;

// Parallel tables: index i picks one entry from each, and a benchmark combines the entries it
// needs. The spheres also lend their radii to the capsule benchmarks, which grow the segments a
// and b by them.
struct Inputs {
  std::vector<KxLineSegment> a, b;
  std::vector<KxSphere> sphere;
  std::vector<KxPlane> plane;
  std::vector<KxAABB> boxA, boxB;
  std::vector<KxOBB> obbA, obbB;
};

// A turned box from a random unit quaternion.
KxOBB turnedBox(const KxVector3& q, f32 w, const KxVector3& c, const KxVector3& e) {
  // Dividing by the length turns any non-zero q and w into a unit quaternion, which the matrix
  // below needs for its rows to be orthonormal. All of the box's size is then in e and none of it
  // in the matrix.
  const f32 n = std::sqrt(q.dot(q) + w * w);
  const f32 x = q.x / n, y = q.y / n, z = q.z / n, s = w / n;
  // The rows are the box's turned axes and the fourth row is its centre, so points multiply from
  // the left. For q = (0, 0, 1) and w = 1, z and s are both 0.7071 and the first row becomes (0,
  // 1, 0): the box's x axis points along world y.
  return {KxMatrix(1 - 2 * (y * y + z * z), 2 * (x * y + s * z), 2 * (x * z - s * y), 0, 2 * (x * y - s * z),
                   1 - 2 * (x * x + z * z), 2 * (y * z + s * x), 0, 2 * (x * z + s * y), 2 * (y * z - s * x),
                   1 - 2 * (x * x + y * y), 0, c.x, c.y, c.z, 1),
          e};
}

// The tables are built on the first call and shared from then on, so both benchmarks of a pair
// read identical inputs whichever of them runs first or is filtered out.
const Inputs& inputs() {
  static const Inputs in = [] {
    // The fixed seed makes the inputs repeat from run to run. All draws come from this one
    // generator in sequence, so adding, removing or reordering a draw below changes every value
    // after it and makes timings hard to compare with earlier ones.
    std::mt19937 rng(190);
    auto uni = [&](f32 lo, f32 hi) { return std::uniform_real_distribution<f32>(lo, hi)(rng); };
    auto point = [&](f32 r) { return KxVector3(uni(-r, r), uni(-r, r), uni(-r, r)); };
    Inputs out;
    for (u32 i = 0; i < kCount; ++i) {
      out.a.push_back({point(4), point(4)});
      out.b.push_back({point(4), point(4)});
      const KxVector3 c = point(3);
      out.sphere.push_back({c.x, c.y, c.z, uni(0.2f, 2)});
      KxVector3 n = point(1);
      // A vector shorter than 0.1 is replaced by the y axis rather than normalised, which keeps
      // the division away from lengths near zero. For example (0.05, 0.05, 0.05) has a squared
      // length of 0.0075 and gives UNIT_Y.
      n = n.dot(n) > 0.01f ? n.normalized() : KxVector3::UNIT_Y;
      out.plane.push_back({n.x, n.y, n.z, uni(-2, 2)});
      for (auto* boxes : {&out.boxA, &out.boxB}) {
        // The upper corner is the lower one plus at least 0.1 on each axis, so minpos stays below
        // maxpos and no box is flat or inverted.
        const KxVector3 lo = point(2);
        boxes->push_back({lo, lo + KxVector3(uni(0.1f, 3), uni(0.1f, 3), uni(0.1f, 3))});
      }
      for (auto* boxes : {&out.obbA, &out.obbB}) {
        // This c is the box's own centre and hides the sphere centre of the same name in the
        // enclosing loop.
        const KxVector3 q = point(1), c = point(2), e(uni(0.1f, 1.5f), uni(0.1f, 1.5f), uni(0.1f, 1.5f));
        boxes->push_back(turnedBox(q, uni(-1, 1) + 0.01f, c, e));
      }
    }
    return out;
  }();
  return in;
}

// The test comes in as a template parameter rather than a function pointer, so the compiler can
// inline the lambda and the loop adds little to what is measured.
template <class F>
void run(benchmark::State& state, F f) {
  // Fetching the tables before the timed loop keeps their generation on the first call out of the
  // measurement.
  const Inputs& in = inputs();
  for (auto _ : state) {
    // One benchmark iteration is a pass over all the inputs, so hits, misses and early exits are
    // averaged in a fixed mix. Handing each result to DoNotOptimize stops the compiler from
    // dropping the call as unused.
    for (u32 i = 0; i < kCount; ++i) benchmark::DoNotOptimize(f(in, i));
  }
  // Counting each input as an item makes the reported rate one of single tests rather than of
  // whole passes.
  state.SetItemsProcessed(s64(state.iterations()) * kCount);
}

void BM_SegmentSegment(benchmark::State& state) {
  run(state, [](const Inputs& in, u32 i) {
    f32 s, t;
    return getClosestPointsSegmentSegment(in.a[i], in.b[i], &s, &t, 0.001f);
  });
}
// The result is a squared distance, as BM_CapsuleCapsuleReference shows by taking its root; here
// no root is taken.
void BM_SegmentSegmentReference(benchmark::State& state) {
  run(state, [](const Inputs& in, u32 i) {
    return kxgeomref::pathPath(kxgeomref::segment(in.a[i]), kxgeomref::segment(in.b[i]));
  });
}
void BM_SphereSegmentContact(benchmark::State& state) {
  run(state, [](const Inputs& in, u32 i) {
    KxContactInfo rec;
    f32 t;
    const bool hit = isHitSphereSegmentContact(in.sphere[i], in.a[i], &rec, &t);
    // The record must be kept alive as well as the answer. With only the boolean in use, an
    // inlined test could lose the very writes this benchmark is there to time.
    benchmark::DoNotOptimize(rec);
    return hit;
  });
}
// The sphere meets the segment when its centre lies in the capsule of its
// radius around the segment.
void BM_SphereSegmentPlain(benchmark::State& state) {
  run(state, [](const Inputs& in, u32 i) {
    const KxSphere& s = in.sphere[i];
    return isHitCapsulePoint({in.a[i].p0, in.a[i].p1, s.r}, {s.x, s.y, s.z});
  });
}
void BM_PlaneSegmentContact(benchmark::State& state) {
  run(state, [](const Inputs& in, u32 i) {
    KxContactInfo rec;
    f32 h0, h1, along;
    const bool hit = isHitPlaneSegmentContact(in.plane[i], in.a[i], &h0, &h1, &rec, &along, true);
    benchmark::DoNotOptimize(rec);
    return hit;
  });
}
void BM_PlaneSegmentPlain(benchmark::State& state) {
  run(state, [](const Inputs& in, u32 i) {
    f32 t;
    return isHitSegmentPlane(in.a[i], in.plane[i], &t, 0);
  });
}
// The capsules are the segments grown by the spheres' radii.
void BM_CapsuleCapsuleContact(benchmark::State& state) {
  run(state, [](const Inputs& in, u32 i) {
    KxContactInfo ra, rb;
    // The second radius is read from the other end of the sphere table: pair 0 uses spheres 0 and
    // 4095. Since kCount is even, i never equals kCount - 1 - i, so no capsule pair takes both
    // radii from the same sphere.
    const bool hit = isHitCapsuleCapsuleContact({in.a[i].p0, in.a[i].p1, in.sphere[i].r},
                                                {in.b[i].p0, in.b[i].p1, in.sphere[kCount - 1 - i].r}, &ra, &rb);
    benchmark::DoNotOptimize(ra);
    benchmark::DoNotOptimize(rb);
    return hit;
  });
}
void BM_CapsuleCapsuleReference(benchmark::State& state) {
  run(state, [](const Inputs& in, u32 i) {
    // Two capsules touch when the distance between their axes is no more than the sum of their
    // radii. With axes 1.5 apart and radii 0.7 and 0.9 the difference is -0.1, a hit. The root is
    // needed because the reference works in squares.
    const double d = std::sqrt(kxgeomref::pathPath(kxgeomref::segment(in.a[i]), kxgeomref::segment(in.b[i])));
    return d - in.sphere[i].r - in.sphere[kCount - 1 - i].r <= 0;
  });
}
void BM_AABBAABBContact(benchmark::State& state) {
  run(state, [](const Inputs& in, u32 i) {
    KxContactInfo ra, rb;
    const bool hit = isHitAABBAABBContact(in.boxA[i], in.boxB[i], &ra, &rb);
    benchmark::DoNotOptimize(ra);
    benchmark::DoNotOptimize(rb);
    return hit;
  });
}
void BM_AABBAABBPlain(benchmark::State& state) {
  run(state, [](const Inputs& in, u32 i) {
    const KxAABB &a = in.boxA[i], &b = in.boxB[i];
    // The boxes overlap only if their intervals meet on all three axes, and shared faces count as
    // meeting. The chain stops at the first axis that separates them, so distant pairs cost fewer
    // comparisons.
    return a.minpos.x <= b.maxpos.x && a.maxpos.x >= b.minpos.x && a.minpos.y <= b.maxpos.y &&
           a.maxpos.y >= b.minpos.y && a.minpos.z <= b.maxpos.z && a.maxpos.z >= b.minpos.z;
  });
}

void BM_OBBSeparatingAxesContact(benchmark::State& state) {
  run(state, [](const Inputs& in, u32 i) {
    KxContactInfo ra, rb;
    const bool hit = testOBBSeparatingAxes(in.obbA[i], in.obbB[i], ra, rb, KxOBBAxisMode::Contact);
    benchmark::DoNotOptimize(ra);
    benchmark::DoNotOptimize(rb);
    return hit;
  });
}
void BM_OBBSeparatingAxesBoolean(benchmark::State& state) {
  run(state, [](const Inputs& in, u32 i) {
    // The function takes its records by reference in both modes, so they have to exist here too.
    // They are not passed to DoNotOptimize, as only the answer matters in this mode.
    KxContactInfo ra, rb;
    return testOBBSeparatingAxes(in.obbA[i], in.obbB[i], ra, rb, KxOBBAxisMode::Boolean);
  });
}
void BM_SphereAABBContact(benchmark::State& state) {
  run(state, [](const Inputs& in, u32 i) {
    KxContactInfo rs, rb;
    const bool hit = isHitSphereAABBContact(in.sphere[i], in.boxA[i], &rs, &rb);
    benchmark::DoNotOptimize(rs);
    benchmark::DoNotOptimize(rb);
    return hit;
  });
}
void BM_SphereAABBPlain(benchmark::State& state) {
  run(state, [](const Inputs& in, u32 i) { return isHitSphereAABB(in.boxA[i], in.sphere[i]); });
}

}  // namespace

// Rays aimed near the shapes, so that about half of them hit.
struct RayInputs {
  // Index i ties one ray to one box and one triangle. The segment benchmarks rely on the same
  // pairing, because segmentInputs cuts its segments from these rays in order.
  std::vector<KxRay> ray;
  std::vector<KxAABB> box;
  std::vector<KxTriangle> tri;
};

const RayInputs& rayInputs() {
  static const RayInputs in = [] {
    std::mt19937 rng(193);
    auto uni = [&](f32 lo, f32 hi) { return std::uniform_real_distribution<f32>(lo, hi)(rng); };
    auto point = [&](f32 r) { return KxVector3(uni(-r, r), uni(-r, r), uni(-r, r)); };
    RayInputs out;
    for (u32 i = 0; i < kCount; ++i) {
      // Origins are spread over a cube reaching 10 from the centre while targets stay within 2,
      // where the boxes and triangles lie. The direction has unit length, so a hit's parameter is
      // also its distance from the origin.
      const KxVector3 from = point(10), target = point(2);
      out.ray.push_back({from, (target - from).normalized()});
      const KxVector3 lo = point(2);
      out.box.push_back({lo, lo + KxVector3(uni(0.1f, 3), uni(0.1f, 3), uni(0.1f, 3))});
      out.tri.push_back({point(3), point(3), point(3)});
    }
    return out;
  }();
  return in;
}

template <class F>
void runRays(benchmark::State& state, F f) {
  // The timing scheme is that of run, over the ray tables: the data are built before the loop
  // starts and each ray counts as one item.
  const RayInputs& in = rayInputs();
  for (auto _ : state) {
    for (u32 i = 0; i < kCount; ++i) benchmark::DoNotOptimize(f(in, i));
  }
  state.SetItemsProcessed(s64(state.iterations()) * kCount);
}

// The grid traversal's use: the parameter alone.
void BM_RayAABBHit(benchmark::State& state) {
  runRays(state, [](const RayInputs& in, u32 i) {
    f32 t;
    const bool hit = getHitRayAABB(in.ray[i], in.box[i], &t, nullptr, nullptr);
    benchmark::DoNotOptimize(t);
    return hit;
  });
}
// The plain slab test: entry and exit over the three axes by the inverse direction.
void BM_RayAABBSlab(benchmark::State& state) {
  runRays(state, [](const RayInputs& in, u32 i) {
    const KxRay& r = in.ray[i];
    const KxAABB& b = in.box[i];
    const f32 o[3] = {r.from.x, r.from.y, r.from.z}, d[3] = {r.dir.x, r.dir.y, r.dir.z};
    const f32 lo[3] = {b.minpos.x, b.minpos.y, b.minpos.z}, hi[3] = {b.maxpos.x, b.maxpos.y, b.maxpos.z};
    // Starting the entry at 0 limits the test to the forward half of the line. A box behind the
    // origin has a negative exit and fails the final comparison, while an origin inside the box
    // keeps an entry of 0.
    f32 t0 = 0, t1 = KX_FLT_MAX;
    for (int k = 0; k < 3; ++k) {
      const f32 inv = 1.0f / d[k];
      f32 a = (lo[k] - o[k]) * inv, c = (hi[k] - o[k]) * inv;
      // A negative direction meets the upper plane first, so the two parameters come out reversed.
      // From x = 5 with direction -0.5 and a slab from 1 to 3, the inverse is -2, a is 8 and c is
      // 4; the swap restores entry 4 and exit 8.
      if (a > c) std::swap(a, c);
      // The ray is inside the box only while it is inside all three slabs, so the latest entry and
      // the earliest exit are kept. It misses when the entry lies beyond the exit.
      t0 = a > t0 ? a : t0;
      t1 = c < t1 ? c : t1;
    }
    benchmark::DoNotOptimize(t0);
    return t0 <= t1;
  });
}
void BM_RayTriangleHit(benchmark::State& state) {
  runRays(state, [](const RayInputs& in, u32 i) {
    KxContactInfo rec;
    f32 t;
    const bool hit = getHitRayTriangle(in.ray[i], in.tri[i], &t, &rec, nullptr);
    benchmark::DoNotOptimize(rec);
    return hit;
  });
}
// Moller-Trumbore, two-sided: the barycentric coordinates by Cramer's rule.
void BM_RayTriangleMollerTrumbore(benchmark::State& state) {
  runRays(state, [](const RayInputs& in, u32 i) {
    const KxRay& r = in.ray[i];
    const KxTriangle& tri = in.tri[i];
    // Both u's numerator and the determinant are dot products with p, so this one cross product
    // serves twice.
    const KxVector3 e1 = tri.p1 - tri.p0, e2 = tri.p2 - tri.p0, p = r.dir.cross(e2);
    const f32 det = e1.dot(p);
    // The determinant nears zero when the ray runs almost parallel to the triangle's plane or the
    // triangle has almost no area, and dividing by it would blow up. Taking its absolute value
    // accepts hits from either side; testing the sign instead would cull one of them.
    if (std::fabs(det) < 1e-7f) return false;
    const f32 inv = 1.0f / det;
    const KxVector3 s = r.from - tri.p0;
    const f32 u = s.dot(p) * inv;
    // Leaving here spares the second cross product for rays that already miss on u, so the cost
    // per ray depends on where it passes.
    if (u < 0 || u > 1) return false;
    const KxVector3 q = s.cross(e1);
    const f32 v = r.dir.dot(q) * inv;
    // The sum has to be checked as well as v itself: u = 0.7 and v = 0.5 are each within 0..1, but
    // 1.2 lies beyond the edge from p1 to p2.
    if (v < 0 || u + v > 1) return false;
    const f32 t = e2.dot(q) * inv;
    benchmark::DoNotOptimize(t);
    // The barycentric tests treat the ray as a full line, so a crossing behind the origin is
    // rejected only here.
    return t >= 0;
  });
}

// The portal sweeps beside a 32-step bisection on the static boolean test
// along the same motions, and the oriented box's support with the inverse of
// coord taken per query beside once per sweep. Each motion carries A's
// centre onto B's, so the pair overlaps at its end and the bisection has a
// bracket; the sweep also finds contacts the bisection could step over.
struct SweepInputs {
  // For each index, obbA has the centre and half sizes of boxA but is turned, and the sphere sits
  // at the centre of boxB. That is why one motion serves both the box pair and the box-sphere
  // pair.
  std::vector<KxAABB> boxA, boxB;
  std::vector<KxOBB> obbA;
  std::vector<KxSphere> sphere;
  std::vector<KxVector3> motion, dirs;
};

const SweepInputs& sweepInputs() {
  static const SweepInputs in = [] {
    std::mt19937 rng(197);
    auto uni = [&](f32 lo, f32 hi) { return std::uniform_real_distribution<f32>(lo, hi)(rng); };
    auto point = [&](f32 r) { return KxVector3(uni(-r, r), uni(-r, r), uni(-r, r)); };
    auto half = [&] { return KxVector3(uni(0.2f, 1.5f), uni(0.2f, 1.5f), uni(0.2f, 1.5f)); };
    SweepInputs out;
    for (u32 i = 0; i < kCount; ++i) {
      // The half sizes are at least 0.2, and B's centre is up to 8 away from A's on each axis.
      // Many pairs therefore start apart, though some already overlap at the start.
      const KxVector3 ca = point(1), ha = half(), cb = ca + point(8), hb = half();
      out.boxA.push_back({ca - ha, ca + ha});
      out.boxB.push_back({cb - hb, cb + hb});
      out.obbA.push_back(turnedBox(point(1), uni(-1, 1) + 0.01f, ca, ha));
      out.sphere.push_back({cb.x, cb.y, cb.z, uni(0.2f, 1.5f)});
      // At fraction 1 the two centres coincide, so the pair overlaps there. The bisection relies
      // on this, because it never tests that end itself.
      out.motion.push_back(cb - ca);
      out.dirs.push_back(point(1).normalized());
    }
    return out;
  }();
  return in;
}

template <class F>
void runSweeps(benchmark::State& state, F f) {
  const SweepInputs& in = sweepInputs();
  for (auto _ : state) {
    for (u32 i = 0; i < kCount; ++i) benchmark::DoNotOptimize(f(in, i));
  }
  state.SetItemsProcessed(s64(state.iterations()) * kCount);
}

// The fraction of the first overlap, halving [0, 1] 32 times.
template <class Overlaps>
f32 bisect(Overlaps overlaps) {
  // A pair that overlaps before moving returns 0 after a single test; any other costs 33 tests,
  // this one and the 32 below.
  if (overlaps(0.0f)) return 0;
  // The search keeps lo at a fraction without overlap and hi at one with overlap. The starting hi
  // of 1 is taken on trust, so the caller must supply a motion that ends in overlap; if no sample
  // overlaps, the result is simply 1.
  f32 lo = 0, hi = 1;
  for (int k = 0; k < 32; ++k) {
    // A hit pulls hi down and a miss pushes lo up. With contact starting at 0.3 and lasting to the
    // end, 0.5 hits, 0.25 misses and 0.375 hits, leaving 0.25 to 0.375 after three steps.
    const f32 mid = (lo + hi) * 0.5f;
    (overlaps(mid) ? hi : lo) = mid;
  }
  // Returning hi rather than lo or the middle gives a fraction on the overlapping side of the
  // contact.
  return hi;
}

bool boxesOverlap(const KxAABB& a, const KxAABB& b) {
  return a.minpos.x <= b.maxpos.x && b.minpos.x <= a.maxpos.x && a.minpos.y <= b.maxpos.y &&
         b.minpos.y <= a.maxpos.y && a.minpos.z <= b.maxpos.z && b.minpos.z <= a.maxpos.z;
}

void BM_MprSweepAABBAABB(benchmark::State& state) {
  runSweeps(state, [](const SweepInputs& in, u32 i) {
    KxContactInfo ra, rb;
    // The solver object is constructed anew for each pair, so its construction is part of the
    // measured time.
    const bool hit = mprSweepAABBAABB(KxCollisionMpr(), in.boxA[i], in.boxB[i], in.motion[i], {}, &ra, &rb);
    benchmark::DoNotOptimize(ra);
    return hit;
  });
}
void BM_MprSweepAABBAABBBisection(benchmark::State& state) {
  runSweeps(state, [](const SweepInputs& in, u32 i) {
    // Only A is moved, by the fraction t of the whole motion, and B stays where it is. Each sample
    // is an independent static test that reuses nothing from the one before.
    return bisect([&](f32 t) {
      const KxVector3 s = in.motion[i] * t;
      return boxesOverlap({in.boxA[i].minpos + s, in.boxA[i].maxpos + s}, in.boxB[i]);
    });
  });
}
void BM_MprSweepOBBSphere(benchmark::State& state) {
  runSweeps(state, [](const SweepInputs& in, u32 i) {
    KxContactInfo ra, rb;
    const bool hit = mprSweepOBBSphere(KxCollisionMpr(), in.obbA[i], in.sphere[i], in.motion[i], {}, &ra, &rb);
    benchmark::DoNotOptimize(ra);
    return hit;
  });
}
void BM_MprSweepOBBSphereBisection(benchmark::State& state) {
  runSweeps(state, [](const SweepInputs& in, u32 i) {
    return bisect([&](f32 t) {
      // The tables are shared and constant, so the box is copied before it is moved. Its centre is
      // in the matrix's fourth row, as turnedBox lays it out; adding there shifts the box without
      // touching its rotation.
      KxOBB box = in.obbA[i];
      const KxVector3 s = in.motion[i] * t;
      box.coord.m[3][0] += s.x;
      box.coord.m[3][1] += s.y;
      box.coord.m[3][2] += s.z;
      return isHitSphereOBB(box, in.sphere[i]);
    });
  });
}

// 32 support queries of one box, about what one outer iteration asks.
constexpr u32 kSupportQueries = 32;
// Consecutive queries take consecutive directions, so a box is not asked for the same table entry
// twice. The modulo wraps at the end: box 4095 with query 1 reads direction 0.
KxVector3 queryDir(const SweepInputs& in, u32 i, u32 k) { return in.dirs[(i + k) % kCount]; }
void BM_MprSupportOBBInversePerQuery(benchmark::State& state) {
  runSweeps(state, [](const SweepInputs& in, u32 i) {
    KxVector3 sum;
    for (u32 k = 0; k < kSupportQueries; ++k) {
      // The inverse is recomputed inside the query loop on purpose: 32 inversions per box against
      // the single one in BM_MprSupportOBBInverseOnce, with the same queries in both.
      KxMatrix inv;
      inv.inverse(in.obbA[i].coord);
      sum = sum + getMprSupportOBB(in.obbA[i], inv, queryDir(in, i, k));
    }
    // Summing the support points and returning a component keeps all 32 queries in use. An item
    // here is one box with its 32 queries, so the rate is not one per query.
    return sum.x;
  });
}
void BM_MprSupportOBBInverseOnce(benchmark::State& state) {
  runSweeps(state, [](const SweepInputs& in, u32 i) {
    KxMatrix inv;
    inv.inverse(in.obbA[i].coord);
    KxVector3 sum;
    for (u32 k = 0; k < kSupportQueries; ++k) sum = sum + getMprSupportOBB(in.obbA[i], inv, queryDir(in, i, k));
    return sum.x;
  });
}

// Mesh triangles against the shapes a collision query moves, near enough
// that about a third touch.
struct TriangleInputs {
  // Index i pairs one triangle with a sphere, a capsule and a box, all placed around the same
  // random point, so the contact tests face similar situations.
  std::vector<KxTriangle> tri;
  std::vector<KxSphere> sphere;
  std::vector<KxCapsule> capsule;
  std::vector<KxAABB> box;
};

const TriangleInputs& triangleInputs() {
  static const TriangleInputs in = [] {
    std::mt19937 rng(194);
    auto uni = [&](f32 lo, f32 hi) { return std::uniform_real_distribution<f32>(lo, hi)(rng); };
    auto point = [&](f32 r) { return KxVector3(uni(-r, r), uni(-r, r), uni(-r, r)); };
    TriangleInputs out;
    for (u32 i = 0; i < kCount; ++i) {
      out.tri.push_back({point(2), point(2), point(2)});
      // This point is the sphere's centre, one end of the capsule's axis and the centre of the
      // box. The capsule reaches away from it to one side, so it is not centred on the other two
      // shapes.
      const KxVector3 c = point(2.5f);
      out.sphere.push_back({c.x, c.y, c.z, uni(0.2f, 1)});
      out.capsule.push_back({c, c + point(1.5f), uni(0.2f, 1)});
      const KxVector3 e(uni(0.2f, 1), uni(0.2f, 1), uni(0.2f, 1));
      out.box.push_back({c - e, c + e});
    }
    return out;
  }();
  return in;
}

template <class F>
void runTriangles(benchmark::State& state, F f) {
  const TriangleInputs& in = triangleInputs();
  for (auto _ : state) {
    for (u32 i = 0; i < kCount; ++i) benchmark::DoNotOptimize(f(in, i));
  }
  state.SetItemsProcessed(s64(state.iterations()) * kCount);
}

void BM_TriangleSphereContact(benchmark::State& state) {
  runTriangles(state, [](const TriangleInputs& in, u32 i) {
    KxContactInfo a, b;
    const bool hit = isHitTriangleSphereContact(in.tri[i], in.sphere[i], &a, &b);
    benchmark::DoNotOptimize(a);
    return hit;
  });
}
void BM_TriangleSpherePlain(benchmark::State& state) {
  runTriangles(state, [](const TriangleInputs& in, u32 i) { return isHitSphereTriangle(in.tri[i], in.sphere[i]); });
}
void BM_TriangleCapsuleContact(benchmark::State& state) {
  runTriangles(state, [](const TriangleInputs& in, u32 i) {
    KxContactInfo a, b;
    const bool hit = isHitTriangleCapsuleContact(in.tri[i], in.capsule[i], &a, &b);
    benchmark::DoNotOptimize(a);
    return hit;
  });
}
// The plain form of the capsule's axis.
void BM_TriangleSegmentPlain(benchmark::State& state) {
  runTriangles(state, [](const TriangleInputs& in, u32 i) {
    // The segment has no thickness, so this does not give the same answers as the capsule contact:
    // an axis passing within the radius of the triangle without crossing it is a miss here and a
    // touch there.
    return isHitSegmentTriangle(in.tri[i], {in.capsule[i].p0, in.capsule[i].p1});
  });
}
void BM_TriangleAABBContact(benchmark::State& state) {
  runTriangles(state, [](const TriangleInputs& in, u32 i) {
    KxContactInfo a, b;
    const bool hit = isHitTriangleAABBContact(in.tri[i], in.box[i], &a, &b);
    benchmark::DoNotOptimize(a);
    return hit;
  });
}
// The box test's answer alone, for what the records cost.
void BM_TriangleAABBNoRecords(benchmark::State& state) {
  runTriangles(state, [](const TriangleInputs& in, u32 i) {
    // Null is passed in place of both records, on the same triangles and boxes as
    // BM_TriangleAABBContact, so the difference between the two timings is the price of the
    // records.
    return isHitTriangleAABBContact(in.tri[i], in.box[i], nullptr, nullptr);
  });
}

// Pairs of axes about as far apart as they are long, so that about half the
// pairs overlap.
struct CylinderInputs {
  std::vector<KxCylinder> a, b;
};

const CylinderInputs& cylinderInputs() {
  static const CylinderInputs in = [] {
    std::mt19937 rng(195);
    auto uni = [&](f32 lo, f32 hi) { return std::uniform_real_distribution<f32>(lo, hi)(rng); };
    auto point = [&](f32 r) { return KxVector3(uni(-r, r), uni(-r, r), uni(-r, r)); };
    CylinderInputs out;
    for (u32 i = 0; i < kCount; ++i) {
      // The first axis runs from -ha to ha and is centred on the origin, and the second is centred
      // on c. Both half axes are drawn independently, so the cylinders differ in length and
      // direction as well as in radius.
      const KxVector3 c = point(1.5f), ha = point(1), hb = point(1);
      out.a.push_back({-ha, ha, uni(0.2f, 0.8f)});
      out.b.push_back({c - hb, c + hb, uni(0.2f, 0.8f)});
    }
    return out;
  }();
  return in;
}

template <class F>
void runCylinders(benchmark::State& state, F f) {
  const CylinderInputs& in = cylinderInputs();
  for (auto _ : state) {
    for (u32 i = 0; i < kCount; ++i) benchmark::DoNotOptimize(f(in, i));
  }
  state.SetItemsProcessed(s64(state.iterations()) * kCount);
}

void BM_CylinderCylinderGjk(benchmark::State& state) {
  // One solver serves the whole run and is captured by reference, so its construction is not
  // timed.
  KxCollisionGjk solver;
  runCylinders(state, [&](const CylinderInputs& in, u32 i) {
    return isHitCylinderCylinderContact(solver, in.a[i], in.b[i], nullptr, nullptr);
  });
}
void BM_CylinderCylinderContact(benchmark::State& state) {
  KxCollisionGjk solver;
  runCylinders(state, [&](const CylinderInputs& in, u32 i) {
    KxContactInfo a, b;
    const bool hit = isHitCylinderCylinderContact(solver, in.a[i], in.b[i], &a, &b);
    benchmark::DoNotOptimize(a);
    return hit;
  });
}
void BM_CylinderAxesAsCapsules(benchmark::State& state) {
  runCylinders(state, [](const CylinderInputs& in, u32 i) {
    KxContactInfo a, b;
    // A capsule with the same axis and radius contains the cylinder and adds rounded ends, so some
    // pairs touch as capsules but not as cylinders. The comparison is of cost on equal inputs, not
    // of answers.
    const bool hit = isHitCapsuleCapsuleContact({in.a[i].p0, in.a[i].p1, in.a[i].r},
                                                {in.b[i].p0, in.b[i].p1, in.b[i].r}, &a, &b);
    benchmark::DoNotOptimize(a);
    return hit;
  });
}

// The rays cut to lengths from 2 to 20, so that some end before the shape.
const std::vector<KxLineSegment>& segmentInputs() {
  // Segment i starts at ray i's origin and follows its direction, so it can be tested against box
  // i and triangle i of the ray tables. The directions have unit length, which makes the drawn
  // number the segment's actual length.
  static const std::vector<KxLineSegment> in = [] {
    std::mt19937 rng(196);
    std::vector<KxLineSegment> out;
    for (const KxRay& r : rayInputs().ray)
      out.push_back({r.from, r.from + r.dir * std::uniform_real_distribution<f32>(2, 20)(rng)});
    return out;
  }();
  return in;
}

void BM_SegmentTriangleHit(benchmark::State& state) {
  // The segments are fetched before runRays starts its loop, which keeps their construction out of
  // the timing; the lambda then only indexes them.
  const std::vector<KxLineSegment>& seg = segmentInputs();
  runRays(state, [&](const RayInputs& in, u32 i) {
    KxContactInfo rec;
    f32 t;
    const bool hit = getHitSegmentTriangle(seg[i], in.tri[i], &t, &rec, nullptr);
    benchmark::DoNotOptimize(rec);
    return hit;
  });
}
// Moller-Trumbore on the unnormalised segment: the crossing fraction in 0..1.
void BM_SegmentTriangleMollerTrumbore(benchmark::State& state) {
  const std::vector<KxLineSegment>& seg = segmentInputs();
  runRays(state, [&](const RayInputs& in, u32 i) {
    const KxTriangle& tri = in.tri[i];
    // Leaving d at the segment's full length makes the final parameter a fraction of it: a
    // crossing 4 units along a segment of length 10 gives 0.4. No root has to be taken.
    const KxVector3 d = seg[i].p1 - seg[i].p0;
    const KxVector3 e1 = tri.p1 - tri.p0, e2 = tri.p2 - tri.p0, p = d.cross(e2);
    const f32 det = e1.dot(p);
    if (std::fabs(det) < 1e-7f) return false;
    const f32 inv = 1.0f / det;
    const KxVector3 s = seg[i].p0 - tri.p0;
    const f32 u = s.dot(p) * inv;
    if (u < 0 || u > 1) return false;
    const KxVector3 q = s.cross(e1);
    const f32 v = d.dot(q) * inv;
    if (v < 0 || u + v > 1) return false;
    const f32 t = e2.dot(q) * inv;
    benchmark::DoNotOptimize(t);
    // The upper bound is what separates this from the ray version: a crossing past p1 has a
    // fraction above 1 and is rejected.
    return t >= 0 && t <= 1;
  });
}
// The grid cells' use: the length alone.
void BM_SegmentAABBHit(benchmark::State& state) {
  const std::vector<KxLineSegment>& seg = segmentInputs();
  runRays(state, [&](const RayInputs& in, u32 i) {
    f32 t;
    const bool hit = getHitSegmentAABB(seg[i], in.box[i], &t, nullptr, nullptr);
    benchmark::DoNotOptimize(t);
    return hit;
  });
}
void BM_SegmentAABBRayHit(benchmark::State& state) {
  const std::vector<KxLineSegment>& seg = segmentInputs();
  runRays(state, [&](const RayInputs& in, u32 i) {
    // The normalisation belongs to the timed work, since a caller holding a segment would have to
    // do it. The ray does not end at p1, so a box beyond the segment's end can still be hit here.
    const KxVector3 d = seg[i].p1 - seg[i].p0;
    f32 t;
    const bool hit = getHitRayAABB({seg[i].p0, d.normalized()}, in.box[i], &t, nullptr, nullptr);
    benchmark::DoNotOptimize(t);
    return hit;
  });
}

// The mesh face sweeps and the capsule's cast beside a 32-step bisection on
// the static boolean tests along the same motions (the sphere-triangle
// overlap; for the capsule, the triangle-capsule contact without records).
// Each motion carries the shape through the triangle's centre, so the
// bisection has a bracket.
struct FaceInputs {
  // Index i describes one triangle with its unit normal and one motion, shared by the sphere and
  // the capsule that start at the same centre.
  std::vector<KxTriangle> tri;
  std::vector<KxVector3> normal, motion;
  std::vector<KxSphere> sphere;
  std::vector<KxCapsule> capsule;
};

const FaceInputs& faceInputs() {
  static const FaceInputs in = [] {
    std::mt19937 rng(198);
    auto uni = [&](f32 lo, f32 hi) { return std::uniform_real_distribution<f32>(lo, hi)(rng); };
    auto point = [&](f32 r) { return KxVector3(uni(-r, r), uni(-r, r), uni(-r, r)); };
    FaceInputs out;
    for (u32 i = 0; i < kCount; ++i) {
      const KxVector3 c = point(1);
      const KxTriangle t{c + point(2), c + point(2), c + point(2)};
      // The centroid is the point the motion aims at, and the start lies up to 6 away from it on
      // each axis. The axis vector is half the capsule's length, laid out to both sides of the
      // start.
      const KxVector3 mid = (t.p0 + t.p1 + t.p2) * (1.0f / 3), start = mid + point(6), axis = point(1);
      out.tri.push_back(t);
      // The normal follows the winding p0, p1, p2 by the right-hand rule. It is prepared here
      // because sweepSphereMeshTriangle takes it as an argument, so its computation is not timed.
      out.normal.push_back((t.p1 - t.p0).cross(t.p2 - t.p0).normalized());
      // The shape's centre reaches the triangle's centroid at two thirds of the motion and goes on
      // half as far again. With the centroid 4 units away the motion is 6 units long.
      out.motion.push_back((mid - start) * 1.5f);
      out.sphere.push_back({start.x, start.y, start.z, uni(0.1f, 1)});
      out.capsule.push_back({start - axis, start + axis, uni(0.1f, 1)});
    }
    return out;
  }();
  return in;
}

template <class F>
void runFaces(benchmark::State& state, F f) {
  const FaceInputs& in = faceInputs();
  for (auto _ : state) {
    for (u32 i = 0; i < kCount; ++i) benchmark::DoNotOptimize(f(in, i));
  }
  state.SetItemsProcessed(s64(state.iterations()) * kCount);
}

KxSphere movedSphere(const KxSphere& s, const KxVector3& m) { return {s.x + m.x, s.y + m.y, s.z + m.z, s.r}; }

void BM_SweepSphereMeshTriangle(benchmark::State& state) {
  runFaces(state, [](const FaceInputs& in, u32 i) {
    KxContactInfo rec;
    // The face normal comes from the table, while sweepSphereTriangle below is given only the
    // triangle, on the same spheres and motions.
    const bool hit = sweepSphereMeshTriangle(in.sphere[i], in.tri[i], in.normal[i], in.motion[i], &rec, true, true, true);
    benchmark::DoNotOptimize(rec);
    return hit;
  });
}
void BM_SweepSphereTriangle(benchmark::State& state) {
  runFaces(state, [](const FaceInputs& in, u32 i) {
    KxContactInfo ra, rb;
    f32 t;
    const bool hit = sweepSphereTriangle(in.sphere[i], in.tri[i], in.motion[i], &t, &ra, &rb);
    benchmark::DoNotOptimize(ra);
    return hit;
  });
}
void BM_SweepSphereTriangleBisection(benchmark::State& state) {
  runFaces(state, [](const FaceInputs& in, u32 i) {
    return bisect([&](f32 t) { return isHitSphereTriangle(in.tri[i], movedSphere(in.sphere[i], in.motion[i] * t)); });
  });
}
void BM_CastCapsuleTriangle(benchmark::State& state) {
  const KxCollisionGjk solver;
  runFaces(state, [&](const FaceInputs& in, u32 i) {
    // The pair and the simplex are made afresh for each input, so no cast starts from what the
    // previous one left behind, and setting them up is part of the time.
    KxCapsuleCastPair<KxTriangle> pair{in.capsule[i], in.tri[i], {}, {}};
    KxGjkSimplex simplex;
    KxContactInfo rec;
    // The motion goes in negated, unlike in BM_SweepCapsuleTriangle: this is the triangle's travel
    // as seen from the capsule. The tables store the capsule's own travel.
    const bool hit = castCapsuleTriangle(solver, pair, -in.motion[i], simplex, &rec, nullptr);
    benchmark::DoNotOptimize(rec);
    return hit;
  });
}
void BM_CastCapsuleTriangleBisection(benchmark::State& state) {
  runFaces(state, [](const FaceInputs& in, u32 i) {
    return bisect([&](f32 t) {
      const KxVector3 m = in.motion[i] * t;
      const KxCapsule& c = in.capsule[i];
      return isHitTriangleCapsuleContact(in.tri[i], {c.p0 + m, c.p1 + m, c.r}, nullptr, nullptr);
    });
  });
}

// The capsule sweeps and the box-triangle sweep beside a 32-step bisection
// on the static boolean tests along the same motions (the triangle-capsule
// and triangle-box overlaps; for the cell, the capsule's axis within r of it
// by the segment test). The box is the cube of half size r around the
// capsule's centre; the cell the 4 by 4 square at the triangle's centre.
KxAABB faceBox(const FaceInputs& in, u32 i) {
  const KxSphere& s = in.sphere[i];
  // The middle of the capsule's axis is the common starting point, so the box is centred like the
  // sphere and just encloses it, and the shared motion suits all three shapes.
  const KxVector3 c = (in.capsule[i].p0 + in.capsule[i].p1) * 0.5f, h(s.r, s.r, s.r);
  return {c - h, c + h};
}
KxQuadXZ faceCell(const FaceInputs& in, u32 i) {
  const KxTriangle& t = in.tri[i];
  const KxVector3 mid = (t.p0 + t.p1 + t.p2) * (1.0f / 3);
  KxQuadXZ q;
  // The corners go in rows, with z changing fastest, and not around the outline: (-2, -2), (-2,
  // 2), (2, -2), (2, 2). With the centroid at x = 1, z = 0, corner 1 is at (-1, 2).
  const f32 xs[4] = {-2, -2, 2, 2}, zs[4] = {-2, 2, -2, 2};
  for (int k = 0; k < 4; ++k) q.corner[k][0] = mid.x + xs[k], q.corner[k][1] = mid.z + zs[k];
  // The cell is level at the centroid's height, so the motion that passes through the centroid
  // also passes through the middle of the cell.
  q.y = mid.y;
  return q;
}
KxCapsule movedCapsule(const KxCapsule& c, const KxVector3& m) { return {c.p0 + m, c.p1 + m, c.r}; }

void BM_SweepCapsuleTriangle(benchmark::State& state) {
  runFaces(state, [](const FaceInputs& in, u32 i) {
    KxContactInfo ra, rb;
    f32 t;
    const bool hit = sweepCapsuleTriangle(in.capsule[i], in.tri[i], in.motion[i], &t, &ra, &rb);
    benchmark::DoNotOptimize(ra);
    return hit;
  });
}
void BM_SweepCapsuleTriangleBisection(benchmark::State& state) {
  runFaces(state, [](const FaceInputs& in, u32 i) {
    return bisect([&](f32 t) { return isHitTriangleCapsule(in.tri[i], movedCapsule(in.capsule[i], in.motion[i] * t)); });
  });
}
void BM_SweepCapsuleQuadXZ(benchmark::State& state) {
  runFaces(state, [](const FaceInputs& in, u32 i) {
    // The cell is built inside the timed call, once per input, both here and in the bisection, so
    // its cost is on both sides of the comparison.
    const KxQuadXZ cell = faceCell(in, i);
    KxContactInfo rec;
    u32 code = 0;
    const bool hit = sweepCapsuleQuadXZ(in.capsule[i], cell, in.motion[i], &rec, &code, false);
    benchmark::DoNotOptimize(rec);
    return hit;
  });
}
void BM_SweepCapsuleQuadXZBisection(benchmark::State& state) {
  runFaces(state, [](const FaceInputs& in, u32 i) {
    const KxQuadXZ cell = faceCell(in, i);
    return bisect([&](f32 t) {
      const KxCapsule c = movedCapsule(in.capsule[i], in.motion[i] * t);
      KxContactInfo rec;
      f32 along;
      // The capsule touches the cell if its axis crosses it or passes closer than the radius. The
      // distance is read only after a miss, so this depends on the record being filled in that
      // case too. An axis 0.3 away with radius 0.5 overlaps; one exactly 0.5 away does not.
      return isHitSegmentQuadXZContact({c.p0, c.p1}, cell, &along, &rec) || rec.mDistance < c.r;
    });
  });
}
void BM_SweepAABBTriangle(benchmark::State& state) {
  runFaces(state, [](const FaceInputs& in, u32 i) {
    KxContactInfo ra, rb;
    f32 t;
    const bool hit = sweepAABBTriangle(faceBox(in, i), in.tri[i], in.motion[i], &t, &ra, &rb, 0.0001f, 0.001f);
    benchmark::DoNotOptimize(ra);
    return hit;
  });
}
void BM_SweepAABBTriangleBisection(benchmark::State& state) {
  runFaces(state, [](const FaceInputs& in, u32 i) {
    // The box is built once per input, outside the bisection, so that the repeated samples pay
    // only for shifting its two corners and for the overlap test.
    const KxAABB box = faceBox(in, i);
    return bisect([&](f32 t) {
      const KxVector3 m = in.motion[i] * t;
      return isHitTriangleAABB(in.tri[i], {box.minpos + m, box.maxpos + m});
    });
  });
}

// Benchmarks run in the order they are registered, so each test is listed next to the plain form
// or reference it is compared with and their results appear together. A benchmark that is not
// listed here is compiled but never run.
BENCHMARK(BM_SegmentSegment);
BENCHMARK(BM_SegmentSegmentReference);
BENCHMARK(BM_SphereSegmentContact);
BENCHMARK(BM_SphereSegmentPlain);
BENCHMARK(BM_PlaneSegmentContact);
BENCHMARK(BM_PlaneSegmentPlain);
BENCHMARK(BM_CapsuleCapsuleContact);
BENCHMARK(BM_CapsuleCapsuleReference);
BENCHMARK(BM_AABBAABBContact);
BENCHMARK(BM_AABBAABBPlain);
BENCHMARK(BM_OBBSeparatingAxesContact);
BENCHMARK(BM_OBBSeparatingAxesBoolean);
BENCHMARK(BM_SphereAABBContact);
BENCHMARK(BM_SphereAABBPlain);
BENCHMARK(BM_RayAABBHit);
BENCHMARK(BM_RayAABBSlab);
BENCHMARK(BM_RayTriangleHit);
BENCHMARK(BM_RayTriangleMollerTrumbore);
BENCHMARK(BM_SegmentTriangleHit);
BENCHMARK(BM_SegmentTriangleMollerTrumbore);
BENCHMARK(BM_SegmentAABBHit);
BENCHMARK(BM_SegmentAABBRayHit);
BENCHMARK(BM_TriangleSphereContact);
BENCHMARK(BM_TriangleSpherePlain);
BENCHMARK(BM_TriangleCapsuleContact);
BENCHMARK(BM_TriangleSegmentPlain);
BENCHMARK(BM_TriangleAABBContact);
BENCHMARK(BM_TriangleAABBNoRecords);
BENCHMARK(BM_CylinderCylinderGjk);
BENCHMARK(BM_CylinderCylinderContact);
BENCHMARK(BM_CylinderAxesAsCapsules);
BENCHMARK(BM_MprSweepAABBAABB);
BENCHMARK(BM_MprSweepAABBAABBBisection);
BENCHMARK(BM_MprSweepOBBSphere);
BENCHMARK(BM_MprSweepOBBSphereBisection);
BENCHMARK(BM_MprSupportOBBInversePerQuery);
BENCHMARK(BM_MprSupportOBBInverseOnce);

// The two sphere sweeps share one bisection as their reference, because all three use the same
// spheres, triangles and motions.
BENCHMARK(BM_SweepSphereMeshTriangle);
BENCHMARK(BM_SweepSphereTriangle);
BENCHMARK(BM_SweepSphereTriangleBisection);
BENCHMARK(BM_CastCapsuleTriangle);
BENCHMARK(BM_CastCapsuleTriangleBisection);

BENCHMARK(BM_SweepCapsuleTriangle);
BENCHMARK(BM_SweepCapsuleTriangleBisection);
BENCHMARK(BM_SweepCapsuleQuadXZ);
BENCHMARK(BM_SweepCapsuleQuadXZBisection);
BENCHMARK(BM_SweepAABBTriangle);
BENCHMARK(BM_SweepAABBTriangleBisection);

// This supplies main, which reads the library's command-line options and runs the registered
// benchmarks. Registration happens during static initialisation, before main starts, while the
// input tables wait until a benchmark first asks for them.
BENCHMARK_MAIN();
