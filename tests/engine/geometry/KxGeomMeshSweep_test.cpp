// The sphere sweeps against mesh faces: a mesh triangle with edges switched
// on and off, a height-field cell and a quad (the same rows for both
// rectangles), random faces against a double-precision bisection along the
// motion, and NaN, infinite and zero values.
#include "engine/geometry/KxGeomMeshSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "engine/geometry/KxGeomBoxSweep.h"
#include "engine/geometry/KxGeomSphereSweep.h"
#include "tests/engine/geometry/GeomContactSupport.h"
#include "tests/engine/geometry/GeomDistanceReference.h"

namespace {

using kxgeomtest::expectNear;

// Lies in y = 0 with legs of 4. The cross product of its edges points down, while the rows pass
// kUp, so the sweep works from the normal it is given and not from the winding.
const KxTriangle kTri{{0, 0, 0}, {4, 0, 0}, {0, 0, 4}};
const KxVector3 kUp(0, 1, 0);

}  // namespace

TEST(KxGeomMeshSweep, MeshTriangleEdgesSwitchedOnAndOff) {
  struct Row {
    const char* name;
    KxSphere s;
    KxVector3 v;
    // An edge that is on can be touched from outside the triangle; with it off, a sphere coming
    // down beyond it passes.
    bool edges;  // all three on, or all off
    bool hit;
    f32 travel;
    KxVector3 point;
  };
  // The centre is 0.5 outside the edge, so a sphere of radius 1 touches it at height sqrt(1 -
  // 0.25) = 0.866, after falling 3 - 0.866 = 2.134.
  const f32 edgeTravel = 3 - std::sqrt(0.75f);
  // Travel is a length, not a fraction of the motion: falling from 3 to a height of 1 gives 2,
  // though the motion is 4 long. A centre 0.02 outside an edge still counts as over the face, so
  // it hits with the edge off, while 0.5 outside does not.
  const Row rows[] = {
      {"onto the inside", {1, 3, 1, 1}, {0, -4, 0}, false, true, 2, {1, 0, 1}},
      {"beyond an edge that is on", {2, 3, -0.5f, 1}, {0, -4, 0}, true, true, edgeTravel, {2, 0, 0}},
      {"beyond an edge that is off", {2, 3, -0.5f, 1}, {0, -4, 0}, false, false, 0, {}},
      {"on an edge that is off", {2, 3, -0.02f, 1}, {0, -4, 0}, false, true, 2, {2, 0, -0.02f}},
      {"short of the plane", {1, 3, 1, 1}, {0, -1, 0}, true, false, 0, {}},
      {"beside the triangle, no motion", {2, 0.5f, -2, 1}, {}, true, false, 0, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    KxContactInfo rec = kxgeomtest::poisoned();
    ASSERT_EQ(sweepSphereMeshTriangle(r.s, kTri, kUp, r.v, &rec, r.edges, r.edges, r.edges), r.hit);
    if (!r.hit) continue;
    EXPECT_NEAR(rec.mTravel, r.travel, 1e-4f);
    expectNear(rec.mPos, r.point, 1e-4f);
    EXPECT_TRUE(rec.mHit);
  }
  // Overlapping beyond an edge at the start: the static contact (the plane
  // found travel 0), its separation negative.
  KxContactInfo rec;
  // The centre is 0.3 outside the edge and 0.5 above the plane, 0.583 from the edge, so the
  // separation is -0.417. The edge flags are off and the contact is reported all the same.
  ASSERT_TRUE(sweepSphereMeshTriangle({2, 0.5f, -0.3f, 1}, kTri, kUp, {0, -4, 0}, &rec, false, false, false));
  EXPECT_NEAR(rec.mDistance, std::sqrt(0.25f + 0.09f) - 1, 1e-5f);
  // Zero motion and a null record: the overlap alone must be enough for a hit.
  EXPECT_TRUE(sweepSphereMeshTriangle({2, 0.5f, -0.3f, 1}, kTri, kUp, {}, nullptr, true, true, true));
  // Each flag guards its own edge: p1-p2 off, p0-p1 on.
  EXPECT_TRUE(sweepSphereMeshTriangle({2, 3, -0.5f, 1}, kTri, kUp, {0, -4, 0}, nullptr, true, false, false));
  EXPECT_FALSE(sweepSphereMeshTriangle({2, 3, -0.5f, 1}, kTri, kUp, {0, -4, 0}, nullptr, false, true, true));
}

// The same rows through the cell and through the quad over the same square.
TEST(KxGeomMeshSweep, CellAndQuadRegions) {
  // Corners are (x, z) pairs in the order low-low, low-high, high-low, high-high, followed by the
  // height.
  const KxQuadXZ cell{{{0, 0}, {0, 2}, {2, 0}, {2, 2}}, 0};
  KxQuad quad;
  // Takes the normal, the centre and the full side lengths, so this covers x and z from 0 to 2
  // like the cell.
  setQuad(quad, kUp, {1, 0, 1}, {2, 2});
  struct Row {
    const char* name;
    KxSphere s;
    KxVector3 v;
    bool oneSided, hit;
    // A set of bits for where the contact lies: 0 over the face, 2 past the high x side, 8 past
    // the high z side, so 10 is the corner where both are high.
    u32 code;
    KxVector3 point, normal;
    f32 travel;  // -1: a static contact, travel not checked
  };
  // Distance from the centre at x = 2.3 and height 0.5 to the edge x = 2, used to bring the
  // expected normal to unit length.
  const f32 d = std::sqrt(0.09f + 0.25f);
  // "onto an edge" is 0.3 outside with radius 0.5, so it touches at height 0.4 after 3 - 0.4 =
  // 2.6, with normal (-0.3, -0.4) / 0.5. "onto a corner" is 0.2 outside both ways, leaving a
  // height of sqrt(0.25 - 0.08). "past a corner" is 0.707 away, more than its radius. The static
  // row expects the sphere's centre as the point, the swept rows a point on the face.
  const Row rows[] = {
      {"onto the inside", {1, 2, 1, 0.5f}, {0, -4, 0}, true, true, 0, {1, 0, 1}, {0, -1, 0}, 1.5f},
      {"moving up, one-sided", {1, -0.5f, 1, 1}, {0, 1, 0}, true, false, 0, {}, {}, 0},
      {"moving up, two-sided", {1, -0.5f, 1, 1}, {0, 1, 0}, false, true, 0, {}, {}, 0},
      {"centre within r of an edge", {2.3f, 0.5f, 1, 1}, {0, -2, 0}, true, true, 2, {2.3f, 0.5f, 1},
       {-0.3f / d, -0.5f / d, 0}, -1},
      {"onto an edge", {2.3f, 3, 1, 0.5f}, {0, -4, 0}, true, true, 2, {2, 0, 1}, {-0.6f, -0.8f, 0}, 2.6f},
      {"onto a corner", {2.2f, 2, 2.2f, 0.5f}, {0, -4, 0}, true, true, 10, {2, 0, 2}, {}, 2 - std::sqrt(0.17f)},
      {"past a corner", {2.5f, 2, 2.5f, 0.5f}, {0, -4, 0}, true, false, 10, {}, {}, 0},
  };
  for (const Row& r : rows) {
    for (int which = 0; which < 2; ++which) {
      SCOPED_TRACE(testing::Message() << r.name << (which ? " (quad)" : " (cell)"));
      KxContactInfo rec = kxgeomtest::poisoned();
      u32 code = 99;
      const bool hit = which ? sweepSphereQuad(r.s, quad, r.v, &rec, &code, r.oneSided)
                             : sweepSphereQuadXZ(r.s, cell, r.v, &rec, &code, r.oneSided);
      ASSERT_EQ(hit, r.hit);
      // The code is checked on some misses too: "past a corner" must still name its corner region.
      if (r.code != 0 || r.hit) {
        if (!(r.oneSided && r.v.y > 0)) {
          EXPECT_EQ(code, r.code);
        }
      }
      // An x of 0 marks a row without an expected point, so a row that does expect one needs a
      // nonzero x. A zero normal likewise means it is not checked.
      if (!hit || r.point.x == 0) continue;
      expectNear(rec.mPos, r.point, 1e-4f);
      if (r.normal.length() > 0) expectNear(rec.mNormal, r.normal, 1e-4f);
      if (r.travel >= 0) {
        EXPECT_NEAR(rec.mTravel, r.travel, 1e-4f);
      }
    }
  }
  // A cell whose x bounds are crossed gives code 3 and no contact.
  const KxQuadXZ crossed{{{2, 0}, {2, 2}, {0, 0}, {0, 2}}, 0};
  u32 code = 0;
  EXPECT_FALSE(sweepSphereQuadXZ({1, 2, 1, 0.5f}, crossed, {0, -4, 0}, nullptr, &code, true));
  EXPECT_EQ(code, 3u);
}

// ---- against a double-precision bisection ----

namespace {

using namespace kxgeomref;

struct Gen {
  std::mt19937 rng;
  explicit Gen(u32 seed) : rng(seed) {}
  f32 uni(f32 a, f32 b) { return std::uniform_real_distribution<f32>(a, b)(rng); }
  KxVector3 point(f32 r) { return {uni(-r, r), uni(-r, r), uni(-r, r)}; }
};

}  // namespace

// Every edge on: the mesh triangle against the solid triangle; the cell and
// the quad against their two triangles.
TEST(KxGeomMeshSweep, SweepsAgreeWithABisectionOnTheStaticDistance) {
  Gen gen(19821);
  int hits = 0, misses = 0, corners = 0;
  double worst = 0;
  for (int n = 0; n < 9000; ++n) {
    // Takes triangle, cell and quad in turn, 3000 cases each. All three faces are built in every
    // round, whichever one is tested.
    const int kind = n % 3;
    const KxVector3 cb = gen.point(1);
    const KxTriangle tri{cb + gen.point(2), cb + gen.point(2), cb + gen.point(2)};
    const KxVector3 faceN = (tri.p1 - tri.p0).cross(tri.p2 - tri.p0).normalized();
    const f32 sx = gen.uni(0.5f, 3), sz = gen.uni(0.5f, 3);
    const KxQuadXZ cell{{{cb.x - sx, cb.z - sz}, {cb.x - sx, cb.z + sz}, {cb.x + sx, cb.z - sz}, {cb.x + sx, cb.z + sz}},
                        cb.y};
    KxQuad quad;
    setQuad(quad, gen.point(1).normalized(), cb, {gen.uni(1, 5), gen.uni(1, 5)});
    const KxVector3 start = cb + gen.point(6);
    const KxSphere s{start.x, start.y, start.z, gen.uni(0.1f, 1.2f)};
    const KxVector3 aim = cb + gen.point(2.5f) - start;
    // Rescales the aim to a length between 2 and 10, so a sphere may stop short of the face or
    // pass well beyond it.
    const KxVector3 motion = aim * (gen.uni(2, 10) / aim.length());
    // Returns a squared distance. The rectangles are split in two along the diagonal between their
    // second and third corners, and the lesser distance counts.
    auto dist = [&](V q) {
      switch (kind) {
        case 0: return pointTriangle(q, tri);
        case 1: {
          const KxVector3 c0(cell.corner[0][0], cell.y, cell.corner[0][1]), c1(cell.corner[1][0], cell.y, cell.corner[1][1]),
              c2(cell.corner[2][0], cell.y, cell.corner[2][1]), c3(cell.corner[3][0], cell.y, cell.corner[3][1]);
          return std::min(pointTriangle(q, {c0, c1, c2}), pointTriangle(q, {c1, c3, c2}));
        }
        default: return std::min(pointTriangle(q, {quad.p0, quad.p1, quad.p2}), pointTriangle(q, {quad.p1, quad.p3, quad.p2}));
      }
    };
    const V p0 = v(start), r = v(motion);
    // The gap between the sphere and the face after a fraction t of the motion; negative means
    // overlap.
    auto g = [&](double t) { return std::sqrt(dist(p0 + r * t)) - s.r; };
    if (g(0) < 0.02) continue;  // the static answers have their own rows
    double lo = 0, hi = 1;
    // The distance from a moving point to a convex face has a single valley along a straight path,
    // so dropping the outer third on the higher side keeps the minimum. 100 rounds shrink the
    // interval past double precision.
    for (int i = 0; i < 100; ++i) {
      const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
      if (g(m1) < g(m2)) hi = m2;
      else lo = m1;
    }
    const double tMin = (lo + hi) / 2, gMin = std::min(g(tMin), g(1.0));
    // Grazing passes are left out, as rounding could decide them either way.
    if (std::fabs(gMin) < 0.02) continue;
    SCOPED_TRACE(testing::Message() << "case " << n << " kind " << kind);
    KxContactInfo rec;
    u32 code = 0;
    const bool hit = kind == 0   ? sweepSphereMeshTriangle(s, tri, faceN, motion, &rec, true, true, true)
                     : kind == 1 ? sweepSphereQuadXZ(s, cell, motion, &rec, &code, false)
                                 : sweepSphereQuad(s, quad, motion, &rec, &code, false);
    // A touch in a corner region is followed against one feature only (the
    // triangle's one edge, the rectangle's corner sphere): a hit there is a
    // real touch, not always the first.
    bool corner = false;
    // The triangle sweep returns no region code, so the plane contact is found first and its
    // region looked up; 3, 5 and 6 have two bits set, meaning outside two edges.
    if (kind == 0) {
      KxContactInfo plane;
      sweepSpherePlane(s, {faceN.x, faceN.y, faceN.z, -tri.p0.dot(faceN)}, motion, nullptr, &plane, nullptr);
      const u32 region = getSweptTriangleRegion(tri, plane.mPos);
      corner = region == 3 || region == 5 || region == 6;
    } else {
      // One bit from each axis: 1 or 2 together with 4 or 8.
      corner = code == 5 || code == 6 || code == 9 || code == 10;
    }
    if (corner) {
      ++corners;
      if (hit) {
        // Travel divided by the motion's length gives the fraction that g expects.
        ASSERT_LE(g(rec.mTravel / std::sqrt(dot(r, r))), 1e-3);
      }
      continue;
    }
    ASSERT_EQ(hit, gMin < 0) << "min gap " << gMin;
    if (!hit) {
      ++misses;
      continue;
    }
    ++hits;
    // Bisection needs a gap at l and overlap at hh. The start has a gap of at least 0.02, and the
    // lower of the two candidates overlaps, as this case is a hit. The single valley means one
    // crossing between them, which is the first touch.
    double l = 0, hh = g(1.0) < g(tMin) ? 1 : tMin;
    for (int i = 0; i < 80; ++i) {
      const double mid = (l + hh) / 2;
      (g(mid) > 0 ? l : hh) = mid;
    }
    const double len = std::sqrt(dot(r, r));
    worst = std::max(worst, std::fabs(rec.mTravel - hh * len) / len);
    // hh is a fraction and travel a length, hence the factor; the allowed error is a thousandth of
    // the motion.
    ASSERT_NEAR(rec.mTravel, hh * len, 1e-3 * len);
  }
  std::printf("hits %d misses %d corner regions %d worst travel %.3g of |v|\n", hits, misses, corners, worst);
  // Keep the test from passing on skipped and corner cases alone.
  EXPECT_GT(hits, 1500);
  EXPECT_GT(misses, 1000);
}

// ---- NaN, infinite, huge and zero values ----

TEST(KxGeomMeshSweep, NaNInfiniteAndZeroValuesAnswerCleanly) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
  const f32 values[] = {nan, inf, -inf, 1e30f, -1e30f, 0};
  for (f32 bad : values)
    for (int slot = 0; slot < 6; ++slot) {
      SCOPED_TRACE(testing::Message() << bad << " in slot " << slot);
      KxSphere s{2, 3, -0.5f, 1};
      KxVector3 motion(0, -4, 0), n = kUp;
      KxTriangle tri = kTri;
      KxQuadXZ cell{{{0, 0}, {0, 2}, {2, 0}, {2, 2}}, 0};
      KxQuad quad;
      setQuad(quad, kUp, {1, 0, 1}, {2, 2});
      // One slot may spoil the same kind of value in several shapes at once, since each round runs
      // all three sweeps. Slots 4 and 5 ignore `bad` and use zero-length edges, the last with no
      // motion as well.
      switch (slot) {
        case 0: motion.y = bad; break;
        case 1: s.r = bad; break;
        case 2: s.x = bad, n.x = bad; break;
        case 3: tri.p1.x = bad, cell.y = bad, quad.p0.y = bad, quad.plane.ny = bad; break;
        case 4: tri.p1 = tri.p0, quad.edgeU = {}, quad.lenU = 0; break;  // zero-length edges
        case 5: tri = {tri.p0, tri.p0, tri.p0}, motion = {}; break;
      }
      KxContactInfo rec;
      u32 code = 0;
      // Finite results are demanded just for slots 4 and 5, whose input is itself finite; in the
      // other slots it is enough that the call returns.
      if (sweepSphereMeshTriangle(s, tri, n, motion, &rec, true, true, true) && slot >= 4) {
        EXPECT_TRUE(std::isfinite(rec.mPos.x) && std::isfinite(rec.mTravel));
      }
      // The remaining calls have no expected answer; they run the edges-off path and both
      // rectangles on the same input.
      sweepSphereMeshTriangle(s, tri, n, motion, &rec, false, false, false);
      sweepSphereQuadXZ(s, cell, motion, &rec, &code, true);
      sweepSphereQuad(s, quad, motion, &rec, &code, false);
    }
}
