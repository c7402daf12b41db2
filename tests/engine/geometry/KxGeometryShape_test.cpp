// The primitives' shape operations: bounds, degeneracy, transform, copy,
// support, centre, scale and translate, by the cases that catch faults, and
// the support function against dense sampling of random shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/engine/geometry/GeomContactSupport.h"
#include "tests/engine/geometry/GeomDistanceReference.h"

namespace {

using kxgeomtest::expectNear;

// Corners are compared through expectNear, so rounding in a rotated or summed bound passes while a
// wrong axis or sign fails.
void expectBox(const KxAABB& got, const KxVector3& lo, const KxVector3& hi) {
  expectNear(got.minpos, lo);
  expectNear(got.maxpos, hi);
}
// The radius gets an absolute tolerance of 1e-5, which also works for the expected radius of 0 of
// a triangle shrunk to a point.
void expectSphere(const KxSphere& got, const KxVector3& c, f32 r) {
  expectNear({got.x, got.y, got.z}, c);
  EXPECT_NEAR(got.r, r, 1e-5f);
}

// Uniform scale with a move in the fourth row. Vectors are rows here, so a point p lands on p * s
// + t; with s = 2 and t = (5, 0, 0) the point (1, 0, 0) goes to (7, 0, 0).
KxMatrix scaleMove(f32 s, const KxVector3& t) { return KxMatrix(s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, t.x, t.y, t.z, 1); }

// The three extents differ on purpose: a result that swaps two axes or scales the wrong one can't
// come out right by accident. They are half lengths, so the box spans -1..1, -2..2 and -3..3.
KxGeomOBB box123() {
  KxGeomOBB b;
  b.mOBB.coord = KxMatrix::IDENTITY;
  b.mOBB.extent = KxVector3(1, 2, 3);
  return b;
}

}  // namespace

// ---- bounds ----

TEST(KxGeometryShape, InfiniteShapesAnswerTheFixedBoxAndSphereWhateverTheirValue) {
  // The positions and distances lie far outside the unit box, such as the plane at -250, so a
  // bound worked out from the shape's value would miss the expected -1..1.
  KxGeomLine line;
  line.mLine = {KxVector3(50, -7, 3), KxVector3(0, 0, 1)};
  KxGeomRay ray;
  ray.mRay = {KxVector3(-40, 2, 9), KxVector3(1, 0, 0)};
  KxGeomRayY rayY;
  rayY.mRayY = {3, 400, -2, -1};
  KxGeomPlane plane;
  plane.mPlane = {0, 1, 0, -250};
  KxGeomPlaneXZ planeXZ;
  planeXZ.mPlaneXZ = {-99};
  // The calls go through the base class, so this also checks that each class overrides the bounds
  // and the degeneracy query.
  for (const KxGeometry* g : std::initializer_list<const KxGeometry*>{&line, &ray, &rayY, &plane, &planeXZ}) {
    SCOPED_TRACE(g->getDTI()->getName());
    KxAABB box;
    KxSphere sphere;
    g->getAABB(&box);
    g->getBoundingSphere(&sphere);
    expectBox(box, {-1, -1, -1}, {1, 1, 1});
    expectSphere(sphere, {}, 1);
    EXPECT_FALSE(g->isDegenerate());
  }
}

TEST(KxGeometryShape, RoundedShapesGrowTheirAxisBoxByTheRadiusOnEveryAxis) {
  KxGeomCapsule capsule;
  KxGeomLineSweptSphere swept;
  KxGeomCylinder cylinder;
  // The three shapes get the same ends and radius, so one set of expected numbers serves them all.
  capsule.mCapsule = swept.mCapsule = {KxVector3(0, 0, 0), KxVector3(0, 10, 0), 2};
  cylinder.mCylinder = {KxVector3(0, 0, 0), KxVector3(0, 10, 0), 2};
  for (const KxGeometry* g : std::initializer_list<const KxGeometry*>{&capsule, &swept, &cylinder}) {
    SCOPED_TRACE(g->getDTI()->getName());
    KxAABB box;
    KxSphere sphere;
    g->getAABB(&box);
    g->getBoundingSphere(&sphere);
    // The radius is added along the axis too, not just across it. For the flat-ended cylinder that
    // makes y run from -2 to 12, although its surface stops at 0 and 10.
    expectBox(box, {-2, -2, -2}, {2, 12, 2});
    // The centre is the middle of the axis and the radius is half the length plus the shape's
    // radius: 10 / 2 + 2 = 7.
    expectSphere(sphere, {0, 5, 0}, 7);
  }
}

