// Triangle contact tests: rows worked out by hand (the thresholds at their
// edges), triangles without area against every partner, bad inputs, and
// seeded random shapes against double-precision references computed here:
// the closest point of a triangle by its Voronoi regions, segment distances
// as the least of edge-segment and end-face distances with a crossing check,
// and a thirteen-axis box-triangle separation.
#include "engine/geometry/KxGeomTriangleContact.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>

#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/engine/geometry/GeomContactSupport.h"
#include "tests/engine/geometry/GeomDistanceReference.h"

namespace {

using kxgeomref::V;
using kxgeomtest::Rec;

// z = 0, normal +z; the legs along x and y are 2 long.
const KxTriangle kTri{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
// Either side of kTri's plane: a record on the +z side expects kUp, one that leaves through the -z
// side expects kDown.
const KxVector3 kUp{0, 0, 1}, kDown{0, 0, -1};
// Half extent 1 about the origin, so the height of a flat triangle over the top face is simply its
// z minus 1.
const KxAABB kCube{{-1, -1, -1}, {1, 1, 1}};

// One record and one parameter: point, line, ray and segment tests.
struct PathRow {
  // Handed to SCOPED_TRACE, so a failed expectation names its row.
  const char* what;
  // Called twice per row, first with real outputs and then with two nulls, so a row has to pass
  // both pointers straight on and keep no state between calls.
  std::function<bool(KxContactInfo*, f32*)> run;
  Rec want;
  // A length from the line's or segment's start, not a fraction: the segment from z = 1 to z = -1
  // is 2 long and meets the plane at 1, not 0.5. Point rows ignore the pointer and list 0, which
  // relies on the poisoned float lying within 1e-5 of zero.
  f32 param;
  // The answer, where it differs from the record's hit flag (the point test
  // never sets it; a segment in the plane by an edge touches without a hit).
  int result = -1;
};

TEST(GeomTriangleContact, PointLineRayAndSegmentRows) {
  // r2 is one component of a unit diagonal in the plane. s5 is the distance from (4, -1, 0), where
  // the last line row meets the plane, to vertex p1 at (2, 0, 0): sqrt(2 * 2 + 1 * 1).
  const f32 r2 = std::sqrt(0.5f), s5 = std::sqrt(5.0f);
  // The middle of edge p1-p2 moved 0.01 outward along its unit normal. The squared distance is
  // 0.0001, inside the 0.001 band, so the point test has to answer true.
  const KxVector3 outP1P2 = KxVector3(1, 1, 0) + KxVector3(r2, r2, 0) * 0.01f;
  // A negative distance is a depth. Where a line misses, the record's point lies on the line and
  // the normal leads to the triangle; where a ray or segment misses, the point lies on the
  // triangle and the normal leads away from it. A crossing at (0.5, 0.5) is 0.5 from both p0-p1
  // and p2-p0, and the rows pin the choice to p2-p0.
  const PathRow rows[] = {
      // Touching within squared distance 0.001 of an edge, in the plane.
      {"point 0.01 beyond edge p0-p1",
       [](KxContactInfo* r, f32*) { return isHitTrianglePointContact(kTri, {1, -0.01f, 0}, r); },
       {{1, 0, 0}, kUp, 0, 0, false}, 0, 1},
      {"point 0.01 beyond edge p1-p2",
       [&](KxContactInfo* r, f32*) { return isHitTrianglePointContact(kTri, outP1P2, r); },
       {{1, 1, 0}, kUp, 0, 0, false}, 0, 1},
      {"point 0.01 beyond edge p2-p0",
       [](KxContactInfo* r, f32*) { return isHitTrianglePointContact(kTri, {-0.01f, 1, 0}, r); },
       {{0, 1, 0}, kUp, 0, 0, false}, 0, 1},
      // Over the face: within 0.001 of the plane touches.
      {"point 0.0009 above the face",
       [](KxContactInfo* r, f32*) { return isHitTrianglePointContact(kTri, {0.5f, 0.5f, 0.0009f}, r); },
       {{0.5f, 0.5f, 0.0009f}, kUp, 0, 0, false}, 0, 1},
      {"point 0.002 above the face",
       [](KxContactInfo* r, f32*) { return isHitTrianglePointContact(kTri, {0.5f, 0.5f, 0.002f}, r); },
       {{0.5f, 0.5f, 0}, kUp, 0.002f, 0, false}, 0},
      {"point 0.002 below the face",
       [](KxContactInfo* r, f32*) { return isHitTrianglePointContact(kTri, {0.5f, 0.5f, -0.002f}, r); },
       {{0.5f, 0.5f, 0}, kDown, 0.002f, 0, false}, 0},
      {"point beyond vertex p1",
       [](KxContactInfo* r, f32*) { return isHitTrianglePointContact(kTri, {3, -1, 0}, r); },
       {{2, 0, 0}, {r2, -r2, 0}, std::sqrt(2.0f), 0, false}, 0},

      // Lines: parallel falls back to the origin's point test with t 0.
      {"line parallel to the plane",
       [](KxContactInfo* r, f32* t) { return isHitTriangleLineContact(kTri, {{0.5f, 0.5f, 0.5f}, {1, 0, 0}}, r, t); },
       {{0.5f, 0.5f, 0}, kUp, 0.5f, 0, false}, 0},
      {"line through the middle",
       [](KxContactInfo* r, f32* t) { return isHitTriangleLineContact(kTri, {{0.5f, 0.5f, -1}, {0, 0, 1}}, r, t); },
       {{0, 0.5f, 0}, {-1, 0, 0}, -0.5f, 0, true}, 1},
      {"line beside edge p0-p1",
       [](KxContactInfo* r, f32* t) { return isHitTriangleLineContact(kTri, {{1, -1, -1}, {0, 0, 1}}, r, t); },
       {{1, -1, 0}, {0, 1, 0}, 1, 0, false}, 1},
      {"line beyond vertex p1",
       [](KxContactInfo* r, f32* t) { return isHitTriangleLineContact(kTri, {{4, -1, -5}, {0, 0, 1}}, r, t); },
       {{4, -1, 0}, KxVector3(-2, 1, 0) * (1 / s5), s5, 0, false}, 5},

      // Rays: the plane nearer than the edge reports the crossing itself.
      {"ray 0.1 before the plane, edge 0.5 away",
       [](KxContactInfo* r, f32* t) { return isHitTriangleRayContact(kTri, {{0.5f, 0.5f, -0.1f}, {0, 0, 1}}, r, t); },
       {{0.5f, 0.5f, 0}, kUp, -0.1f, 0, true}, 0.1f},
      {"ray 1 before the plane takes the edge",
       [](KxContactInfo* r, f32* t) { return isHitTriangleRayContact(kTri, {{0.5f, 0.5f, -1}, {0, 0, 1}}, r, t); },
       {{0, 0.5f, 0}, {-1, 0, 0}, -0.5f, 0, true}, 1},
      {"ray pointing away",
       [](KxContactInfo* r, f32* t) { return isHitTriangleRayContact(kTri, {{0.5f, 0.5f, -0.1f}, {0, 0, -1}}, r, t); },
       {{0.5f, 0.5f, 0}, kDown, 0.1f, 0, false}, 0},

      // Segments in the plane, crossing it, apart, and without length.
      {"segment parallel at 0.0005, p0 over the face",
       [](KxContactInfo* r, f32* t) {
         // Both ends are over the face at the same height, so either would do; the row pins the
         // answer to p0 with parameter 0.
         return isHitTriangleSegmentContact(kTri, {{0.2f, 0.2f, 0.0005f}, {1, 0.5f, 0.0005f}}, r, t);
       },
       {{0.2f, 0.2f, 0.0005f}, kUp, 0, 0, true}, 0},
      {"segment in the plane, p1 over the face",
       [](KxContactInfo* r, f32* t) { return isHitTriangleSegmentContact(kTri, {{-1, 0.5f, 0}, {0.5f, 0.5f, 0}}, r, t); },
       {{0.5f, 0.5f, 0}, kUp, 0, 0, true}, 1.5f},
      {"segment in the plane beside p1",
       [](KxContactInfo* r, f32* t) { return isHitTriangleSegmentContact(kTri, {{3, 0, 0}, {3, 2, 0}}, r, t); },
       {{2, 0, 0}, {1, 0, 0}, 1, 0, false}, 0},
      {"segment in the plane touching edge p0-p1",
       [](KxContactInfo* r, f32* t) { return isHitTriangleSegmentContact(kTri, {{1, -0.01f, 0}, {1, -1, 0}}, r, t); },
       {{1, 0, 0}, {0, 1, 0}, 0, 0, true}, 0, 0},
      {"segment through the middle: out across edge p2-p0",
       [](KxContactInfo* r, f32* t) {
         // Each end is 1 from the plane but the nearest edge is only 0.5 from the crossing, so the
         // shorter way out is across the edge, with depth -0.5.
         return isHitTriangleSegmentContact(kTri, {{0.5f, 0.5f, 1}, {0.5f, 0.5f, -1}}, r, t);
       },
       {{0, 0.5f, 0}, {-1, 0, 0}, -0.5f, 0, true}, 1},
      {"segment barely through: the plane push-out",
       [](KxContactInfo* r, f32* t) {
         // Here p0 is only 0.1 past the plane, less than the 0.5 to an edge. Pulling that end back
         // is the shorter way out, which gives depth -0.1 and parameter 0.
         return isHitTriangleSegmentContact(kTri, {{0.5f, 0.5f, 0.1f}, {0.5f, 0.5f, -1}}, r, t);
       },
       {{0.5f, 0.5f, 0}, kDown, -0.1f, 0, true}, 0},
      {"segment through edge p0-p1 with the edge rule",
       [](KxContactInfo* r, f32* t) {
         // The crossing lies exactly on the edge, so the depth is 0 and the normal still has to
         // come out as the edge's outward direction. The nulls show that the normal and both
         // heights are optional.
         return isHitTriangleSegmentContactEx(kTri, {{1, 0, 1}, {1, 0, -1}}, nullptr, nullptr, nullptr, r, t, true);
       },
       {{1, 0, 0}, {0, -1, 0}, 0, 0, true}, 1},
      {"segment above the face",
       [](KxContactInfo* r, f32* t) { return isHitTriangleSegmentContact(kTri, {{0.5f, 0.5f, 1}, {0.5f, 0.5f, 2}}, r, t); },
       {{0.5f, 0.5f, 0}, kUp, 1, 0, false}, 0},
      {"segment crossing the plane beside edge p0-p1",
       [](KxContactInfo* r, f32* t) { return isHitTriangleSegmentContact(kTri, {{1, -1, 1}, {1, -1, -1}}, r, t); },
       {{1, 0, 0}, {0, -1, 0}, 1, 0, false}, 1},
      {"segment without length over the face",
       [](KxContactInfo* r, f32* t) {
         // Equal ends give no direction to divide by, so this must come down to a point test: a
         // height of 0.0005 is within 0.001 and hits.
         return isHitTriangleSegmentContact(kTri, {{0.5f, 0.5f, 0.0005f}, {0.5f, 0.5f, 0.0005f}}, r, t);
       },
       {{0.5f, 0.5f, 0.0005f}, kUp, 0, 0, true}, 0},
      {"segment without length above the face",
       [](KxContactInfo* r, f32* t) {
         // The same degenerate segment outside the band: no hit, with the full height of 1 as its
         // distance.
         return isHitTriangleSegmentContact(kTri, {{0.5f, 0.5f, 1}, {0.5f, 0.5f, 1}}, r, t);
       },
       {{0.5f, 0.5f, 0}, kUp, 1, 0, false}, 0},
  };
  // The outputs start poisoned, so a field that the test under check fails to write shows up as a
  // wrong value instead of passing as a leftover zero.
  for (const PathRow& r : rows) {
    SCOPED_TRACE(r.what);
    KxContactInfo rec = kxgeomtest::poisoned();
    f32 t = kxgeomtest::poisonedFloat();
    // With result at -1 the return value must equal the expected hit flag. A point 0.01 beyond an
    // edge sets result to 1, because the call answers true while its record keeps hit false.
    const bool result = r.result < 0 ? r.want.hit : r.result == 1;
    EXPECT_EQ(r.run(&rec, &t), result);
    kxgeomtest::expectRecord(rec, r.want);
    EXPECT_NEAR(t, r.param, 1e-5f);
    // Asking for no outputs must not change the answer.
    EXPECT_EQ(r.run(nullptr, nullptr), result);
  }
}

// The segment form's extra outputs: the normal and both end heights.
TEST(GeomTriangleContact, SegmentExWritesNormalAndHeights) {
  // kTri lies in z = 0 with a unit normal along +z, so the signed heights are the ends' own z
  // values, 3 and -1. Starting them at 0 makes an unwritten height fail.
  KxVector3 n;
  f32 h0 = 0, h1 = 0;
  isHitTriangleSegmentContactEx(kTri, {{0.5f, 0.5f, 3}, {0.5f, 0.5f, -1}}, &n, &h0, &h1, nullptr, nullptr, false);
  kxgeomtest::expectNear(n, kUp);
  EXPECT_FLOAT_EQ(h0, 3);
  EXPECT_FLOAT_EQ(h1, -1);
}

// Two records: sphere, capsule, box and oriented box.
struct PairRow {
  const char* what;
  // The first record belongs to the triangle and the second to its partner; both may be null, as
  // the second call of each row does.
  std::function<bool(KxContactInfo*, KxContactInfo*)> run;
  // The expected return value, kept apart from the hit flags that the two records carry.
  bool hit;
  Rec a, b;
};

TEST(GeomTriangleContact, SphereCapsuleAndBoxRows) {
  // e is the gap of the sphere beyond p1: its centre (3, -1, 0) is sqrt(2) from (2, 0, 0), less
  // the radius of 1.
  const f32 r2 = std::sqrt(0.5f), e = std::sqrt(2.0f) - 1;
  // Large enough to reach past the cube's sides, so sinking 0.1 below the top face is the cheapest
  // way out and the contact point has to be cut back to the cube's corner at (-1, -1).
  const KxTriangle lid{{-3, -3, 0.9f}, {3, -3, 0.9f}, {-3, 3, 0.9f}};
  // Lies exactly in the top face, so it fixes that a distance of 0 to a box counts as a hit.
  const KxTriangle onTop{{-0.5f, -0.5f, 1}, {0.5f, -0.5f, 1}, {-0.5f, 0.5f, 1}};
  // The two records of a pair share one distance and have opposite normals, and each point lies on
  // its own shape. For the first row the centre is 0.8 up with radius 1: the distance is 0.8 - 1 =
  // -0.2, and the sphere's point is its lowest, at z = -0.2.
  const PairRow rows[] = {
      {"sphere over the face",
       [](KxContactInfo* a, KxContactInfo* b) { return isHitTriangleSphereContact(kTri, {0.5f, 0.5f, 0.8f, 1}, a, b); },
       true, {{0.5f, 0.5f, 0}, kUp, -0.2f, 0, true}, {{0.5f, 0.5f, -0.2f}, kDown, -0.2f, 0, true}},
      {"sphere within 0.001 of touching",
       [](KxContactInfo* a, KxContactInfo* b) {
         // A hit does not imply a negative distance: the gap 1.0005 - 1 = 0.0005 is inside the
         // touching band and is reported as it is.
         return isHitTriangleSphereContact(kTri, {0.5f, 0.5f, 1.0005f, 1}, a, b);
       },
       true, {{0.5f, 0.5f, 0}, kUp, 0.0005f, 0, true}, {{0.5f, 0.5f, 0.0005f}, kDown, 0.0005f, 0, true}},
      {"sphere beyond vertex p1",
       [](KxContactInfo* a, KxContactInfo* b) { return isHitTriangleSphereContact(kTri, {3, -1, 0, 1}, a, b); },
       false, {{2, 0, 0}, {r2, -r2, 0}, e, 0, false}, {{3 - r2, -1 + r2, 0}, {-r2, r2, 0}, e, 0, false}},
      {"capsule of radius 0.5 passing 0.4 above",
       [](KxContactInfo* a, KxContactInfo* b) {
         // The whole axis runs parallel over the face, so every point of it is equally near; the
         // row pins the contact under the first end. The depth is 0.4 - 0.5 = -0.1.
         return isHitTriangleCapsuleContact(kTri, {{0.2f, 0.5f, 0.4f}, {1.2f, 0.5f, 0.4f}, 0.5f}, a, b);
       },
       true, {{0.2f, 0.5f, 0}, kUp, -0.1f, 0, true}, {{0.2f, 0.5f, -0.1f}, kDown, -0.1f, 0, true}},
      {"capsule through edge p0-p1 pushed out across it",
       [](KxContactInfo* a, KxContactInfo* b) {
         // The axis meets the edge itself, at depth 0, and the radius adds the rest: -0.5. The
         // capsule's point is the one reaching furthest into the triangle, (1, 0.5, 0), not the
         // one outside it.
         return isHitTriangleCapsuleContact(kTri, {{1, 0, 1}, {1, 0, -1}, 0.5f}, a, b);
       },
       true, {{1, 0, 0}, {0, -1, 0}, -0.5f, 0, true}, {{1, 0.5f, 0}, {0, 1, 0}, -0.5f, 0, true}},
      {"capsule without an axis is the sphere",
       [](KxContactInfo* a, KxContactInfo* b) {
         // Repeats the numbers of the first sphere row, so both tests must give the same records
         // when the axis has no length.
         return isHitTriangleCapsuleContact(kTri, {{0.5f, 0.5f, 0.8f}, {0.5f, 0.5f, 0.8f}, 1}, a, b);
       },
       true, {{0.5f, 0.5f, 0}, kUp, -0.2f, 0, true}, {{0.5f, 0.5f, -0.2f}, kDown, -0.2f, 0, true}},
      {"capsule beside the triangle",
       [](KxContactInfo* a, KxContactInfo* b) {
         // The axis stands 2 from edge p2-p0 and the radius takes 0.5 of that, which leaves 1.5
         // and puts the capsule's point at x = -1.5.
         return isHitTriangleCapsuleContact(kTri, {{-2, 1, -1}, {-2, 1, 1}, 0.5f}, a, b);
       },
       false, {{0, 1, 0}, {-1, 0, 0}, 1.5f, 0, false}, {{-1.5f, 1, 0}, {1, 0, 0}, 1.5f, 0, false}},
      {"triangle touching a box face from outside",
       [&](KxContactInfo* a, KxContactInfo* b) { return isHitTriangleAABBContact(onTop, kCube, a, b); },
       true, {{-0.5f, -0.5f, 1}, kDown, 0, 0, true}, {{-0.5f, -0.5f, 1}, kUp, 0, 0, true}},
      {"triangle 0.1 into the box's top",
       [&](KxContactInfo* a, KxContactInfo* b) { return isHitTriangleAABBContact(lid, kCube, a, b); },
       true, {{-1, -1, 0.9f}, kDown, -0.1f, 0, true}, {{-1, -1, 1}, kUp, -0.1f, 0, true}},
      {"triangle above the box",
       [](KxContactInfo* a, KxContactInfo* b) {
         return isHitTriangleAABBContact({{-0.5f, -0.5f, 3}, {0.5f, -0.5f, 3}, {-0.5f, 0.5f, 3}}, kCube, a, b);
       },
       false, {{-0.5f, -0.5f, 3}, kDown, 2, 0, false}, {{-0.5f, -0.5f, 1}, kUp, 2, 0, false}},
      {"triangle beside the box's edge, apart by an edge axis",
       [](KxContactInfo* a, KxContactInfo* b) {
         // The triangle lies in the plane x + y = 3 and the cube's nearest edge is x = y = 1, so
         // the gap is (3 - 2) / sqrt(2) = r2. The ranges along x, y and z all overlap, so the
         // box's face axes alone would report a hit.
         return isHitTriangleAABBContact({{3, 0, -5}, {3, 0, 5}, {0, 3, 0}}, kCube, a, b);
       },
       false, {{1.5f, 1.5f, -1}, {-r2, -r2, 0}, r2, 0, false}, {{1, 1, -1}, {r2, r2, 0}, r2, 0, false}},
  };
  // As with the path rows, poisoned records expose unwritten fields, and the second run checks
  // that null records leave the answer alone.
  for (const PairRow& r : rows) {
    SCOPED_TRACE(r.what);
    KxContactInfo a = kxgeomtest::poisoned(), b = kxgeomtest::poisoned();
    EXPECT_EQ(r.run(&a, &b), r.hit);
    kxgeomtest::expectRecord(a, r.a);
    kxgeomtest::expectRecord(b, r.b);
    EXPECT_EQ(r.run(nullptr, nullptr), r.hit);
  }
}

// Turned a quarter about Y, an oriented box answers as the axis-aligned box
// it covers, its records in the world.
TEST(GeomTriangleContact, OrientedBoxTurnedAboutYMatchesTheAlignedBox) {
  // The matrix rows send local x to -z and local z to x, so the half extents 1, 0.5, 2 become 2,
  // 0.5, 1 in the world. About the centre (0.5, 0, 0) that covers x from -1.5 to 2.5, which is the
  // box below; changing one means changing the other.
  const KxOBB turned{KxMatrix(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0.5f, 0, 0, 1), {1, 0.5f, 2}};
  const KxAABB same{{-1.5f, -0.5f, -1}, {2.5f, 0.5f, 1}};
  const KxTriangle tris[] = {
      {{-3, 0.3f, -2.5f}, {3, 0.2f, -3}, {-2, 0.35f, 3}},  // cuts through the slab
      {{0, 2, 0}, {1, 3, 0.2f}, {0.1f, 2, 1}},             // above it
      {{2, -0.1f, 0.5f}, {3, 0.2f, 0.4f}, {2.2f, 1, 2}},   // through a corner
  };
  for (const KxTriangle& t : tris) {
    KxContactInfo a1, b1, a2, b2;
    // The aligned test serves as the reference here, so this checks only the way into the box's
    // frame and back, not the contact rules themselves.
    const bool hit = isHitTriangleAABBContact(t, same, &a1, &b1);
    EXPECT_EQ(isHitTriangleOBBContact(t, turned, &a2, &b2), hit);
    for (auto [got, want] : {std::pair{a2, a1}, std::pair{b2, b1}}) {
      kxgeomtest::expectNear(got.mPos, want.mPos, 1e-5f);
      kxgeomtest::expectNear(got.mNormal, want.mNormal, 1e-5f);
      EXPECT_NEAR(got.mDistance, want.mDistance, 1e-5f);
      EXPECT_EQ(got.mHit, want.mHit);
    }
  }
}

// The classes reach the tests through their contact slots: the triangle
// with its own record, each partner with the partner's.
TEST(GeomTriangleContact, ClassSlotsReachTheTests) {
  KxGeomTriangle tri;
  tri.mTriangle = kTri;
  // Calling through the base reference makes the lookup use KxGeometry's overloads and the class's
  // overrides, as a caller holding only a KxGeometry would.
  const KxGeometry& g = tri;
  const KxSphere sphere{0.5f, 0.5f, 0.8f, 1};
  const KxCapsule capsule{{0.2f, 0.5f, 0.4f}, {1.2f, 0.5f, 0.4f}, 0.5f};
  const KxAABB box{{0.2f, 0.2f, -0.5f}, {0.6f, 0.6f, 0.1f}};
  const KxOBB obb{KxMatrix(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 1), {0.2f, 0.3f, 0.1f}};
  const KxLine line{{0.5f, 0.5f, -1}, {0, 0, 1}};
  const KxRay ray{{0.5f, 0.5f, -0.1f}, {0, 0, 1}};
  const KxLineSegment seg{{0.5f, 0.5f, 1}, {0.5f, 0.5f, -1}};
  // Both records are taken by reference on purpose. The calls in the same argument list fill them,
  // and all arguments are evaluated before the body runs, so the body reads the filled records
  // whatever the order. Taken by value, a record could be copied before its call had written it.
  auto same = [](bool gotHit, const KxContactInfo& got, bool wantHit, const KxContactInfo& want) {
    EXPECT_EQ(gotHit, wantHit);
    EXPECT_TRUE(kxgeomtest::sameRecord(got, want));
  };
  KxContactInfo got = kxgeomtest::poisoned(), want = kxgeomtest::poisoned();
  // The point lies in the plane 0.01 beyond an edge, where the return value is true but the
  // record's hit flag is false, so a slot that returned the flag instead would be caught.
  same(g.isHitContact(KxVector3(1, -0.01f, 0), &got), got, isHitTrianglePointContact(kTri, {1, -0.01f, 0}, &want), want);
  same(g.isHitContact(line, &got), got, isHitTriangleLineContact(kTri, line, &want, nullptr), want);
  same(g.isHitContact(ray, &got), got, isHitTriangleRayContact(kTri, ray, &want, nullptr), want);
  same(g.isHitContact(seg, &got), got, isHitTriangleSegmentContact(kTri, seg, &want, nullptr), want);
  same(g.isHitContact(sphere, &got), got, isHitTriangleSphereContact(kTri, sphere, &want, nullptr), want);
  same(g.isHitContact(capsule, &got), got, isHitTriangleCapsuleContact(kTri, capsule, &want, nullptr), want);
  same(g.isHitContact(box, &got), got, isHitTriangleAABBContact(kTri, box, &want, nullptr), want);
  same(g.isHitContact(obb, &got), got, isHitTriangleOBBContact(kTri, obb, &want, nullptr), want);

  // Now the partner is the object and the triangle the argument, so the expected record is the
  // second one, with the opposite normal.
  KxGeomSphere sp;
  sp.mSphere = sphere;
  KxGeomCapsule cp;
  cp.mCapsule = capsule;
  KxGeomLineSweptSphere sw;
  sw.mCapsule = capsule;
  KxGeomAABB bx;
  bx.mAABB = box;
  KxGeomOBB ob;
  ob.mOBB = obb;
  same(static_cast<const KxGeometry&>(sp).isHitContact(kTri, &got), got,
       isHitTriangleSphereContact(kTri, sphere, nullptr, &want), want);
  // Both classes hold the same capsule and must give identical answers.
  for (const KxGeometry* c : {static_cast<const KxGeometry*>(&cp), static_cast<const KxGeometry*>(&sw)})
    same(c->isHitContact(kTri, &got), got, isHitTriangleCapsuleContact(kTri, capsule, nullptr, &want), want);
  same(static_cast<const KxGeometry&>(bx).isHitContact(kTri, &got), got,
       isHitTriangleAABBContact(kTri, box, nullptr, &want), want);
  same(static_cast<const KxGeometry&>(ob).isHitContact(kTri, &got), got,
       isHitTriangleOBBContact(kTri, obb, nullptr, &want), want);
  // The slot also has to accept a null record.
  EXPECT_TRUE(g.isHitContact(sphere, nullptr));
}

// ---- references in double precision ----

struct Ref {
  // Tries the corner and edge regions in turn and falls through to the face. For kTri and p = (1,
  // -1, 0): d1 = 2, d2 = -2, d3 = -2, d4 = -2, so vc = -8 and the answer is a + ab * 2 / 4 = (1,
  // 0, 0). The triangle must have area, which pointDist checks first.
  static V closestOnTriangle(V p, const KxTriangle& t) {
    const V a = kxgeomref::v(t.p0), b = kxgeomref::v(t.p1), c = kxgeomref::v(t.p2);
    using kxgeomref::dot;
    const V ab = b - a, ac = c - a, ap = p - a;
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const V bp = p - b;
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    // vc, and vb and va below, are the unscaled weights of c, b and a. A weight of zero or less
    // means p lies on or beyond the edge opposite that vertex.
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const V cp = p - c;
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    // d4 - d3 is the projection of b-to-p on the edge from b to c, and d5 - d6 that of c-to-p on
    // the way back. Their sum is the edge's squared length, so the quotient is the fraction from
    // b.
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // The three weights add up to the squared length of the triangle's cross product, so this
    // divides by zero for a triangle without area.
    const double den = 1 / (va + vb + vc);
    return a + ab * (vb * den) + ac * (vc * den);
  }
  static double pointDist(V p, const KxTriangle& t) {
    using namespace kxgeomref;
    // The squared cross product falls with the fourth power of the size: legs of 1e-4 give 1e-16,
    // below the 1e-12 limit, and are measured by their edges. pointTriangle's result is a square,
    // hence the root.
    const V n = cross(v(t.p1) - v(t.p0), v(t.p2) - v(t.p0));
    // Without area the regions divide by zero: the edges' own distances.
    if (dot(n, n) < 1e-12) return std::sqrt(pointTriangle(p, t));
    return std::sqrt(distSq(p, closestOnTriangle(p, t)));
  }
  // Does the segment pass through the triangle's inside (0 distance)?
  static bool crosses(const KxLineSegment& s, const KxTriangle& t) {
    using namespace kxgeomref;
    const V a = v(t.p0), b = v(t.p1), c = v(t.p2), p = v(s.p0), q = v(s.p1);
    const V n = cross(b - a, c - a);
    // Heights scaled by the length of n. Only their signs and their ratio are used, so n needs no
    // normalizing.
    const double h0 = dot(p - a, n), h1 = dot(q - a, n);
    // A height of exactly 0 counts as the lower side, so a segment lying in the plane, or touching
    // it from below, is no crossing. segmentDist still measures such cases from the ends and
    // edges. A triangle without area has n = 0 and both heights 0, and leaves here too.
    if ((h0 > 0) == (h1 > 0) || h0 == h1) return false;
    // Heights of 3 and -1 put the crossing 3 / 4 of the way from p to q.
    const V x = p + (q - p) * (h0 / (h0 - h1));
    // Each cross product is compared with n rather than with a fixed direction, so the winding of
    // the vertices does not matter. Points on an edge count as inside.
    return dot(cross(b - a, x - a), n) >= 0 && dot(cross(c - b, x - b), n) >= 0 && dot(cross(a - c, x - c), n) >= 0;
  }
  static double segmentDist(const KxLineSegment& s, const KxTriangle& t) {
    using namespace kxgeomref;
    // Returns an exact 0, which the random segment test compares against to recognize a crossing.
    if (crosses(s, t)) return 0;
    const Path seg = segment(s);
    // If the segment does not pass through the inside, a nearest pair always includes an end of
    // the segment or a point on a triangle edge, so these two distances and the three edge
    // distances cover every case.
    double best = std::min(pointDist(v(s.p0), t), pointDist(v(s.p1), t));
    for (const KxLineSegment& e : {KxLineSegment{t.p0, t.p1}, {t.p1, t.p2}, {t.p2, t.p0}})
      best = std::min(best, std::sqrt(pathPath(seg, segment(e))));
    return best;
  }
  // The largest separation over the thirteen axes (negative: overlap).
  static double boxSeparation(const KxTriangle& t, const KxAABB& box) {
    using namespace kxgeomref;
    const V lo = v(box.minpos), hi = v(box.maxpos);
    const V c = (lo + hi) * 0.5, h = (hi - lo) * 0.5;
    // Moving the triangle by the box's centre lets the box project to the symmetric range from -r
    // to r on every axis.
    const V q[3] = {v(t.p0) - c, v(t.p1) - c, v(t.p2) - c};
    const V e[3] = {q[1] - q[0], q[2] - q[1], q[0] - q[2]};
    const V u[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Three box face normals, the triangle's normal, and the nine products of a box axis with a
    // triangle edge.
    V axes[13];
    int n = 0;
    for (const V& a : u) axes[n++] = a;
    axes[n++] = cross(e[0], e[1]);
    for (const V& a : u)
      for (const V& b : e) axes[n++] = cross(a, b);
    double sep = -kInf;
    for (const V& a : axes) {
      const double len = std::sqrt(dot(a, a));
      // An edge parallel to a box axis, or one without length, gives a product near zero.
      // Normalizing it would bring in NaN or noise, and such an axis separates nothing that the
      // others miss.
      if (len < 1e-9) continue;
      const V x = a * (1 / len);
      const double p0 = dot(q[0], x), p1 = dot(q[1], x), p2 = dot(q[2], x);
      // Half the box's extent along x, the axis at hand, not the coordinate.
      const double r = h.x * std::fabs(x.x) + h.y * std::fabs(x.y) + h.z * std::fabs(x.z);
      // The gap between the triangle's range and the box's, taken on either side. With all corners
      // at 3 and r = 1 the terms are 2 and -4, so the axis adds a gap of 2; corners at 0.9 give
      // -0.1, an overlap.
      sep = std::max(sep, std::max(std::min({p0, p1, p2}) - r, -r - std::max({p0, p1, p2})));
    }
    // The sign decides hit or miss, but a positive value is only a lower bound of the distance:
    // two corners facing each other can be further apart than any one of these axes shows. boxDist
    // supplies the true distance.
    return sep;
  }
  static double boxDist(const KxTriangle& t, const KxAABB& b) {
    using namespace kxgeomref;
    // Meant for shapes that are apart. Then a nearest pair includes a point on a triangle edge or
    // on a box edge, so edges against the box and box edges against the triangle are enough. The
    // values stay squared until the return.
    double best = kInf;
    for (const KxLineSegment& e : {KxLineSegment{t.p0, t.p1}, {t.p1, t.p2}, {t.p2, t.p0}})
      best = std::min(best, pathBox(segment(e), b));
    const V lo = v(b.minpos), hi = v(b.maxpos);
    for (int i = 0; i < 12; ++i) {
      // The twelve edges: a free axis and the two other coordinates' ends.
      const int axis = i / 4, s1 = i & 1, s2 = (i >> 1) & 1;
      // For i = 5 the axis is 1, s1 = 1 and s2 = 0: the edge runs along y with z at its high end
      // and x at its low end.
      double p[3], d[3] = {0, 0, 0};
      const double l[3] = {lo.x, lo.y, lo.z}, hh[3] = {hi.x, hi.y, hi.z};
      const int o1 = (axis + 1) % 3, o2 = (axis + 2) % 3;
      // The start is the low end and the direction the full length, so the parameter range 0 to 1
      // passed below covers exactly this edge.
      p[axis] = l[axis], d[axis] = hh[axis] - l[axis];
      p[o1] = s1 ? hh[o1] : l[o1], p[o2] = s2 ? hh[o2] : l[o2];
      best = std::min(best, pathTriangle({{p[0], p[1], p[2]}, {d[0], d[1], d[2]}, 0, 1}, t));
    }
    return std::sqrt(best);
  }
};

// Braces fix the evaluation order from left to right, so a given seed yields the same coordinates
// in the same order. Parentheses would leave the order of the draws to the compiler.
KxVector3 randomPoint(std::mt19937& rng, f32 span) {
  std::uniform_real_distribution<f32> u(-span, span);
  return {u(rng), u(rng), u(rng)};
}
KxTriangle randomTriangle(std::mt19937& rng) {
  return {randomPoint(rng, 2), randomPoint(rng, 2), randomPoint(rng, 2)};
}
double onTriangle(const KxVector3& p, const KxTriangle& t) { return Ref::pointDist(kxgeomref::v(p), t); }
// 1 - c * c is the squared sine of the angle, so 0.002 means within about 2.6 degrees, in either
// direction along the edge. The segment must have length; the caller drops those shorter than 0.1.
bool nearlyParallelToAnEdge(const KxLineSegment& s, const KxTriangle& t) {
  const KxVector3 u = (s.p1 - s.p0).normalized();
  for (const KxVector3& e : {t.p1 - t.p0, t.p2 - t.p1, t.p0 - t.p2}) {
    const f32 c = u.dot(e.normalized());
    if (1 - c * c < 0.002f) return true;
  }
  return false;
}
// The distances must be equal to the bit, as one value given to both records; only the normals get
// a tolerance.
void expectOpposite(const KxContactInfo& a, const KxContactInfo& b) {
  kxgeomtest::expectNear(a.mNormal, -b.mNormal, 1e-5f);
  EXPECT_EQ(a.mDistance, b.mDistance);
  EXPECT_EQ(a.mHit, b.mHit);
}

TEST(GeomTriangleContactRandom, PointsAndSpheresAgainstVoronoiRegions) {
  // A fixed seed makes a failure repeatable. An additional draw inside the loop shifts all later
  // shapes, which can move the counts checked at the end.
  std::mt19937 rng(1941);
  u32 hits = 0, misses = 0;
  for (int i = 0; i < 20000; ++i) {
    const KxTriangle t = randomTriangle(rng);
    const KxVector3 c = randomPoint(rng, 4);
    const double d = onTriangle(c, t);
    // The point test touches up to a squared distance of 0.001, about 0.032, so 0.05 is clear of
    // that band and the answer must be false.
    if (d < 0.05) continue;  // the touching bands have their rows above
    KxContactInfo p;
    EXPECT_FALSE(isHitTrianglePointContact(t, c, &p));
    EXPECT_TRUE(kxgeomtest::nearRel(p.mDistance, d)) << p.mDistance << " vs " << d;
    EXPECT_LT(onTriangle(p.mPos, t), 1e-4);

    const f32 r = std::uniform_real_distribution<f32>(0.01f, 2)(rng);
    const double gap = d - r;
    // Within 1e-4 of the threshold, rounding alone may decide between hit and miss, so those cases
    // are left out.
    if (std::fabs(gap - 0.001) < 1e-4) continue;
    KxContactInfo a, b;
    const bool hit = isHitTriangleSphereContact(t, {c.x, c.y, c.z, r}, &a, &b);
    EXPECT_EQ(hit, gap < 0.001);
    (hit ? hits : misses)++;
    EXPECT_TRUE(kxgeomtest::nearRel(a.mDistance, gap)) << a.mDistance << " vs " << gap;
    expectOpposite(a, b);
    EXPECT_LT(onTriangle(a.mPos, t), 1e-4);
    // The sphere's own point must lie on its surface, exactly one radius from the centre.
    EXPECT_NEAR((b.mPos - c).length(), r, 1e-4);
  }
  // Guards the test itself: if the skips or the ranges left almost no hits or misses, the checks
  // above would pass without proving anything.
  EXPECT_GT(hits, 1000u);
  EXPECT_GT(misses, 1000u);
}

TEST(GeomTriangleContactRandom, SegmentsAndCapsulesAgainstEdgeAndFaceDistances) {
  std::mt19937 rng(1942);
  u32 crossings = 0, apart = 0, capsuleHits = 0;
  for (int i = 0; i < 20000; ++i) {
    const KxTriangle t = randomTriangle(rng);
    const KxLineSegment s{randomPoint(rng, 3), randomPoint(rng, 3)};
    // Very short segments have no dependable direction for the parallel check below; those without
    // length have their own rows.
    if ((s.p1 - s.p0).length() < 0.1f) continue;
    const double d = Ref::segmentDist(s, t);
    KxContactInfo rec;
    f32 along = 0;
    const bool hit = isHitTriangleSegmentContact(t, s, &rec, &along);
    // Distances above 0 and up to 0.05 go to neither branch, because the touching bands could turn
    // a near miss into a hit there.
    if (d == 0) {
      // Clear crossings only: away from the edges and with both ends off the plane.
      KxContactInfo p0, p1;
      isHitTrianglePointContact(t, s.p0, &p0);
      isHitTrianglePointContact(t, s.p1, &p1);
      if (p0.mDistance < 0.05f || p1.mDistance < 0.05f) continue;
      EXPECT_TRUE(hit);
      ++crossings;
    } else if (d > 0.05) {
      EXPECT_FALSE(hit);
      // Segment pairs inside the parallel band are measured from their ends,
      // an approximation of the distance functions' own.
      if (nearlyParallelToAnEdge(s, t)) continue;
      EXPECT_TRUE(kxgeomtest::nearRel(rec.mDistance, d)) << rec.mDistance << " vs " << d;
      EXPECT_LT(onTriangle(rec.mPos, t), 1e-4);
      // The parameter is a length measured from p0, so it may not exceed the segment's own length
      // except by rounding.
      EXPECT_GE(along, 0);
      EXPECT_LE(along, (s.p1 - s.p0).length() + 1e-5f);
      ++apart;
      const f32 r = std::uniform_real_distribution<f32>(0.01f, 2)(rng);
      if (std::fabs(d - r) < 1e-4) continue;
      KxContactInfo a, b;
      const bool ch = isHitTriangleCapsuleContact(t, {s.p0, s.p1, r}, &a, &b);
      // Unlike the sphere, a capsule with an axis gets no 0.001 band: a gap of 0.0005 must be a
      // miss here, though the sphere test counts it as a hit.
      EXPECT_EQ(ch, d < r);
      capsuleHits += ch;
      EXPECT_TRUE(kxgeomtest::nearRel(a.mDistance, d - r)) << a.mDistance << " vs " << d - r;
      expectOpposite(a, b);
      // The capsule's point lies on its surface.
      const f32 q = std::sqrt(kxgeomref::pointPath(kxgeomref::v(b.mPos), kxgeomref::segment(s)));
      EXPECT_NEAR(q, r, 1e-4);
    }
  }
  // Each counter sits behind several skips, so these minimums show that every branch really ran.
  EXPECT_GT(crossings, 500u);
  EXPECT_GT(apart, 5000u);
  EXPECT_GT(capsuleHits, 500u);
}

TEST(GeomTriangleContactRandom, BoxesAgainstThirteenAxes) {
  std::mt19937 rng(1943);
  u32 hits = 0, misses = 0;
  for (int i = 0; i < 20000; ++i) {
    const KxTriangle t = randomTriangle(rng);
    const KxVector3 c = randomPoint(rng, 2), h = randomPoint(rng, 1);
    // The absolute value plus 0.05 keeps each half extent between 0.05 and 1.05, so the box never
    // turns inside out or goes flat.
    const KxVector3 e(std::fabs(h.x) + 0.05f, std::fabs(h.y) + 0.05f, std::fabs(h.z) + 0.05f);
    const KxAABB box{c - e, c + e};
    const double sep = Ref::boxSeparation(t, box);
    // Near zero separation the float test and the double reference may fall on different sides, so
    // only clear cases are compared.
    if (std::fabs(sep) < 1e-4) continue;
    KxContactInfo a, b;
    const bool hit = isHitTriangleAABBContact(t, box, &a, &b);
    EXPECT_EQ(hit, sep < 0) << sep;
    (hit ? hits : misses)++;
    EXPECT_EQ(a.mHit, hit);
    expectOpposite(a, b);
    EXPECT_LT(onTriangle(a.mPos, t), 1e-4);
    KxVector3 onBox;
    EXPECT_LT(getClosestPointAABB(box, b.mPos, onBox), 1e-6f);
    // For an overlap only the sign of the depth is checked; the distance itself is compared for
    // boxes that are apart.
    if (hit) {
      EXPECT_LE(a.mDistance, 0);
    } else if (!(sep > 1e-3)) {
      // For tiny gaps a relative comparison would mostly measure float rounding, so the distance
      // check starts above 1e-3.
      continue;
    } else {
      // Compared with the true distance and not with sep, which can be smaller.
      EXPECT_TRUE(kxgeomtest::nearRel(a.mDistance, Ref::boxDist(t, box), 1e-4))
          << a.mDistance << " vs " << Ref::boxDist(t, box);
    }
  }
  // Both outcomes must come up often enough for the comparison to mean something.
  EXPECT_GT(hits, 2000u);
  EXPECT_GT(misses, 2000u);
}

// ---- triangles without area, and bad values ----

bool finite(const KxVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Covers every floating-point field; mHit is left out because it cannot be NaN or infinite.
bool finite(const KxContactInfo& r) {
  return finite(r.mPos) && finite(r.mNormal) && std::isfinite(r.mDistance) && std::isfinite(r.mTravel);
}

// A triangle without area is the union of its edges: each partner's distance
// is the distance to the nearest edge.
TEST(GeomTriangleContact, TrianglesWithoutAreaAnswerAsTheirEdges) {
  const struct {
    const char* what;
    KxTriangle tri;
  } flats[] = {
      {"two equal vertices", {{0, 0, 0}, {0, 0, 0}, {2, 0, 0}}},
      {"p1 equal to p2", {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}}},
      {"three collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
      {"collinear, middle vertex last", {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}}},
      {"all equal", {{0.25f, 0, 0}, {0.25f, 0, 0}, {0.25f, 0, 0}}},
      {"too small for a normal", {{0, 0, 0}, {1e-4f, 0, 0}, {0, 1e-4f, 0}}},
  };
  // Off the x axis on which most of these triangles lie: the nearest point of those reaching x = 1
  // is (1, 0, 0), sqrt(1.25) = 1.118 away. Radius 0.5 therefore misses and radius 2 reaches all of
  // them.
  const KxVector3 probe(1, 1, 0.5f);
  for (const auto& f : flats) {
    SCOPED_TRACE(f.what);
    const KxTriangle& t = f.tri;
    const double d = Ref::pointDist(kxgeomref::v(probe), t);
    KxContactInfo a = kxgeomtest::poisoned(), b = kxgeomtest::poisoned();
    f32 s = 0;
    EXPECT_FALSE(isHitTrianglePointContact(t, probe, &a));
    EXPECT_NEAR(a.mDistance, d, 1e-5);
    EXPECT_LT(onTriangle(a.mPos, t), 1e-5);
    EXPECT_TRUE(finite(a));

    EXPECT_FALSE(isHitTriangleSphereContact(t, {probe.x, probe.y, probe.z, 0.5f}, &a, &b));
    EXPECT_NEAR(a.mDistance, d - 0.5, 1e-5);
    EXPECT_TRUE(finite(a) && finite(b));
    EXPECT_TRUE(isHitTriangleSphereContact(t, {probe.x, probe.y, probe.z, 2}, &a, &b));

    // A point on the triangle touches it.
    EXPECT_TRUE(isHitTrianglePointContact(t, t.p0, &a));

    // Runs parallel to the triangles on the x axis, so every position along them is equally near
    // and the parallel handling is exercised too. The distance is about 1.118, which leaves 0.618
    // after the capsule's radius of 0.5.
    const KxLineSegment above{{-1, 1, 0.5f}, {3, 1, 0.5f}};
    const double ds = Ref::segmentDist(above, t);
    EXPECT_FALSE(isHitTriangleSegmentContact(t, above, &a, &s));
    EXPECT_NEAR(a.mDistance, ds, 1e-5);
    EXPECT_TRUE(finite(a));
    EXPECT_EQ(isHitTriangleCapsuleContact(t, {above.p0, above.p1, 0.5f}, &a, &b), ds < 0.5);
    EXPECT_NEAR(a.mDistance, ds - 0.5, 1e-5);
    EXPECT_TRUE(finite(a) && finite(b));

    // Along z, along the x axis and toward it from y = 1: only finite records are required, since
    // a line against a shape without area easily divides by zero.
    for (const KxVector3& dir : {KxVector3(0, 0, 1), KxVector3(1, 0, 0), KxVector3(0, -1, 0)}) {
      isHitTriangleLineContact(t, {probe, dir}, &a, &s);
      EXPECT_TRUE(finite(a));
      isHitTriangleRayContact(t, {probe, dir}, &a, &s);
      EXPECT_TRUE(finite(a));
    }

    // Its near face is y = 2, so a triangle on the x axis is 2 away from it.
    const KxAABB apartBox{{0, 2, -1}, {2, 3, 1}};
    EXPECT_FALSE(isHitTriangleAABBContact(t, apartBox, &a, &b));
    EXPECT_NEAR(a.mDistance, Ref::boxDist(t, apartBox), 1e-5);
    EXPECT_TRUE(finite(a) && finite(b));
    expectOpposite(a, b);
    // Reaching into a box: a hit with a depth.
    const KxAABB around{{-0.5f, -1, -1}, {0.5f, 1, 1}};
    EXPECT_TRUE(isHitTriangleAABBContact(t, around, &a, &b)) << a.mDistance;
    EXPECT_LE(a.mDistance, 0);
    EXPECT_TRUE(finite(a) && finite(b));
    // Contains all of these triangles, so it takes the overlap path; only finite results are asked
    // for.
    const KxOBB obb{KxMatrix::IDENTITY, {1, 1, 1}};
    isHitTriangleOBBContact(t, obb, &a, &b);
    EXPECT_TRUE(finite(a) && finite(b));
  }
}

// Every edge of zero length skips all nine edge axes: the triangle's own box
// and the plane decide, never the unset best value.
TEST(GeomTriangleContact, BoxWithEveryEdgeAxisSkipped) {
  // Inside the cube, with 0.5 to the face x = 1, 0.8 to y = 1 and 1 to either z face, so the way
  // out is unambiguous.
  const KxTriangle point{{0.5f, 0.2f, 0}, {0.5f, 0.2f, 0}, {0.5f, 0.2f, 0}};
  KxContactInfo a, b;
  EXPECT_TRUE(isHitTriangleAABBContact(point, kCube, &a, &b));
  EXPECT_TRUE(finite(a) && finite(b));
  // Out through the nearest face, x = 1, 0.5 away.
  EXPECT_NEAR(a.mDistance, -0.5f, 1e-5f);
  kxgeomtest::expectNear(a.mPos, {0.5f, 0.2f, 0});
  kxgeomtest::expectNear(b.mPos, {1, 0.2f, 0});
  kxgeomtest::expectNear(a.mNormal, {-1, 0, 0});
  // The same collapsed triangle outside the box: 3 - 1 = 2 apart, and no hit.
  EXPECT_FALSE(isHitTriangleAABBContact({{3, 0, 0}, {3, 0, 0}, {3, 0, 0}}, kCube, &a, &b));
  EXPECT_NEAR(a.mDistance, 2, 1e-5f);
}

// NaN, infinities and huge values: every test answers without trapping or
// looping and writes nothing past its records (the sanitizer builds run it).
TEST(GeomTriangleContact, BadValuesAnswer) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
  // 3e38 is finite but its square overflows to infinity. With 0 the first two triangles are
  // ordinary, while the sphere loses its radius and the oriented box its thickness.
  const f32 values[] = {nan, inf, -inf, 3e38f, 0};
  u32 answered = 0;
  for (f32 v : values) {
    // One bad coordinate, then one in each of two vertices, then all nine.
    const KxTriangle tris[] = {{{v, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {1, v, 0}, {0, 1, v}}, {{v, v, v}, {v, v, v}, {v, v, v}}};
    for (const KxTriangle& t : tris) {
      const KxVector3 p(0.2f, v, 0.3f);
      // Only out[0] is handed to the tests. out[1] follows it directly in memory and stays
      // poisoned unless a call writes too far.
      struct {
        KxContactInfo a, b;
        f32 s;
        KxVector3 n;
        f32 h0, h1;
      } out[2];
      // Fills both elements byte by byte; the cast to void* states that overwriting objects of
      // class type is intended.
      std::memset(static_cast<void*>(out), kxgeomtest::kPoison, sizeof out);
      // Adding up the results uses every return value without judging it: for NaN input neither
      // hit nor miss is prescribed.
      u32 n = 0;
      n += isHitTrianglePointContact(t, p, &out[0].a);
      n += isHitTriangleLineContact(t, {p, {0, 0, 1}}, &out[0].a, &out[0].s);
      n += isHitTriangleRayContact(t, {{0.2f, 0.2f, -1}, {v, 0, 1}}, &out[0].a, &out[0].s);
      n += isHitTriangleSegmentContactEx(t, {p, {0.2f, 0.2f, 1}}, &out[0].n, &out[0].h0, &out[0].h1, &out[0].a,
                                         &out[0].s, true);
      n += isHitTriangleSegmentContact(t, {{0.2f, 0.2f, 1}, {0.2f, 0.2f, v}}, &out[0].a, &out[0].s);
      n += isHitTriangleSphereContact(t, {0.2f, 0.2f, 0, v}, &out[0].a, &out[0].b);
      n += isHitTriangleCapsuleContact(t, {p, {1, 1, 1}, 0.5f}, &out[0].a, &out[0].b);
      n += isHitTriangleAABBContact(t, {{-1, -1, -1}, {1, v, 1}}, &out[0].a, &out[0].b);
      n += isHitTriangleAABBContact(t, kCube, &out[0].a, &out[0].b);
      n += getClosestPointsTriangleAABB(t, {{v, -1, -1}, {1, 1, 1}}, &out[0].a, &out[0].b);
      KxOBB obb{KxMatrix::IDENTITY, {1, 1, v}};
      n += isHitTriangleOBBContact(t, obb, &out[0].a, &out[0].b);
      // The third half extent is still v, so this second call combines a bad matrix entry with a
      // bad size.
      obb.coord.m[1][1] = v;
      n += isHitTriangleOBBContact(t, obb, &out[0].a, &out[0].b);
      // The outputs after the ones written stay as they were.
      EXPECT_TRUE(kxgeomtest::isPoisoned(out[1]));
      // Twelve calls were added up, so a larger sum would mean that one returned something other
      // than 0 or 1.
      answered += n <= 12;
    }
  }
  // Five values times three triangles: every combination has to reach the end of the loop body.
  EXPECT_EQ(answered, 15u);
}

}  // namespace
