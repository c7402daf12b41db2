// The distance and crossing functions on chosen cases: which parameter pair a
// case yields, the boundaries of the crossing tests, segments of zero length,
// and the cases where measuring only the features an end's region names
// misses the nearest one.
#include "engine/geometry/KxGeomDistance.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/KxGeomRegion.h"

namespace {

constexpr f32 kTol = 0.001f;

KxLineSegment seg(KxVector3 a, KxVector3 b) { return {a, b}; }

TEST(GeomDistance, SegmentPairsYieldTheParametersOfTheirCase) {
  struct Row {
    const char* name;
    KxLineSegment a, b;
    f32 dist, ja, lb;
  } rows[] = {
      // A0 lies inside B: the first parallel case, J = 0.
      {"collinear overlap", seg({1, 0, 0}, {5, 0, 0}), seg({0, 0, 0}, {3, 0, 0}), 0, 0, 1},
      // B runs the other way; its parameter still counts from B0.
      {"antiparallel", seg({1, 0, 0}, {5, 0, 0}), seg({3, 1, 0}, {0, 1, 0}), 1, 0, 2},
      {"B inside A", seg({0, 0, 0}, {10, 0, 0}), seg({2, 2, 0}, {4, 2, 0}), 4, 2, 0},
      {"A beyond B", seg({5, 0, 0}, {6, 0, 0}), seg({0, 1, 0}, {2, 1, 0}), 10, 0, 2},
      {"A before B", seg({0, 0, 0}, {1, 0, 0}), seg({4, 0, 0}, {6, 0, 0}), 9, 1, 0},
      {"crossing", seg({0, 0, 0}, {4, 0, 0}), seg({1, -1, 2}, {1, 3, 2}), 4, 1, 1},
      // The unclamped pair lies beyond A1 and beyond B1.
      {"end to end", seg({0, 0, 0}, {1, 0, 0}), seg({2, 1, 0}, {2, 3, 0}), 2, 1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    f32 ja = -1, lb = -1;
    EXPECT_FLOAT_EQ(getDistSqSegmentSegment(r.a, r.b, &ja, &lb, kTol), r.dist);
    EXPECT_FLOAT_EQ(ja, r.ja);
    EXPECT_FLOAT_EQ(lb, r.lb);
  }
}

TEST(GeomDistance, PointsClampToTheEndsAsDistancesNotFractions) {
  f32 s = -1;
  EXPECT_FLOAT_EQ(getClosestPointSegment(seg({0, 0, 0}, {3, 0, 0}), {5, 1, 0}, &s), 5);
  EXPECT_FLOAT_EQ(s, 3);
  EXPECT_FLOAT_EQ(getClosestPointSegment(seg({0, 0, 0}, {3, 0, 0}), {-2, 0, 0}, &s), 4);
  EXPECT_EQ(s, 0);
  EXPECT_FLOAT_EQ(getClosestPointSegmentDistance(seg({1, 0, 0}, {1, 4, 0}), {7, 2.5f, 0}), 2.5f);
  KxVector3 offset, closest;
  EXPECT_FLOAT_EQ(getClosestPointOnSegment(seg({0, 0, 0}, {0, 0, 2}), {1, 0, 3}, offset, closest, s), 2);
  EXPECT_EQ(closest, KxVector3(0, 0, 2));
  EXPECT_EQ(offset, KxVector3(1, 0, 1));
  EXPECT_FLOAT_EQ(getDistSqRayPoint({{0, 0, 0}, {1, 0, 0}}, {-3, 4, 0}, &s), 25);
  EXPECT_EQ(s, 0);
  EXPECT_FLOAT_EQ(getDistSqLinePoint({{0, 0, 0}, {1, 0, 0}}, {-3, 4, 0}, &s), 16);
  EXPECT_FLOAT_EQ(s, -3);
}

TEST(GeomDistance, TheToleranceDecidesWhenTwoDirectionsCountAsParallel) {
  // 1 - w^2 = 0.0004: parallel for 0.001 (a's parameter 0), crossing for 0.
  const f32 c = std::sqrt(1 - 0.0004f);
  const KxLine a{{0, 0, 0}, {1, 0, 0}}, b{{0, 1, 0}, {c, -0.02f, 0}};
  f32 ta = -1, tb = -1;
  EXPECT_NEAR(getDistSqLineLine(a, b, &ta, &tb, kTol), 1.0f - 0.0004f, 1e-6f);
  EXPECT_EQ(ta, 0);
  EXPECT_NEAR(getDistSqLineLine(a, b, &ta, &tb, 0), 0, 1e-4f);
  EXPECT_NEAR(ta, 50 * c, 0.05f);
}

TEST(GeomDistance, RayPairsClampEachParameterAtItsOrigin) {
  const KxRay x{{0, 0, 0}, {1, 0, 0}};
  struct Row {
    const char* name;
    KxRay b;
    f32 dist, s, t;
  } rows[] = {
      {"crossing ahead", {{2, -1, 1}, {0, 1, 0}}, 1, 2, 1},
      {"b behind x", {{-2, -1, 0}, {0, 1, 0}}, 4, 0, 1},
      {"both behind", {{-2, 1, 0}, {0, 1, 0}}, 5, 0, 0},
      // Same way, x ahead: x's origin drops onto b.
      {"parallel, x ahead", {{-3, 1, 0}, {1, 0, 0}}, 1, 0, 3},
      {"opposite ways apart", {{-3, 1, 0}, {-1, 0, 0}}, 10, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    f32 s = -1, t = -1;
    EXPECT_FLOAT_EQ(getDistSqRayRay(x, r.b, &s, &t, kTol), r.dist);
    EXPECT_FLOAT_EQ(s, r.s);
    EXPECT_FLOAT_EQ(t, r.t);
  }
  f32 r = -1, s = -1;
  // The segment's far end lies behind the origin: the origin is the ray's point.
  EXPECT_FLOAT_EQ(getDistSqRaySegment(x, seg({-1, 2, 0}, {-1, 1, 0}), &r, &s, kTol), 2);
  EXPECT_EQ(r, 0);
  EXPECT_FLOAT_EQ(s, 1);
  EXPECT_FLOAT_EQ(getDistSqRayLine(x, {{-2, 0, 1}, {0, 1, 0}}, &r, &s, kTol), 5);
  EXPECT_EQ(r, 0);
  EXPECT_FLOAT_EQ(getDistSqSegmentLine(seg({0, 0, 0}, {2, 0, 0}), {{5, 0, 1}, {0, 1, 0}}, &s, &r, kTol), 10);
  EXPECT_FLOAT_EQ(s, 2);
}

const KxAABB kBox{{0, 0, 0}, {2, 2, 2}};

TEST(GeomDistance, BoxesMeasureFacesEdgesAndCorners) {
  f32 t = -1;
  // Away from the box from a face region: the origin's face distance, parameter 0.
  EXPECT_FLOAT_EQ(getDistSqRayAABB(kBox, {{1, 1, 5}, {0, 0, 1}}, &t), 9);
  EXPECT_EQ(t, 0);
  // Past an edge: the nearest edge and the ray's parameter at it.
  EXPECT_FLOAT_EQ(getDistSqRayAABB(kBox, {{-2, 3, 1}, {1, 0, 0}}, &t), 1);
  EXPECT_FLOAT_EQ(t, 2);
  // Wholly in the region above the top face: the nearer end's face distance.
  EXPECT_FLOAT_EQ(getDistSqSegmentAABB(kBox, seg({0.5f, 5, 1}, {1.5f, 3, 1}), &t), 1);
  EXPECT_FLOAT_EQ(t, std::sqrt(5.0f));
  EXPECT_FLOAT_EQ(getDistSqSegmentAABB(kBox, seg({3, 3, 3}, {4, 4, 3}), &t), 3);
  EXPECT_EQ(t, 0);
  EXPECT_FLOAT_EQ(getDistSqLineAABB(kBox, {{-1, 3, 1}, {1, 0, 0}}, &t), 1);
  KxVector3 c;
  EXPECT_FLOAT_EQ(getClosestPointAABB(kBox, {3, 1, -1}, c), 2);
  EXPECT_EQ(c, KxVector3(2, 1, 0));

  // An oriented box turned a quarter about y, centre (5, 0, 0), scaled 2 along
  // its x axis: distances come out in its own units.
  KxOBB o;
  o.coord = KxMatrix(0, 0, -2, 0, 0, 1, 0, 0, 1, 0, 0, 0, 5, 0, 0, 1);
  o.extent = {1, 1, 1};
  EXPECT_FLOAT_EQ(getClosestPointOBB(o, {5, 0, -6}, c), 4);
  EXPECT_NEAR(c.z, -2, 1e-5f);
}

TEST(GeomDistance, SlabTestsAnswerWithTheEntryParameter) {
  struct Row {
    const char* name;
    KxVector3 from, dir;
    bool line, ray;
    f32 entry;
  } rows[] = {
      {"through from outside", {-1, 1, 1}, {1, 0, 0}, true, true, 1},
      // Just outside, pointing away: the ray misses, the line on its path does not.
      {"just outside, away", {2.0001f, 1, 1}, {1, 0, 0}, true, false, -2.0001f},
      {"starting inside", {1, 1, 1}, {0, 0, 1}, true, true, -1},
      {"alongside", {-1, 3, 1}, {1, 0, 0}, false, false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    f32 t = 99;
    EXPECT_EQ(isHitLineAABB(kBox, {r.from, r.dir}, &t), r.line);
    if (r.line) {
      EXPECT_FLOAT_EQ(t, r.entry);
    }
    t = 99;
    EXPECT_EQ(isHitRayAABB(kBox, {r.from, r.dir}, &t), r.ray);
    if (r.ray) {
      EXPECT_FLOAT_EQ(t, r.entry);
    }
  }
  f32 t = 99;
  EXPECT_TRUE(isHitSegmentAABB(kBox, seg({1, 1, 1}, {1, 1, 5}), &t));
  EXPECT_FLOAT_EQ(t, -1);
  EXPECT_FALSE(isHitSegmentAABB(kBox, seg({1, 1, 3}, {1, 1, 5}), &t));
  // In the plane of the top face, rising less than 0.001 per unit: the face's slab.
  EXPECT_TRUE(isHitSegmentAABB(kBox, seg({-1, 2, 1}, {3, 2.002f, 1}), &t));
  EXPECT_FLOAT_EQ(getDistSqSegmentAABB(kBox, seg({-1, 2, 1}, {3, 2.002f, 1}), &t), 0);
  EXPECT_TRUE(getEntrySegmentAABB(kBox, seg({-1, 1, 1}, {0, 1, 1}), nullptr));
  EXPECT_FALSE(isHitSegmentAABB(kBox, seg({-1, 1, 1}, {-0.0001f, 1, 1}), nullptr));
}

TEST(GeomDistance, PlaneCrossings) {
  const KxPlane ground{0, 1, 0, -1};  // y = 1
  f32 t = 0;
  // A line along the plane crosses it only when it lies in it within 1.1920929e-7.
  EXPECT_TRUE(isHitLinePlane({{0, 1, 0}, {1, 0, 0}}, ground));
  EXPECT_TRUE(isHitLinePlane({{0, 1.0000001f, 0}, {1, 0, 0}}, ground));
  EXPECT_FALSE(isHitLinePlane({{0, 1.000001f, 0}, {1, 0, 0}}, ground));
  EXPECT_FALSE(intersectLinePlane({{0, 2, 0}, {1, 0, 0}}, ground, &t));
  EXPECT_EQ(t, KX_FLT_MAX);
  EXPECT_TRUE(intersectLinePlane({{0, 3, 0}, {0, 1, 0}}, ground, &t));
  EXPECT_FLOAT_EQ(t, -2);
  EXPECT_FALSE(isHitRayPlane({{0, 3, 0}, {0, 1, 0}}, ground, &t));
  EXPECT_FLOAT_EQ(t, -2);
  EXPECT_TRUE(isHitRayPlane({{0, 3, 0}, {0, -1, 0}}, ground, &t));
  EXPECT_FLOAT_EQ(t, 2);
  EXPECT_TRUE(isHitRayYPlane({0, 3, 0, -1}, ground));
  EXPECT_FALSE(isHitRayYPlane({0, 3, 0, 1}, ground));
  EXPECT_FALSE(isHitRayYPlane({0, 3, 0, 1}, {1, 0, 0, 0}));
  EXPECT_TRUE(isHitSegmentPlane(seg({0, 3, 0}, {0, 0, 0}), ground, &t, KX_FLT_EPSILON));
  EXPECT_FLOAT_EQ(t, 2);
  EXPECT_FALSE(isHitSegmentPlane(seg({0, 3, 0}, {0, 2, 0}), ground, &t, KX_FLT_EPSILON));
  EXPECT_TRUE(isHitSegmentPlane(seg({0, 3, 0}, {0, 1, 0}), ground, &t, KX_FLT_EPSILON));
}

const KxTriangle kTri{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};

TEST(GeomDistance, Triangles) {
  const KxVector3 n{0, 0, 1};
  EXPECT_TRUE(isPointInTriangle(kTri.p0, kTri.p1, kTri.p2, n, {2, 0, 0}, 0));
  EXPECT_TRUE(isPointInTriangle(kTri.p0, kTri.p1, kTri.p2, n, {2, 2, 0}, 0));
  EXPECT_FALSE(isPointInTriangle(kTri.p0, kTri.p1, kTri.p2, n, {2, -0.001f, 0}, 0));
  EXPECT_TRUE(isPointInTriangle(kTri.p0, kTri.p1, kTri.p2, n, {2, -0.001f, 0}, 0.01f));

  // Over the face either way round: the plane distance.
  const KxTriangle reversed{kTri.p0, kTri.p2, kTri.p1};
  EXPECT_FLOAT_EQ(getDistSqTrianglePoint(kTri, {1, 1, 3}), 9);
  EXPECT_FLOAT_EQ(getDistSqTrianglePoint(reversed, {1, 1, -3}), 9);
  EXPECT_FLOAT_EQ(getDistSqTrianglePoint(kTri, {2, -1, 1}), 2);
  EXPECT_FLOAT_EQ(getDistSqTrianglePoint(kTri, {5, -1, 0}), 2);

  f32 s = -1;
  EXPECT_EQ(getDistSqTriangleSegment(kTri, seg({1, 1, -1}, {1, 1, 3}), &s), 0);
  EXPECT_FLOAT_EQ(s, 1);
  EXPECT_FLOAT_EQ(getDistSqTriangleSegment(kTri, seg({1, 1, 2}, {1, 1, 5}), &s), 4);
  EXPECT_EQ(s, 0);
  EXPECT_FLOAT_EQ(getDistSqTriangleSegment(kTri, seg({1, -3, 1}, {1, -1, 1}), &s), 2);
  EXPECT_FLOAT_EQ(s, 2);

  // Without area (a degenerate mesh triangle) there are no regions to name:
  // the triangle is measured by its edges, never as its plane.
  const KxTriangle flat{{0, 0, 0}, {2, 0, 0}, {4, 0, 0}};
  EXPECT_FLOAT_EQ(getDistSqTrianglePoint(flat, {1, 3, 0}), 9);
  EXPECT_FLOAT_EQ(getDistSqTriangleSegment(flat, seg({1, 1, -1}, {1, 1, 1}), &s), 1);
  EXPECT_FLOAT_EQ(s, 1);
}

// Cases where the features that the ends' regions name are not the nearest.
TEST(GeomDistance, TheNearestFeatureLiesOutsideTheEndsRegions) {
  // Past the obtuse corner at p0 (150 degrees) the nearest point lies on edge
  // p0-p1, not at p0.
  const KxTriangle obtuse{{0, 0, 0}, {1, 0, 0}, {-0.8660254f, 0.5f, 0}};
  EXPECT_NEAR(getDistSqTrianglePoint(obtuse, {0.766f, -0.5f, 0}), 0.25f, 1e-6f);
  // From behind the right-angled corner p0 to beyond p1-p2, the segment
  // passes over the region of edge p2-p0, where it comes nearest; its ends
  // name only p0-p1 and p1-p2. Its height rises 2.5 while its plan moves
  // (4, 3.1): the nearest point lies at t = 5.5 / 44.5 along it.
  f32 s = -1;
  const KxLineSegment over = seg({-1, -0.1f, 0.5f}, {3, 3, 3});
  EXPECT_NEAR(getDistSqTriangleSegment(kTri, over, &s), 1.25f - 30.25f / 89, 1e-5f);
  EXPECT_NEAR(s, 5.5f / 44.5f * (over.p1 - over.p0).length(), 1e-3f);

  // Segment against a box: ends at a corner region and an edge region, the
  // point nearest the centre in a third; the nearest edge is a fourth.
  const KxAABB box{{-2.63414502f, -0.293799639f, 2.05922222f}, {0.126311541f, 2.6201601f, 2.44033837f}};
  const KxLineSegment ab{{0.237337589f, -0.735872507f, 1.277946f}, {-4.36133623f, -0.255158782f, 2.67865276f}};
  KxLineSegment edge5;
  ASSERT_TRUE(getAABBEdge(edge5, box, 5));
  f32 j = -1;
  const f32 want = getDistSqSegmentSegment(ab, edge5, &j, nullptr, kTol);
  EXPECT_FLOAT_EQ(getDistSqSegmentAABB(box, ab, &s), want);
  EXPECT_FLOAT_EQ(s, j);
}

TEST(GeomDistance, ZeroLengthSegmentsAreMeasuredAsTheirFirstPoint) {
  const KxVector3 p{1, 5, 1};
  const KxLineSegment dot{p, p}, tiny{p, p + KxVector3(0.0001f, 0, 0)};
  for (const KxLineSegment& z : {dot, tiny}) {
    SCOPED_TRACE(z.p1.x);
    f32 a = -1, b = -1;
    EXPECT_FLOAT_EQ(getClosestPointSegment(z, {1, 5, 4}, &a), 9);
    EXPECT_EQ(a, 0);
    KxVector3 offset, closest;
    EXPECT_FLOAT_EQ(getClosestPointOnSegment(z, {1, 5, 4}, offset, closest, a), 9);
    EXPECT_EQ(closest, p);
    EXPECT_EQ(a, 0);
    EXPECT_FLOAT_EQ(getDistSqSegmentSegment(z, seg({0, 0, 0}, {0, 8, 0}), &a, &b, kTol), 2);
    EXPECT_EQ(a, 0);
    EXPECT_FLOAT_EQ(b, 5);
    EXPECT_FLOAT_EQ(getDistSqSegmentSegment(seg({0, 0, 0}, {0, 8, 0}), z, &b, &a, kTol), 2);
    EXPECT_EQ(a, 0);
    EXPECT_FLOAT_EQ(getDistSqSegmentSegment(z, dot, &a, &b, kTol), 0);
    EXPECT_EQ(b, 0);
    EXPECT_FLOAT_EQ(getDistSqSegmentLine(z, {{0, 0, 0}, {0, 1, 0}}, &a, &b, kTol), 2);
    EXPECT_EQ(a, 0);
    EXPECT_FLOAT_EQ(b, 5);
    EXPECT_FLOAT_EQ(getDistSqRaySegment({{0, 0, 0}, {0, 1, 0}}, z, &b, &a, kTol), 2);
    EXPECT_EQ(a, 0);
    EXPECT_FLOAT_EQ(b, 5);
    EXPECT_FLOAT_EQ(getDistSqTriangleSegment(kTri, z, &a), 3);
    EXPECT_EQ(a, 0);
    EXPECT_FLOAT_EQ(getDistSqSegmentAABB(kBox, z, &a), 9);
    EXPECT_EQ(a, 0);
    EXPECT_FALSE(isHitSegmentAABB(kBox, z, &a));
    EXPECT_FALSE(isHitSegmentPlane(z, {0, 1, 0, -1}, &a, KX_FLT_EPSILON));
    EXPECT_TRUE(isHitSegmentPlane(z, {0, 1, 0, -5}, &a, KX_FLT_EPSILON));
    EXPECT_EQ(a, 0);
  }
  f32 a = -1;
  EXPECT_TRUE(isHitSegmentAABB(kBox, seg({1, 1, 1}, {1, 1, 1}), &a));
  EXPECT_EQ(a, 0);
}

}  // namespace