TEST(KxGeometryShape, BoxesOfTheOtherShapes) {
  KxGeomSphere sphere;
  sphere.mSphere = {1, 2, 3, 0.5f};
  KxGeomLineSegment seg;
  seg.mLineSegment = {KxVector3(3, -1, 0), KxVector3(-1, 2, 4)};
  KxGeomTriangle tri;
  tri.mTriangle = {KxVector3(0, 0, 0), KxVector3(4, -1, 2), KxVector3(1, 3, -2)};
  KxGeomAABB aabb;
  aabb.mAABB = {KxVector3(-1, 0, 2), KxVector3(3, 2, 4)};
  KxGeomOBB obb = box123();
  // After the turn the extent 3 lies along x and the extent 1 along z, so the box around (5, 0, 0)
  // runs from 5 - 3 = 2 to 5 + 3 = 8 in x and from -1 to 1 in z.
  obb.mOBB.coord.setRotationXYZ(0, KX_HALF_PI, 0, KxVector3(5, 0, 0));  // x onto -z, z onto x

  KxGeomAABB4 four;
  KxGeomLineSegment4 segs;
  // Rows 0 to 2 hold the low x, y, z of the four boxes and rows 3 to 5 the high ones, one box per
  // lane. The third lane is the widest with -20 and 20, so the union must look past the first
  // lane.
  for (u32 row = 0; row < 6; ++row) {
    const f32 lo = row < 3 ? -f32(row) - 1 : 0;
    four.mAABB4.row[row] = {lo, lo + 1, row < 3 ? -20.0f : 20.0f, lo + 0.5f};
    // Rows 0 to 2 are the p0 components and rows 3 to 5 the p1 components. For x, rows 0 and 3
    // give 0, 0, 0, 1 and 3, -3, 0, 1, so the box runs from -3 to 3; y takes rows 1 and 4, z rows
    // 2 and 5.
    segs.mLineSegment4.row[row] = {f32(row), -f32(row), 0, 1};
  }

  const struct {
    const KxGeometry* g;
    KxVector3 lo, hi;
  } rows[] = {
      {&sphere, {0.5f, 1.5f, 2.5f}, {1.5f, 2.5f, 3.5f}},
      {&seg, {-1, -1, 0}, {3, 2, 4}},
      {&tri, {0, -1, -2}, {4, 3, 2}},
      {&aabb, {-1, 0, 2}, {3, 2, 4}},
      {&obb, {2, -2, -1}, {8, 2, 1}},
      {&four, {-20, -20, -20}, {20, 20, 20}},
      {&segs, {-3, -4, -5}, {3, 4, 5}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.g->getDTI()->getName());
    KxAABB box;
    row.g->getAABB(&box);
    expectBox(box, row.lo, row.hi);
  }

  KxSphere s;
  seg.getBoundingSphere(&s);
  // The ends differ by (-4, 3, 4), of length sqrt(16 + 9 + 16) = sqrt(41); the sphere sits on the
  // midpoint with half of that as its radius.
  expectSphere(s, {1, 0.5f, 2}, std::sqrt(41.0f) / 2);
  aabb.getBoundingSphere(&s);
  // A box's sphere reaches its corners: half sizes (2, 1, 1) give sqrt(4 + 1 + 1).
  expectSphere(s, {1, 1, 3}, std::sqrt(6.0f));
  sphere.getBoundingSphere(&s);
  expectSphere(s, {1, 2, 3}, 0.5f);
  obb.getBoundingSphere(&s);
  // The radius is the length of the extent, sqrt(1 + 4 + 9), so the turn applied above has no
  // effect on it.
  expectSphere(s, {5, 0, 0}, std::sqrt(14.0f));
}

TEST(KxGeometryShape, TriangleSphereIsTheCircumsphereWhenAcuteElseTheLongestEdgesSphere) {
  KxGeomTriangle tri;
  KxSphere s;
  // All three vertices lie at the same distance from (2, 1, 0): 4 + 1 = 5 squared for the first
  // two, 1 + 4 = 5 for the third.
  tri.mTriangle = {KxVector3(0, 0, 0), KxVector3(4, 0, 0), KxVector3(1, 3, 0)};  // acute
  tri.getBoundingSphere(&s);
  expectSphere(s, {2, 1, 0}, std::sqrt(5.0f));
  // The boundary between the two rules: the hypotenuse from (4, 0, 0) to (0, 3, 0) has length 5,
  // and its sphere passes through the right-angled corner as well.
  tri.mTriangle = {KxVector3(0, 0, 0), KxVector3(4, 0, 0), KxVector3(0, 3, 0)};  // right
  tri.getBoundingSphere(&s);
  expectSphere(s, {2, 1.5f, 0}, 2.5f);
  // The circumsphere would be much larger than needed here. The longest edge gives centre (5, 0,
  // 0) and radius 5, and the third vertex lies inside it at a distance of sqrt(10).
  tri.mTriangle = {KxVector3(0, 0, 0), KxVector3(10, 0, 0), KxVector3(2, 1, 0)};  // obtuse
  tri.getBoundingSphere(&s);
  expectSphere(s, {5, 0, 0}, 5);
  // Points on one line have no circumcentre, so the longest edge, from x = 1 to x = 3, has to
  // supply the sphere.
  tri.mTriangle = {KxVector3(1, 1, 1), KxVector3(3, 1, 1), KxVector3(2, 1, 1)};  // collinear
  tri.getBoundingSphere(&s);
  expectSphere(s, {2, 1, 1}, 1);
  // With three equal points both area and edge lengths are 0; the answer must still be the point
  // itself with radius 0, not a NaN from a division.
  tri.mTriangle = {KxVector3(1, 2, 3), KxVector3(1, 2, 3), KxVector3(1, 2, 3)};
  tri.getBoundingSphere(&s);
  expectSphere(s, {1, 2, 3}, 0);
  // The centre is the centroid, inside even an obtuse triangle.
  tri.mTriangle = {KxVector3(0, 0, 0), KxVector3(10, 0, 0), KxVector3(2, 1, 0)};
  expectNear(tri.getCenter(), {4, 1.0f / 3, 0});
}

