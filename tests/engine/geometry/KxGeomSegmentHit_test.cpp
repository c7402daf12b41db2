// Segment hit tests: hand-worked rows per shape (parameters are distances
// from p0), the short segments that are answered as their point p0, and the
// ray tests from p0 as the reference on seeded random segments.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "GeomContactSupport.h"
#include "engine/geometry/KxGeomAABBContact.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomLineHit.h"
#include "engine/geometry/KxGeomOverlap.h"
#include "engine/geometry/KxGeomPlaneContact.h"
#include "engine/geometry/KxGeomSegmentHit.h"

namespace {

using kxgeomtest::Rec;
using kxgeomtest::expectRecord;

struct Row {
  const char* name;
  KxVector3 p0, p1;
  bool hit;
  f32 t;
  Rec rec1, rec2;
};

template <class Fn>
void runRows(const Row* rows, size_t n, Fn test) {
  for (size_t i = 0; i < n; ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    KxContactInfo a = kxgeomtest::poisoned(), b = kxgeomtest::poisoned();
    f32 t = kxgeomtest::poisonedFloat();
    ASSERT_EQ(test(KxLineSegment{row.p0, row.p1}, &t, &a, &b), row.hit);
    if (!row.hit) continue;
    EXPECT_NEAR(t, row.t, 1e-5f);
    expectRecord(a, row.rec1);
    expectRecord(b, row.rec2);
  }
}

const KxVector3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
const f32 kC = std::sqrt(0.75f);  // chord half-length 0.5 off a unit sphere's centre

TEST(GeomSegmentHit, Sphere) {
  const KxSphere s{0, 0, 5, 1};
  const Row rows[] = {
      {"entry", {0, 0, 0}, {0, 0, 10}, true, 4, {{0, 0, 4}, Z, 0, 4, true}, {{0, 0, 4}, -Z, 0, 4, true}},
      {"ends before", {0, 0, 0}, {0, 0, 3.9f}, false, 0, {}, {}},
      // s - h = L exactly: the end touches the surface.
      {"just reaches", {0, 0, 0}, {0, 0, 4}, true, 4, {{0, 0, 4}, Z, 0, 4, true}, {{0, 0, 4}, -Z, 0, 4, true}},
      {"off centre", {0.5f, 0, 0}, {0.5f, 0, 8}, true, 5 - kC,
       {{0.5f, 0, 5 - kC}, {-0.5f, 0, kC}, 0, 5 - kC, true}, {{0.5f, 0, 5 - kC}, {0.5f, 0, -kC}, 0, 5 - kC, true}},
      // Both ends inside: p1, the segment's direction, the negative gap of p1.
      {"both inside", {0, 0, 4.5f}, {0, 0, 5.5f}, true, 1, {{0, 0, 5.5f}, Z, -0.5f, 1, true}, {{0, 0, 5.5f}, -Z, -0.5f, 1, true}},
      // Only p0 inside: the exit point, measured from p0.
      {"leaving", {0, 0, 5}, {0, 0, 10}, true, 1, {{0, 0, 6}, -Z, 0, 1, true}, {{0, 0, 6}, Z, 0, 1, true}},
      {"beside", {2, 0, 0}, {2, 0, 10}, false, 0, {}, {}},
      {"past", {0, 0, 10}, {0, 0, 20}, false, 0, {}, {}},
      // No length: the point p0, inside giving the static contact with t 0.
      {"point inside", {0, 0, 5.5f}, {0, 0, 5.5f}, true, 0, {{0, 0, 5.5f}, -Z, -0.5f, 0, true}, {{0, 0, 6}, Z, -0.5f, 0, true}},
      {"point outside", {0, 0, 7}, {0, 0, 7}, false, 0, {}, {}},
  };
  runRows(rows, std::size(rows), [&](KxLineSegment g, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitSegmentSphere(g, s, t, a, b);
  });
}

TEST(GeomSegmentHit, Capsule) {
  const KxCapsule k{{0, 0, 0}, {0, 0, 4}, 1};
  // On the p0 cap sphere to float rounding, yet outside it by the point
  // test: the ray from there meets the cap at t = 0 exactly.
  const KxVector3 onCap(-0.30003801f, 0, -0.953927279f);
  const Row rows[] = {
      {"side", {-5, 0, 2}, {5, 0, 2}, true, 4, {{-1, 0, 2}, X, 0, 4, true}, {{-1, 0, 2}, -X, 0, 2, true}},
      // A side hit at t = L counts.
      {"side at p1", {-3, 0, 2}, {-1, 0, 2}, true, 2, {{-1, 0, 2}, X, 0, 2, true}, {{-1, 0, 2}, -X, 0, 2, true}},
      {"side short", {-3, 0, 2}, {-1.5f, 0, 2}, false, 0, {}, {}},
      {"cap across", {-5, 0, 4.5f}, {5, 0, 4.5f}, true, 5 - kC,
       {{-kC, 0, 4.5f}, {kC, 0, -0.5f}, 0, 5 - kC, true}, {{-kC, 0, 4.5f}, {-kC, 0, 0.5f}, 0, 4, true}},
      {"cap along", {0, 0, -3}, {0, 0, 0}, true, 2, {{0, 0, -1}, Z, 0, 2, true}, {{0, 0, -1}, -Z, 0, 0, true}},
      {"cap along back", {0, 0, 8}, {0, 0, 4}, true, 3, {{0, 0, 5}, -Z, 0, 3, true}, {{0, 0, 5}, Z, 0, 4, true}},
      // A cap hit exactly at p1 or at p0 misses.
      {"cap at p1", {0, 0, -3}, {0, 0, -1}, false, 0, {}, {}},
      {"cap at p0", onCap, onCap + KxVector3(0.6f, 0, 0.8f) * 2, false, 0, {}, {}},
      // Starting inside: the static contact, rec1's travel 0.
      {"inside", {0.5f, 0, 2}, {5, 0, 2}, true, 0, {{1, 0, 2}, -X, -0.5f, 0, true}, {{1, 0, 2}, X, -0.5f, 0, true}},
      // On the surface is inside: a side contact at p0 counts.
      {"side at p0", {-1, 0, 2}, {-3, 0, 2}, true, 0, {{-1, 0, 2}, X, 0, 0, true}, {{-1, 0, 2}, -X, 0, 0, true}},
      {"beside", {-5, 2, 2}, {5, 2, 2}, false, 0, {}, {}},
      {"parallel beside", {2, 0, -3}, {2, 0, 8}, false, 0, {}, {}},
  };
  runRows(rows, std::size(rows), [&](KxLineSegment g, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitSegmentCapsule(g, k, t, a, b);
  });
  // The ray from the cap point does meet the cap there.
  f32 t = 1;
  EXPECT_FALSE(isHitCapsulePoint(k, onCap));
  ASSERT_TRUE(getHitRaySphere({onCap, KxVector3(0.6f, 0, 0.8f)}, {0, 0, 0, 1}, &t, nullptr, nullptr));
  EXPECT_EQ(t, 0.0f);
}

TEST(GeomSegmentHit, Box) {
  const KxAABB box{{1, -1, -1}, {3, 1, 1}};
  // The static segment contact gives the gap of a segment lying in the box.
  KxContactInfo lying;
  isHitAABBSegmentContact(box, {{1.5f, 0, 0}, {2.5f, 0, 0}}, &lying, nullptr);
  const f32 gap = lying.mDistance;
  const Row rows[] = {
      {"entry", {-2, 0, 0}, {5, 0, 0}, true, 3, {{1, 0, 0}, X, 0, 3, true}, {{1, 0, 0}, -X, 0, 0, true}},
      {"short", {-2, 0, 0}, {0.5f, 0, 0}, false, 0, {}, {}},
      {"ends on face", {-2, 0, 0}, {1, 0, 0}, true, 3, {{1, 0, 0}, X, 0, 3, true}, {{1, 0, 0}, -X, 0, 0, true}},
      // Leaving: the exit point from p0, the face's outward normal in rec1.
      {"leaving", {2, 0, 0}, {5, 0, 0}, true, 1, {{3, 0, 0}, X, 0, 1, true}, {{3, 0, 0}, -X, 0, 0, true}},
      {"leaving down", {2, 0.5f, 0}, {2, -4, 0}, true, 1.5f, {{2, -1, 0}, -Y, 0, 1.5f, true}, {{2, -1, 0}, Y, 0, 0, true}},
      {"lying in it", {1.5f, 0, 0}, {2.5f, 0, 0}, true, 1, {{2.5f, 0, 0}, X, gap, 1, true}, {{2.5f, 0, 0}, -X, gap, 1, true}},
      {"beside", {-2, 2, 0}, {5, 2, 0}, false, 0, {}, {}},
      // No length: the point p0 against the box's point contact.
      {"point inside", {2, 0.5f, 0}, {2, 0.5f, 0}, true, 0, {{2, 0.5f, 0}, -Y, -0.5f, 0, true}, {{2, 1, 0}, Y, -0.5f, 0, true}},
      {"point outside", {0, 0, 0}, {0, 0, 0}, false, 0, {}, {}},
  };
  EXPECT_LT(gap, 0.0f);
  runRows(rows, std::size(rows), [&](KxLineSegment g, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitSegmentAABB(g, box, t, a, b);
  });
}

TEST(GeomSegmentHit, OrientedBox) {
  // A quarter turn about z around (2, 0, 0): it covers x 1..3, y -2..2, z -3..3.
  const KxOBB obb{KxMatrix(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1), {2, 1, 3}};
  const Row rows[] = {
      {"entry", {-2, 0, 0}, {5, 0, 0}, true, 3, {{1, 0, 0}, X, 0, 3, true}, {{1, 0, 0}, -X, 0, 0, true}},
      {"leaving", {2, 1, 0}, {2, 5, 0}, true, 1, {{2, 2, 0}, Y, 0, 1, true}, {{2, 2, 0}, -Y, 0, 0, true}},
      {"beside", {-2, 0, 4}, {5, 0, 4}, false, 0, {}, {}},
      // Shorter than sqrt(0.001): the point test of p0, with t 0.
      {"short inside", {2.5f, 0, 0}, {2.5f, 0.01f, 0.01f}, true, 0,
       {{2.5f, 0, 0}, -X, -0.5f, 0, true}, {{3, 0, 0}, X, -0.5f, 0, true}},
      {"short outside", {4, 0, 0}, {4, 0.01f, 0.01f}, false, 0, {}, {}},
  };
  runRows(rows, std::size(rows), [&](KxLineSegment g, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitSegmentOBB(g, obb, t, a, b);
  });
}

TEST(GeomSegmentHit, PlaneXZ) {
  const Row rows[] = {
      {"down", {1, 3, 1}, {1, -1, 1}, true, 2, {{1, 1, 1}, -Y, 0, 2, true}, {{1, 1, 1}, Y, 0, 2, true}},
      // An end exactly on the plane hits (f = 0 or 1).
      {"p1 on it", {0, 2, 0}, {0, 1, 0}, true, 1, {{0, 1, 0}, -Y, 0, 1, true}, {{0, 1, 0}, Y, 0, 1, true}},
      {"p0 on it", {0, 1, 0}, {0, 0, 0}, true, 0, {{0, 1, 0}, -Y, 0, 0, true}, {{0, 1, 0}, Y, 0, 0, true}},
      {"short of it", {0, 3, 0}, {0, 1.5f, 0}, false, 0, {}, {}},
      // Flatter than 0.001 in y never hits, even across the plane.
      {"flat", {0, 1.0004f, 0}, {5, 0.9996f, 0}, false, 0, {}, {}},
  };
  runRows(rows, std::size(rows), [&](KxLineSegment g, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitSegmentPlaneXZ(g, {-1}, t, a, b);
  });
}

TEST(GeomSegmentHit, Triangle) {
  const KxTriangle tri{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
  const Row rows[] = {
      {"down", {1, 1, 5}, {1, 1, -5}, true, 5, {{1, 1, 0}, -Z, 0, 5, true}, {{1, 1, 0}, Z, 0, 0, true}},
      {"up", {1, 1, -1}, {1, 1, 3}, true, 1, {{1, 1, 0}, Z, 0, 1, true}, {{1, 1, 0}, -Z, 0, 0, true}},
      {"ends on it", {1, 1, 5}, {1, 1, 0}, true, 5, {{1, 1, 0}, -Z, 0, 5, true}, {{1, 1, 0}, Z, 0, 0, true}},
      {"short", {1, 1, 5}, {1, 1, 1}, false, 0, {}, {}},
      {"outside", {3, 3, 5}, {3, 3, -5}, false, 0, {}, {}},
      // 0.002 outside the edge p0-p1 is 0.008 in edge-product units: inside.
      {"tolerance in", {1, -0.002f, 1}, {1, -0.002f, -1}, true, 1, {{1, -0.002f, 0}, -Z, 0, 1, true}, {{1, -0.002f, 0}, Z, 0, 0, true}},
      {"tolerance out", {1, -0.003f, 1}, {1, -0.003f, -1}, false, 0, {}, {}},
      // In the plane: the crossing of an edge, the segment's direction as normal.
      {"coplanar across edge", {1, 1, 0}, {1, -1, 0}, true, 1, {{1, 0, 0}, -Y, 0, 1, true}, {{1, 0, 0}, Y, 0, 0, true}},
      {"coplanar within 0.001", {1, 1, 0.0005f}, {1, -1, 0.0005f}, true, 1, {{1, 0, 0}, -Y, 0, 1, true}, {{1, 0, 0}, Y, 0, 0, true}},
      {"coplanar inside", {1, 1, 0}, {1.5f, 1.5f, 0}, false, 0, {}, {}},
      // Inside and alongside an edge: the lines' nearest pair is at p0, a
      // unit away from the edge, which is no crossing.
      {"coplanar alongside an edge", {1, 1, 0}, {2, 1, 0}, false, 0, {}, {}},
      {"parallel above", {1, 1, 0.002f}, {1, -1, 0.002f}, false, 0, {}, {}},
      {"parallel below", {1, 1, -0.002f}, {1, -1, -0.002f}, false, 0, {}, {}},
      {"point in it", {1, 1, 0}, {1, 1, 0}, false, 0, {}, {}},
  };
  runRows(rows, std::size(rows), [&](KxLineSegment g, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitSegmentTriangle(g, tri, t, a, b);
  });
}

TEST(GeomSegmentHit, NullOutputs) {
  EXPECT_TRUE(getHitSegmentSphere({{0, 0, 0}, {0, 0, 10}}, {0, 0, 5, 1}, nullptr, nullptr, nullptr));
  EXPECT_TRUE(getHitSegmentCapsule({{0, 0, -3}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 4}, 1}, nullptr, nullptr, nullptr));
  EXPECT_TRUE(getHitSegmentAABB({{2, 0, 0}, {5, 0, 0}}, {{1, -1, -1}, {3, 1, 1}}, nullptr, nullptr, nullptr));
  EXPECT_TRUE(getHitSegmentTriangle({{1, 1, 5}, {1, 1, -5}}, {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, nullptr, nullptr,
                                    nullptr));
}

// ---- Seeded random segments against the ray tests from p0 along the
// segment: a segment that starts outside hits where the ray does when that
// lies within its length.

class SegmentsAgainstRays : public ::testing::Test {
 protected:
  std::mt19937 rng{1117};
  f32 uni(f32 a, f32 b) { return std::uniform_real_distribution<f32>(a, b)(rng); }
  KxVector3 point(f32 s) { return {uni(-s, s), uni(-s, s), uni(-s, s)}; }
  KxLineSegment aimed(const KxVector3& target) {
    const KxVector3 p0 = point(8);
    const KxVector3 d = (target + point(2) - p0).normalized();
    return {p0, p0 + d * uni(1, 16)};
  }
  // Compare when the ray hit lies clear of the segment's ends.
  template <class SegTest, class RayTest>
  void compare(const KxLineSegment& g, SegTest seg, RayTest ray) {
    const KxVector3 D = g.p1 - g.p0;
    const f32 L = D.length();
    const KxRay r{g.p0, D.normalized()};
    KxContactInfo a, b, wa, wb;
    f32 t = 0, wt = 0;
    bool want = ray(r, &wt, &wa, &wb);
    if (want && std::fabs(wt - L) < 1e-3f) return;
    want = want && wt <= L;
    ++cases;
    ASSERT_EQ(seg(g, &t, &a, &b), want) << cases;
    if (!want) return;
    ++hits;
    EXPECT_TRUE(kxgeomtest::nearRel(t, wt, 1e-5)) << t << " vs " << wt;
    kxgeomtest::expectNear(a.mPos, wa.mPos, 1e-4f);
    kxgeomtest::expectNear(a.mNormal, wa.mNormal, 1e-4f);
    EXPECT_NEAR(a.mTravel, t, 1e-6f);
  }
  int cases = 0, hits = 0;
};

TEST_F(SegmentsAgainstRays, Spheres) {
  for (int i = 0; i < 20000; ++i) {
    const KxVector3 c = point(4);
    const KxSphere s{c.x, c.y, c.z, uni(0.3f, 3)};
    const KxLineSegment g = aimed(c);
    if (isHitSpherePoint(s, g.p0)) continue;
    compare(g, [&](const KxLineSegment& v, f32* t, KxContactInfo* a, KxContactInfo* b) { return getHitSegmentSphere(v, s, t, a, b); },
            [&](const KxRay& v, f32* t, KxContactInfo* a, KxContactInfo* b) { return getHitRaySphere(v, s, t, a, b); });
  }
  EXPECT_GT(hits, cases / 5);
}

TEST_F(SegmentsAgainstRays, Boxes) {
  for (int i = 0; i < 20000; ++i) {
    const KxVector3 c = point(4), e(uni(0.2f, 3), uni(0.2f, 3), uni(0.2f, 3));
    const KxAABB box{c - e, c + e};
    const KxLineSegment g = aimed(c);
    KxVector3 closest;
    if (getClosestPointAABB(box, g.p0, closest) < 1e-4f) continue;  // starts inside or on a face
    compare(g, [&](const KxLineSegment& v, f32* t, KxContactInfo* a, KxContactInfo* b) { return getHitSegmentAABB(v, box, t, a, b); },
            [&](const KxRay& v, f32* t, KxContactInfo* a, KxContactInfo* b) { return getHitRayAABB(v, box, t, a, b); });
  }
  EXPECT_GT(hits, cases / 5);
}

TEST_F(SegmentsAgainstRays, Triangles) {
  for (int i = 0; i < 20000; ++i) {
    const KxTriangle tri{point(5), point(5), point(5)};
    const KxLineSegment g = aimed((tri.p0 + tri.p1 + tri.p2) * (1.0f / 3));
    // Clear of the plane's parallel band, where the segment takes its edge rule.
    const KxVector3 n = (tri.p1 - tri.p0).cross(tri.p2 - tri.p0).normalized();
    if (std::fabs(n.dot((g.p1 - g.p0).normalized())) < 0.01f) continue;
    compare(g, [&](const KxLineSegment& v, f32* t, KxContactInfo* a, KxContactInfo* b) { return getHitSegmentTriangle(v, tri, t, a, b); },
            [&](const KxRay& v, f32* t, KxContactInfo* a, KxContactInfo* b) { return getHitRayTriangle(v, tri, t, a, b); });
  }
  EXPECT_GT(hits, cases / 10);
}

}  // namespace