// ---- degeneracy ----

TEST(KxGeometryShape, DegenerateShapes) {
  // The rows pin down the cut-off from both sides. With edges of 10 and 0.0005 the doubled area is
  // 0.005, squared 2.5e-5, and counts as degenerate; with 0.0015 it is 0.015, squared 2.25e-4, and
  // does not. The NaN row needs a comparison written so that an unordered result reads as
  // degenerate.
  const struct {
    KxVector3 p0, p1, p2;
    bool degenerate;
  } triangles[] = {
      {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, true},                    // p0 = p1
      {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, true},                    // p1 = p2
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, true},                    // p2 = p0
      {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, true},                    // p0-p1 along p1-p2
      {{0, 0, 0}, {100, 0, 0}, {50, 0.00009f, 0}, true},          // long edges, all but parallel
      {{0, 0, 0}, {10, 0, 0}, {10, 0.0005f, 0}, true},            // a right angle at p1, twice-area squared 2.5e-5
      {{0, 0, 0}, {10, 0, 0}, {10, 0.0015f, 0}, false},           // 2.25e-4
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, false},
      {{0, 0, 0}, {1, 0, 0}, {0, std::nanf(""), 0}, true},
  };
  for (const auto& row : triangles) {
    KxGeomTriangle t;
    t.mTriangle = {row.p0, row.p1, row.p2};
    EXPECT_EQ(t.isDegenerate(), row.degenerate) << row.p2.x << " " << row.p2.y;
  }

  KxGeomLineSegment seg;
  // The two lengths bracket the limit: 0.0003 squared is 9e-8 and degenerate, 0.001 squared is
  // about 1e-6 and not.
  seg.mLineSegment = {KxVector3(1, 1, 1), KxVector3(1, 1, 1.0003f)};  // squared length 9e-8
  EXPECT_TRUE(seg.isDegenerate());
  seg.mLineSegment.p1 = KxVector3(1, 1, 1.001f);
  EXPECT_FALSE(seg.isDegenerate());
  KxGeomSphere sphere;
  // For a sphere the radius alone decides; its centre stays at the origin here.
  sphere.mSphere.r = 1e-8f;
  EXPECT_TRUE(sphere.isDegenerate());
  sphere.mSphere.r = 0.001f;
  EXPECT_FALSE(sphere.isDegenerate());
  KxGeomCapsule capsule;  // zero-filled, but a capsule is never degenerate by itself
  EXPECT_FALSE(capsule.isDegenerate());
}

// ---- transform and copy ----

TEST(KxGeometryShape, TransformedOrientedBoxKeepsItsAxesAndScalesItsExtent) {
  KxGeomOBB src = box123(), dst;
  // The scale of 2 must go into the extent and the move into the fourth row. The upper three rows
  // stay the identity, since code that uses them as directions would otherwise count the scale
  // twice.
  dst.transform(&src, scaleMove(2, {5, 0, 0}));
  for (u32 r = 0; r < 3; ++r)
    for (u32 c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(dst.mOBB.coord.m[r][c], r == c ? 1.0f : 0.0f);
  expectNear(dst.mOBB.extent, {2, 4, 6});
  expectNear(dst.getCenter(), {5, 0, 0});

  // A turned box under a turn keeps unit axes and its extent.
  KxMatrix turn;
  turn.setRotationXYZ(0.3f, -1.1f, 2.0f, KxVector3(1, 2, 3));
  KxGeomOBB turned;
  // The source is the box already moved to (5, 0, 0), so the turn acts on a centre away from the
  // origin and a mistake in the order of the product shows in the centre.
  turned.transform(&dst, turn);
  for (u32 r = 0; r < 3; ++r) {
    const KxVector3 axis(turned.mOBB.coord.m[r][0], turned.mOBB.coord.m[r][1], turned.mOBB.coord.m[r][2]);
    EXPECT_NEAR(axis.length(), 1, 1e-5f);
  }
  expectNear(turned.mOBB.extent, {2, 4, 6});
  expectNear(turned.getCenter(), turn.transformCoord({5, 0, 0}));
  // In place: the source is read before it is written.
  turned.transform(&turned, scaleMove(0.5f, {}));
  // Half of (2, 4, 6). If the extent or the rows were overwritten while still being read, the
  // aliased call would give something else.
  expectNear(turned.mOBB.extent, {1, 2, 3});
}

// A model scale of 0 reaches the box through the collision objects and the
// zone shapes: the flattened axis keeps its direction and gets extent 0.
TEST(KxGeometryShape, TransformByAZeroRowFlattensThatAxisWithoutNaN) {
  const KxGeomOBB src = box123();
  // One flattened axis, two with one of them merely tiny, all three, and a NaN lane. Each expected
  // extent is (1, 2, 3) times the row lengths, with 0 for an unusable row: the first matrix gives
  // 1 * 0, 2 * 2 and 3 * 2.
  const struct {
    KxMatrix m;
    KxVector3 extent;
  } rows[] = {
      {KxMatrix(0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1), {0, 4, 6}},
      {KxMatrix(3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1e-9f, 0, 0, 0, 0, 1), {3, 0, 0}},
      {KxMatrix(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 1), {0, 0, 0}},
      {KxMatrix(std::nanf(""), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), {0, 2, 3}},
  };
  for (const auto& row : rows) {
    KxGeomOBB dst;
    dst.transform(&src, row.m);
    // All four rows are checked, the position included, because dividing a zero row by its length
    // would put NaN into the matrix and carry it into each later product.
    for (u32 r = 0; r < 4; ++r)
      for (u32 c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(dst.mOBB.coord.m[r][c])) << r << c;
    expectNear(dst.mOBB.extent, row.extent);
    // Every axis stays a unit direction.
    for (u32 r = 0; r < 3; ++r) {
      const KxVector3 axis(dst.mOBB.coord.m[r][0], dst.mOBB.coord.m[r][1], dst.mOBB.coord.m[r][2]);
      EXPECT_NEAR(axis.length(), 1, 1e-6f);
    }
    // The bound is worked out from the matrix and extent, and one NaN in the three summed
    // components would make the whole sum NaN.
    KxAABB box;
    dst.getAABB(&box);
    EXPECT_TRUE(std::isfinite(box.minpos.x + box.maxpos.y + box.minpos.z));
  }
}

TEST(KxGeometryShape, TransformMovesPointsAndGrowsRadiiByTheLongestRow) {
  // Rows of length 1, 3 and 2 (the first over all four lanes).
  const KxMatrix m(0, 0.6f, 0, 0.8f, 3, 0, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1);
  // A sphere can't stretch along one axis alone, so its radius takes the largest of the three row
  // lengths: 2 * 3 = 6. The row of length 1 reaches that length only with its fourth lane, 0.36 +
  // 0.64.
  KxGeomSphere sphere, sphereOut;
  sphere.mSphere = {1, 1, 1, 2};
  sphereOut.transform(&sphere, m);
  expectNear(sphereOut.getCenter(), m.transformCoord({1, 1, 1}));
  EXPECT_FLOAT_EQ(sphereOut.mSphere.r, 6);

  KxGeomCapsule capsule, capsuleOut;
  capsule.mCapsule = {KxVector3(1, 0, 0), KxVector3(0, 1, 0), 0.5f};
  capsuleOut.transform(&capsule, m);
  // For (1, 0, 0) the first row plus the move gives (0 + 1, 0.6 + 2, 0 + 3); for (0, 1, 0) the
  // second row gives (3 + 1, 2, 3). The ends move as points, and only the radius uses the longest
  // row.
  expectNear(capsuleOut.mCapsule.p0, {1, 2.6f, 3});
  expectNear(capsuleOut.mCapsule.p1, {4, 2, 3});
  EXPECT_FLOAT_EQ(capsuleOut.mCapsule.r, 1.5f);

  KxGeomLineSweptSphere swept;  // shares the capsule's value
  // The swept sphere derives from the capsule and takes a plain capsule as its source. Sharing a
  // class line is what counts, as the refused cylinder in the next test shows.
  swept.transform(&capsule, m);
  EXPECT_FLOAT_EQ(swept.mCapsule.r, 1.5f);

  KxGeomTriangle tri, triOut;
  tri.mTriangle = {KxVector3(1, 0, 0), KxVector3(0, 1, 0), KxVector3(0, 0, 1)};
  triOut.transform(&tri, m);
  expectNear(triOut.mTriangle.p2, {1, 2, 5});
  KxGeomLineSegment seg, segOut;
  seg.mLineSegment = {KxVector3(0, 0, 0), KxVector3(0, 0, 1)};
  segOut.transform(&seg, m);
  expectNear(segOut.mLineSegment.p0, {1, 2, 3});
  expectNear(segOut.mLineSegment.p1, {1, 2, 5});
}

TEST(KxGeometryShape, TransformAndCopyFromAnotherClassOrNullChangeNothing) {
  // Each target starts with values that the refused call would change, such as radius 4 or extent
  // (1, 2, 3), so an ignored source can be told from a copied one.
  KxGeomSphere sphere;
  sphere.mSphere = {1, 2, 3, 4};
  KxGeomAABB box;
  box.mAABB = {KxVector3(-1, -1, -1), KxVector3(1, 1, 1)};
  KxGeomOBB obb = box123();
  KxGeomTriangle tri;
  KxGeomCylinder cyl;
  KxGeomCapsule cap;
  cap.mCapsule.r = 9;

  sphere.copy(&box);
  sphere.transform(&box, KxMatrix::IDENTITY);
  sphere.copy(nullptr);
  sphere.transform(nullptr, KxMatrix::IDENTITY);
  EXPECT_EQ(sphere.mSphere.r, 4);
  // A scale of 2 rather than the identity: if the sphere were accepted or the matrix applied
  // anyway, the extent would not stay (1, 2, 3).
  obb.transform(&sphere, scaleMove(2, {}));
  obb.copy(&tri);
  expectNear(obb.mOBB.extent, {1, 2, 3});
  cap.copy(&cyl);  // the same value layout, another class
  cap.transform(&cyl, KxMatrix::IDENTITY);
  // The cylinder is zero-filled, so taking its value by layout alone would have turned this 9 into
  // 0.
  EXPECT_EQ(cap.mCapsule.r, 9);

  // From here on the sources match their targets, which shows that the refusals above come from
  // the class check and not from a copy that does nothing.
  KxGeomSphere other;
  other.copy(&sphere);
  EXPECT_EQ(other.mSphere.x, 1);
  EXPECT_EQ(other.mSphere.r, 4);
  KxGeomAABB4 four, fourOut;
  // The last row is the one a copy of too few bytes would lose.
  four.mAABB4.row[5] = {1, 2, 3, 4};
  fourOut.copy(&four);
  EXPECT_EQ(fourOut.mAABB4.row[5], four.mAABB4.row[5]);
  KxGeomRayY rayY, rayYOut;
  rayY.mRayY = {1, 2, 3, -4};
  rayYOut.copy(&rayY);
  EXPECT_EQ(rayYOut.mRayY.dir, -4);
}

// ---- support, centre, scale, translate ----

TEST(KxGeometryShape, SupportPointsOfTheFixedCases) {
  KxGeomAABB box;
  box.mAABB = {KxVector3(-1, -2, -3), KxVector3(4, 5, 6)};
  // A positive component picks the high side, and zero or negative picks the low side: x gives 4,
  // the zero y gives -2 and the negative z gives -3.
  expectNear(box.getSupport({1, 0, -1}), {4, -2, -3});

  KxGeomCapsule capsule;  // d.p0 = d.p1: the p1 end
  capsule.mCapsule = {KxVector3(0, 0, 0), KxVector3(0, 10, 0), 2};
  expectNear(capsule.getSupport({1, 0, 0}), {2, 10, 0});
  // Both ends lie equally far along y, and the tie goes to p1 as it does for the capsule.
  KxGeomLineSegment seg;
  seg.mLineSegment = {KxVector3(-3, 1, 0), KxVector3(3, 1, 0)};
  expectNear(seg.getSupport({0, 1, 0}), {3, 1, 0});
  KxGeomTriangle tri;  // p0 and p1 tie, p2 only when strictly farther
  tri.mTriangle = {KxVector3(0, 1, 0), KxVector3(5, 1, 0), KxVector3(2, 1, 3)};
  expectNear(tri.getSupport({0, 1, 0}), {5, 1, 0});
  expectNear(tri.getSupport({0, 0, 0}), {5, 1, 0});  // a zero direction is (1, 1, 1): p2 ties with p1
  // One step farther in z breaks the tie: along (1, 1, 1) p2 now scores 2 + 1 + 4 = 7 against 5 +
  // 1 + 0 = 6 for p1.
  tri.mTriangle.p2 = KxVector3(2, 1, 4);
  expectNear(tri.getSupport({0, 0, 0}), {2, 1, 4});

  KxGeomCylinder cyl;
  cyl.mCylinder = {KxVector3(0, 0, 0), KxVector3(0, 4, 0), 1};
  // The axial part of the direction selects the p1 cap. The part across the axis is brought to
  // unit length before the radius is applied, hence a full 1 in x and not 0.707.
  expectNear(cyl.getSupport(KxVector3(1, 1, 0).normalized()), {1, 4, 0});
  // A direction along the axis has no part across it to normalise, so no rim point is preferred
  // and nothing may be divided by 0.
  expectNear(cyl.getSupport({0, -1, 0}), {0, 0, 0});  // along the axis: the cap's centre
  EXPECT_EQ(cyl.getSupport({0, 0, 1}).pad, 0.0f);

  KxGeomOBB obb = box123();
  // Local y now points along world -x. Taking its minus side, -2, therefore moves the point by +2
  // in world x, which is where the 1 + 2 below comes from.
  obb.mOBB.coord.setRotationXYZ(0, 0, KX_HALF_PI, KxVector3(1, 1, 1));  // x onto y
  // Local direction (1, 0, 0): a zero component takes the minus side.
  expectNear(obb.getSupport({0, 1, 0}), {1 + 2, 1 + 1, 1 - 3});
  expectNear(obb.getSupport({0, 0, 0}), {1 + 2, 1 + 1, 1 + 3});  // (1, 1, 1) is local (1, -1, 1)
}

TEST(KxGeometryShape, SupportWithMarginAddsTheUnitDirectionTimesTheMargin) {
  KxGeomSphere sphere;
  sphere.mSphere = {1, 2, 3, 1};
  // The default margin of 0.04 comes on top of the radius: 3 + 1 + 0.04.
  expectNear(sphere.getSupportWithMargin({0, 0, 1}), {1, 2, 3 + 1.04f});
  expectNear(sphere.getLocalSupportWithMargin({0, 0, 1}), {1, 2, 3 + 1.04f});
  sphere.setMargin(0.5f);
  EXPECT_EQ(sphere.getMargin(), 0.5f);
  // A longer direction pushes the radius out, the margin stays 0.5.
  expectNear(sphere.getSupportWithMargin({0, 2, 0}), {1, 2 + 2 + 0.5f, 3});
  // A zero direction adds neither radius nor margin and leaves the sphere's centre, unlike the
  // triangle and the oriented box above, which replace it by (1, 1, 1).
  expectNear(sphere.getSupportWithMargin({0, 0, 0}), {1, 2, 3});
  KxGeomAABB box;
  box.mAABB = {KxVector3(0, 0, 0), KxVector3(1, 1, 1)};
  expectNear(box.getLocalSupport({-1, 1, 1}), box.getSupport({-1, 1, 1}));
}

TEST(KxGeometryShape, CentresScalesAndMoves) {
  KxGeomLineSegment seg;
  seg.mLineSegment = {KxVector3(2, 2, 2), KxVector3(4, 4, 4)};
  // The segment answers the origin as its centre although its ends average to (3, 3, 3), and scale
  // leaves both ends alone; translate does move them. Callers that need the midpoint have to work
  // it out from the ends.
  expectNear(seg.getCenter(), {0, 0, 0});
  seg.scale(3);
  expectNear(seg.mLineSegment.p1, {4, 4, 4});
  seg.translate({1, 0, -1});
  expectNear(seg.mLineSegment.p0, {3, 2, 1});

  KxGeomAABB box;
  box.mAABB = {KxVector3(0, 0, 0), KxVector3(2, 4, 6)};
  box.mAABB.minpos.pad = 7;
  expectNear(box.getCenter(), {1, 2, 3});
  // An axis-aligned box ignores scale as the segment does, while its centre is the true middle of
  // its corners.
  box.scale(5);
  expectNear(box.mAABB.maxpos, {2, 4, 6});
  box.translate({1, 1, 1});
  expectNear(box.mAABB.minpos, {1, 1, 1});
  EXPECT_EQ(box.mAABB.minpos.pad, 7);  // the fourth lanes stay

  KxGeomOBB obb = box123();
  obb.mOBB.coord.m[3][0] = 2;
  // The extent doubles in place: the centre at (2, 0, 0) and the unit axes stay, in contrast to
  // the sphere and capsule below, whose positions scale about the origin.
  obb.scale(2);
  expectNear(obb.mOBB.extent, {2, 4, 6});
  expectNear(obb.getCenter(), {2, 0, 0});
  EXPECT_EQ(obb.mOBB.coord.m[0][0], 1);
  obb.translate({0, 1, 0});
  expectNear(obb.getCenter(), {2, 1, 0});

  KxGeomSphere sphere;
  sphere.mSphere = {1, 2, 3, 4};
  // Centre and radius are both multiplied, so the sphere shrinks towards the origin: (1, 2, 3)
  // becomes (0.5, 1, 1.5).
  sphere.scale(0.5f);
  expectNear(sphere.getCenter(), {0.5f, 1, 1.5f});
  EXPECT_EQ(sphere.mSphere.r, 2);

  KxGeomCapsule cap;
  cap.mCapsule = {KxVector3(0, 0, 0), KxVector3(0, 2, 0), 1};
  // The far end goes from y = 2 to y = 4 and the radius from 1 to 2, so after the move the centre
  // is (1, 2, 0).
  cap.scale(2);
  cap.translate({1, 0, 0});
  expectNear(cap.getCenter(), {1, 2, 0});
  EXPECT_EQ(cap.mCapsule.r, 2);
  KxGeomCylinder cyl;
  cyl.mCylinder = {KxVector3(0, 0, 0), KxVector3(0, 2, 0), 1};
  // A nonzero fourth lane makes the difference visible: moving a cylinder clears it, where moving
  // a box kept its 7.
  cyl.mCylinder.p0.pad = 9;
  cyl.translate({0, 0, 1});
  EXPECT_EQ(cyl.mCylinder.p0.pad, 0);  // set to 0
  expectNear(cyl.getCenter(), {0, 1, 1});

  KxGeomTriangle tri;
  tri.mTriangle = {KxVector3(0, 0, 0), KxVector3(3, 0, 0), KxVector3(0, 3, 0)};
  // The vertices become (0, 0, 0), (6, 0, 0) and (0, 6, 0), whose centroid is (2, 2, 0) before the
  // move along z.
  tri.scale(2);
  tri.translate({0, 0, 1});
  expectNear(tri.getCenter(), {2, 2, 1});
}

// ---- random shapes ----

namespace {

// Random input from a fixed seed, so a failing case number leads to the same shape on the next run
// with the same library. Adding or reordering a draw changes the shapes after it.
struct Gen {
  std::mt19937 rng;
  explicit Gen(u32 seed) : rng(seed) {}
  f32 uni(f32 a, f32 b) { return std::uniform_real_distribution<f32>(a, b)(rng); }
  // The braces matter: their elements are evaluated from left to right, so x, y and z take their
  // draws in a fixed order.
  KxVector3 point(f32 r = 3) { return {uni(-r, r), uni(-r, r), uni(-r, r)}; }
  // Draws points in a cube and keeps those inside the unit ball, so directions don't crowd towards
  // the cube's corners. Lengths up to 0.1 are dropped as well, which keeps the division well
  // conditioned.
  KxVector3 unit() {
    for (;;) {
      const KxVector3 p = point(1);
      const f32 l = p.length();
      if (l > 0.1f && l <= 1) return p * (1 / l);
    }
  }
};

using kxgeomref::V;

// Points of a sphere surface, latitude by longitude.
template <class F>
void sphereSamples(V c, double r, F f) {
  // Both steps are pi / 256, about 0.0123. The nearest sample is off by at most half a step each
  // way, which costs about 3.8e-5 of the radius in reach; at radius 1.5 that stays below the 1e-4
  // the comparison allows.
  constexpr int kLat = 256, kLon = 512;
  // Runs to kLat inclusive so that both poles are sampled, while the longitude stops one step
  // short because 2 pi repeats 0.
  for (int i = 0; i <= kLat; ++i) {
    const double th = M_PI * i / kLat;
    for (int j = 0; j < kLon; ++j) {
      const double ph = 2 * M_PI * j / kLon;
      f(c + V{std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)} * r);
    }
  }
}

// Samples of every surface point that can be farthest: a capsule's end
// spheres, a cylinder's two rims, a polytope's corners.
struct Sampled {
  std::vector<V> points;
  // The brute-force answer to a support query: the largest projection on d. The reach is returned
  // rather than the point, since several points may share it; without points the result is the
  // starting -1e300.
  double maxAlong(V d) const {
    double best = -1e300;
    for (const V& p : points) best = std::max(best, kxgeomref::dot(d, p));
    return best;
  }
};

// Builds two unit vectors across the axis and walks both circles with them. The ends must differ,
// because a zero axis leaves nothing to normalise.
void rims(Sampled& s, V p0, V p1, double r) {
  const V axis = p1 - p0;
  // The helper direction must not run along the axis, or the cross product vanishes. x serves
  // unless the axis is within about 26 degrees of it; for the axis (10, 0, 0) the test 10 < 9
  // fails and y is used.
  const V u = kxgeomref::cross(axis, std::fabs(axis.x) < 0.9 * std::sqrt(kxgeomref::dot(axis, axis)) ? V{1, 0, 0} : V{0, 1, 0});
  const V a = u * (1 / std::sqrt(kxgeomref::dot(u, u)));
  const V bRaw = kxgeomref::cross(axis, a);
  const V b = bRaw * (1 / std::sqrt(kxgeomref::dot(bRaw, bRaw)));
  for (int k = 0; k < 20000; ++k) {
    const double t = 2 * M_PI * k / 20000;
    const V off = (a * std::cos(t) + b * std::sin(t)) * r;
    s.points.push_back(p0 + off);
    s.points.push_back(p1 + off);
  }
}

}  // namespace

TEST(KxGeometryShape, SupportOfEveryConvexClassIsTheFarthestSampledPoint) {
  Gen gen(2024);
  using kxgeomref::v;
  for (int shape = 0; shape < 8; ++shape) {
    for (int n = 0; n < 6; ++n) {
      KxGeomAABB aabb;
      KxGeomCapsule capsule;
      KxGeomLineSweptSphere swept;
      KxGeomCylinder cyl;
      KxGeomLineSegment seg;
      KxGeomOBB obb;
      KxGeomSphere sphere;
      KxGeomTriangle tri;
      // Points at one of the locals above, which live until the end of this pass; being fresh each
      // time, they carry the default margin.
      const KxGeomConvex* g = nullptr;
      Sampled s;
      switch (shape) {
        case 0: {
          const KxVector3 a = gen.point(), b = gen.point();
          // Two random corners are sorted by component, since the box needs minpos no larger than
          // maxpos on each axis.
          aabb.mAABB = {KxVector3(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)),
                        KxVector3(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z))};
          // The three bits of i choose high or low for x, y and z; i = 5 takes the high x, low y
          // and high z.
          for (int i = 0; i < 8; ++i)
            s.points.push_back({i & 1 ? aabb.mAABB.maxpos.x : aabb.mAABB.minpos.x,
                                i & 2 ? aabb.mAABB.maxpos.y : aabb.mAABB.minpos.y,
                                i & 4 ? aabb.mAABB.maxpos.z : aabb.mAABB.minpos.z});
          g = &aabb;
          break;
        }
        case 1:
        case 2: {
          // The swept sphere is filled and sampled through its base, but the query later goes
          // through its own virtual functions.
          KxGeomCapsule& c = shape == 1 ? capsule : swept;
          c.mCapsule = {gen.point(), gen.point(), gen.uni(0.1f, 1.2f)};
          // Full spheres at both ends suffice: the side between them never reaches farther than
          // the farther end does.
          sphereSamples(v(c.mCapsule.p0), c.mCapsule.r, [&](V p) { s.points.push_back(p); });
          sphereSamples(v(c.mCapsule.p1), c.mCapsule.r, [&](V p) { s.points.push_back(p); });
          g = &c;
          break;
        }
        case 3:
          cyl.mCylinder = {gen.point(), gen.point(), gen.uni(0.1f, 1.5f)};
          // Caps are flat, so the farthest point in any direction can be found on a rim, and the
          // cap's inside needs no samples.
          rims(s, v(cyl.mCylinder.p0), v(cyl.mCylinder.p1), cyl.mCylinder.r);
          g = &cyl;
          break;
        case 4:
          seg.mLineSegment = {gen.point(), gen.point()};
          s.points = {v(seg.mLineSegment.p0), v(seg.mLineSegment.p1)};
          g = &seg;
          break;
        case 5: {
          const KxVector3 c = gen.point();
          obb.mOBB.coord.setRotationXYZ(gen.uni(-3, 3), gen.uni(-3, 3), gen.uni(-3, 3), c);
          obb.mOBB.extent = KxVector3(gen.uni(0.1f, 2), gen.uni(0.1f, 2), gen.uni(0.1f, 2));
          // Corners are the signed extents taken through the box's matrix, which makes the
          // reference independent of how the support turns the direction into local space.
          const KxVector3& e = obb.mOBB.extent;
          for (int i = 0; i < 8; ++i)
            s.points.push_back(v(obb.mOBB.coord.transformCoord({i & 1 ? e.x : -e.x, i & 2 ? e.y : -e.y, i & 4 ? e.z : -e.z})));
          g = &obb;
          break;
        }
        case 6: {
          const KxVector3 c = gen.point();
          sphere.mSphere = {c.x, c.y, c.z, gen.uni(0.1f, 1.5f)};
          sphereSamples(v(c), sphere.mSphere.r, [&](V p) { s.points.push_back(p); });
          g = &sphere;
          break;
        }
        default:
          tri.mTriangle = {gen.point(), gen.point(), gen.point()};
          s.points = {v(tri.mTriangle.p0), v(tri.mTriangle.p1), v(tri.mTriangle.p2)};
          g = &tri;
          break;
      }
      for (int k = 0; k < 20; ++k) {
        const KxVector3 d = gen.unit();
        // Projections are compared, not points, because a direction square to an edge or face has
        // many equally far points.
        const double got = kxgeomref::dot(v(d), v(g->getSupport(d)));
        ASSERT_NEAR(got, s.maxAlong(v(d)), 1e-4) << g->getDTI()->getName() << " case " << n;
        // The margin form lies the margin farther out.
        const double withMargin = kxgeomref::dot(v(d), v(g->getSupportWithMargin(d)));
        // d has unit length, so the two projections must differ by exactly the margin, up to
        // rounding.
        ASSERT_NEAR(withMargin - got, g->getMargin(), 1e-5);
      }
    }
  }
}

TEST(KxGeometryShape, TriangleSpheresHoldTheirVerticesAndNeverExceedTheCircumsphere) {
  Gen gen(77);
  using namespace kxgeomref;
  int acute = 0, other = 0;
  for (int n = 0; n < 20000; ++n) {
    KxGeomTriangle tri;
    tri.mTriangle = {gen.point(), gen.point(), gen.point()};
    // Every fourth triangle has p2 near the line through p0 and p1, before, between or beyond
    // them, with up to 0.01 of scatter per axis. These near-flat cases are where a circumcentre
    // formula loses precision.
    if (n % 4 == 0) tri.mTriangle.p2 = tri.mTriangle.p0 + (tri.mTriangle.p1 - tri.mTriangle.p0) * gen.uni(-1, 2) +
                                       gen.point(0.01f);  // thin ones
    KxSphere s;
    tri.getBoundingSphere(&s);
    const V c{s.x, s.y, s.z}, a = v(tri.mTriangle.p0), b = v(tri.mTriangle.p1), d = v(tri.mTriangle.p2);
    // The slack is partly relative and partly absolute, since the sphere is in single precision
    // and the check in double.
    for (V p : {a, b, d}) ASSERT_LE(std::sqrt(distSq(p, c)), s.r * (1 + 1e-6) + 1e-6) << n;
    // The circumradius in double: |ab| |bc| |ca| / (2 |ab x ac|).
    const double twiceArea = std::sqrt(dot(cross(b - a, d - a), cross(b - a, d - a)));
    // For sides 3, 4 and 5 the doubled area is 12 and the formula gives 60 / 24 = 2.5, half the
    // hypotenuse.
    const double R = std::sqrt(distSq(a, b) * distSq(b, d) * distSq(d, a)) / (2 * twiceArea);
    ASSERT_LE(s.r, R * (1 + 1e-5)) << n;
    // All three corner angles must be strictly below 90 degrees; a right angle gives a dot product
    // of 0 and counts as other.
    const bool isAcute = dot(b - a, d - a) > 0 && dot(a - b, d - b) > 0 && dot(a - d, b - d) > 0;
    if (isAcute) {
      // Together with the upper bound above, this demands the circumsphere itself for acute
      // triangles, while the others may be smaller.
      EXPECT_NEAR(s.r, R, 1e-4 * R) << n;
      ++acute;
    } else {
      ++other;
    }
  }
  // Guards the test itself: a generator that yielded mostly one kind would leave one of the two
  // rules all but unchecked.
  EXPECT_GT(acute, 1000);
  EXPECT_GT(other, 1000);
}
