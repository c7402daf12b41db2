// The overlap tests at and just past their bounds, the degenerate shapes, the
// primitive classes' boolean slots, the triangle reference point and the tie
// rule of the largest axis.
#include "engine/geometry/KxGeomOverlap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/geometry/KxGeomContact.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/engine/geometry/GeomContactSupport.h"

namespace {

// Checks the yes-or-no overlap tests between pairs of shapes, mostly with literal inputs whose
// answers can be worked out by hand. The larger tests keep a table of named cases in which a
// lambda makes the call, and one loop runs the table, so a failure prints the name of its row.
// Pairs of rows often differ only by a small step across a bound, which pins both the bound and
// whether touching counts. Later tests cover reported points and parameters, argument order,
// shapes without length or area, boxes with scaled axes, the class wrappers and non-finite input.
// Each test builds its own shapes, so none depends on another having run.
TEST(GeomOverlap, EachTestAtAndJustPastItsBound) {
  // The sphere at (2, 2, 0.5) is nearest to the box edge x = 1, y = 1, at a distance of sqrt(2) =
  // 1.41421. Radius 1.414 therefore misses and 1.415 hits, although both reach well past the
  // planes of the two faces. A test that looked at one face at a time would accept both.
  const KxAABB box{{0, 0, 0}, {1, 1, 1}};
  // Turned a quarter about z: local x runs along world y. Extents 2, 1, 1.
  const KxOBB obb{KxMatrix(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1), {2, 1, 1}};
  // Lies in z = 0 with its slanted edge on x + y = 4. For the resting sphere the slack is on the
  // squared distance: 1.0004 squared is 1.0008, within 1 + 0.001, while 1.001 squared is 1.002 and
  // misses. Segments have a slack in height instead: z = 0.0005 is judged as lying in the plane,
  // and z = 0.002 is parallel and apart.
  const KxTriangle tri{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
  // The round ends reach y = -1 and y = 5, but only on the axis. The point (0, 4.9, 0) is 0.9 from
  // the end (0, 4, 0) and hits; (1, 5, 0) is sqrt(2) from it and misses.
  const KxCapsule capsule{{0, 0, 0}, {0, 4, 0}, 1};
  // Both ends coincide, so there is no axis direction to project on. The answer has to come from
  // the distance to the point (1, 1, 1) alone: 1 hits, 1.1 misses.
  const KxCapsule dot{{1, 1, 1}, {1, 1, 1}, 1};
  // Same axis and radius as the capsule, but with flat ends. The point (0.5, -0.01, 0) misses
  // here, though it is well within radius 1 of the lower end and a capsule would contain it.
  const KxCylinder cylinder{{0, 0, 0}, {0, 4, 0}, 1};
  // The lambdas capture the shapes above by reference, so the rows are only valid while those
  // locals live. Moving the table to static storage would leave the references dangling.
  const struct {
    const char* name;
    std::function<bool()> test;
    bool hit;
  } rows[] = {
      {"a point on a sphere", [] { return isHitSpherePoint({0, 0, 0, 2}, {0, 2, 0}); }, true},
      {"a point just outside", [] { return isHitSpherePoint({0, 0, 0, 2}, {0, 2.001f, 0}); }, false},
      {"touching spheres", [] { return isHitSphereSphere({0, 0, 0, 1}, {3, 0, 0, 2}); }, true},
      {"spheres just apart", [] { return isHitSphereSphere({0, 0, 0, 1}, {3.001f, 0, 0, 2}); }, false},
      {"a sphere touching a box face", [&] { return isHitSphereAABB(box, {2, 0.5f, 0.5f, 1}); }, true},
      {"a sphere short of a box edge", [&] { return isHitSphereAABB(box, {2, 2, 0.5f, 1.414f}); }, false},
      {"a sphere reaching a box edge", [&] { return isHitSphereAABB(box, {2, 2, 0.5f, 1.415f}); }, true},
      {"a sphere at the turned box's long end", [&] { return isHitSphereOBB(obb, {5, 2.5f, 0, 0.5f}); }, true},
      {"a sphere short of its narrow side", [&] { return isHitSphereOBB(obb, {6.5f, 0, 0, 0.4f}); }, false},
      {"a sphere at its narrow side", [&] { return isHitSphereOBB(obb, {6.5f, 0, 0, 0.5f}); }, true},
      {"a sphere resting on a triangle", [&] { return isHitSphereTriangle(tri, {1, 1, 1, 1}); }, true},
      {"within 0.001 of the squared radius", [&] { return isHitSphereTriangle(tri, {1, 1, 1.0004f, 1}); }, true},
      {"past it", [&] { return isHitSphereTriangle(tri, {1, 1, 1.001f, 1}); }, false},
      {"a point on a capsule's side", [&] { return isHitCapsulePoint(capsule, {1, 2, 0}); }, true},
      {"a point in its end cap", [&] { return isHitCapsulePoint(capsule, {0, 4.9f, 0}); }, true},
      {"a point beside the cap", [&] { return isHitCapsulePoint(capsule, {1, 5, 0}); }, false},
      {"a capsule without length is its sphere", [&] { return isHitCapsulePoint(dot, {1, 2, 1}); }, true},
      {"and just past it", [&] { return isHitCapsulePoint(dot, {1, 2.1f, 1}); }, false},
      {"a sphere touching a capsule", [&] { return isHitCapsuleSphere(capsule, {2.5f, 2, 0, 1.5f}); }, true},
      {"a sphere just apart", [&] { return isHitCapsuleSphere(capsule, {2.6f, 2, 0, 1.5f}); }, false},
      {"a point on a cap's rim", [&] { return isHitCylinderPoint(cylinder, {1, 0, 0}); }, true},
      {"a point on the top cap", [&] { return isHitCylinderPoint(cylinder, {0, 4, 0}); }, true},
      {"a point above it", [&] { return isHitCylinderPoint(cylinder, {0, 4.001f, 0}); }, false},
      {"a point below the flat cap", [&] { return isHitCylinderPoint(cylinder, {0.5f, -0.01f, 0}); }, false},
      {"a point beside the side", [&] { return isHitCylinderPoint(cylinder, {1.001f, 2, 0}); }, false},
      {"a cylinder without an axis measures from p0", [] { return isHitCylinderPoint({{1, 1, 1}, {1, 1, 1}, 5}, {1, 1, 1}); }, true},
      {"and not beyond its radius", [] { return isHitCylinderPoint({{1, 1, 1}, {1, 1, 1}, 5}, {7, 1, 1}); }, false},
      {"a segment through a triangle", [&] { return isHitSegmentTriangle(tri, {{1, 1, -1}, {1, 1, 1}}); }, true},
      {"through its plane outside", [&] { return isHitSegmentTriangle(tri, {{3, 3, -1}, {3, 3, 1}}); }, false},
      {"ending on the triangle", [&] { return isHitSegmentTriangle(tri, {{1, 1, 0}, {1, 1, 2}}); }, true},
      {"short of it", [&] { return isHitSegmentTriangle(tri, {{1, 1, 1}, {1, 1, 2}}); }, false},
      {"in the plane across an edge", [&] { return isHitSegmentTriangle(tri, {{2, -1, 0}, {2, 1, 0}}); }, true},
      {"just above the plane across an edge",
       [&] { return isHitSegmentTriangle(tri, {{2, -1, 0.0005f}, {2, 1, 0.0005f}}); }, true},
      {"in the plane, clear of the edges, inside", [&] { return isHitSegmentTriangle(tri, {{1, 1, 0}, {1.5f, 1, 0}}); }, true},
      {"in the plane, clear of the triangle", [&] { return isHitSegmentTriangle(tri, {{3, 3, 0}, {3.5f, 3, 0}}); }, false},
      {"parallel at 0.002", [&] { return isHitSegmentTriangle(tri, {{2, -1, 0.002f}, {2, 1, 0.002f}}); }, false},
      {"a point on the triangle", [&] { return isHitSegmentTriangle(tri, {{1, 1, 0}, {1, 1, 0}}); }, true},
      {"a point above it", [&] { return isHitSegmentTriangle(tri, {{1, 1, 0.5f}, {1, 1, 0.5f}}); }, false},
      {"a triangle without area is its edges",
       [] { return isHitSegmentTriangle({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}, {{1, -1, 0}, {1, 1, 0}}); }, true},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, so one run lists every
  // row that disagrees.
  for (const auto& r : rows) EXPECT_EQ(r.test(), r.hit) << r.name;
}

TEST(GeomOverlap, TheEdgeCasesOfTheFamily) {
  // A plane holds its normal and an offset that is added: the signed height of a point is n . p +
  // dist. This one is y = 0 with its front side up.
  const KxPlane floor{0, 1, 0, 0};
  const KxTriangle tri{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
  // Its top rim passes through (1, 4, 0). The sphere centred at (1.5, 4.5, 0) is sqrt(0.5) =
  // 0.7071 from there, so radius 0.71 reaches the rim and 0.70 does not.
  const KxCylinder cylinder{{0, 0, 0}, {0, 4, 0}, 1};
  // Against the plane, a capsule with length hits even when it lies wholly behind it (y from -5 to
  // -3, radius 0.5), whichever way it points. One without length hits only within its radius on
  // either side: 0.4 below hits with radius 0.5, 5 below misses. The slanting capsule enters the
  // top cap at (0.4, 4, 0.8), 0.89 from the axis, while its point nearest that axis is at about y
  // = 4.38, further above the cap than its radius of 0.2. Judging by that nearest point alone
  // would miss the hit.
  const struct {
    const char* name;
    std::function<bool()> test;
    bool hit;
  } rows[] = {
      {"two zero-length capsules within their radii", [] { return isHitCapsuleCapsule({{0, 0, 0}, {0, 0, 0}, 1}, {{3, 0, 0}, {3, 0, 0}, 2}); }, true},
      {"two zero-length capsules apart", [] { return isHitCapsuleCapsule({{0, 0, 0}, {0, 0, 0}, 1}, {{3.001f, 0, 0}, {3.001f, 0, 0}, 2}); }, false},
      {"a zero-length capsule against a long one", [] { return isHitCapsuleCapsule({{0, 2, 0}, {0, 2, 0}, 1}, {{-5, 0, 0}, {5, 0, 0}, 1}); }, true},
      {"a long capsule behind a plane", [&] { return isHitCapsulePlane({{0, -5, 0}, {0, -3, 0}, 0.5f}, floor); }, true},
      {"the same pointing away", [&] { return isHitCapsulePlane({{0, -3, 0}, {0, -5, 0}, 0.5f}, floor); }, true},
      {"a zero-length capsule behind it", [&] { return isHitCapsulePlane({{0, -5, 0}, {0, -5, 0}, 0.5f}, floor); }, false},
      {"a zero-length capsule within r of it", [&] { return isHitCapsulePlane({{0, -0.4f, 0}, {0, -0.4f, 0}, 0.5f}, floor); }, true},
      {"a capsule crossing it", [&] { return isHitCapsulePlane({{0, -1, 0}, {0, 1, 0}, 0.1f}, floor); }, true},
      {"a capsule above it, out of reach", [&] { return isHitCapsulePlane({{0, 1, 0}, {0, 3, 0}, 0.5f}, floor); }, false},
      {"a capsule lying above it within r", [&] { return isHitCapsulePlane({{-1, 0.5f, 0}, {1, 0.5f, 0}, 0.5f}, floor); }, true},
      {"its far end within r", [&] { return isHitCapsulePlane({{0, 3, 0}, {0, 0.5f, 0}, 0.5f}, floor); }, true},
      {"a sphere at a cylinder's side", [&] { return isHitCylinderSphere(cylinder, {2, 2, 0, 1}); }, true},
      {"a sphere just off its side", [&] { return isHitCylinderSphere(cylinder, {2.01f, 2, 0, 1}); }, false},
      {"a sphere reaching a cap's rim", [&] { return isHitCylinderSphere(cylinder, {1.5f, 4.5f, 0, 0.71f}); }, true},
      {"a sphere short of the rim", [&] { return isHitCylinderSphere(cylinder, {1.5f, 4.5f, 0, 0.70f}); }, false},
      {"a sphere on the bottom cap", [&] { return isHitCylinderSphere(cylinder, {0.5f, -1, 0.5f, 1}); }, true},
      // Its axis runs through the top of the cylinder, but the capsule point
      // nearest the cylinder's axis lies off beyond the cap.
      {"a capsule slanting through a cap", [&] { return isHitCylinderCapsule(cylinder, {{-1, 5, -1}, {2.5f, 2.5f, 3.5f}, 0.2f}); }, true},
      {"a capsule beside the cylinder", [&] { return isHitCylinderCapsule(cylinder, {{1.5f, -1, -3}, {1.5f, 5, 3}, 0.4f}); }, false},
      {"a sphere within 0.001 of a triangle", [&] { return isHitTriangleSphere(tri, {1, 1, 1.0004f, 1}); }, true},
      {"a point on a sphere's surface", [] { return isHitSpherePoint({1, 2, 3, 2}, {1, 2, 5}); }, true},
      {"a point on a capsule's side", [] { return isHitCapsulePoint({{0, 0, 0}, {0, 4, 0}, 2}, {0, 2, 2}); }, true},
      {"a point on a capsule's cap", [] { return isHitCapsulePoint({{0, 0, 0}, {0, 4, 0}, 2}, {0, 6, 0}); }, true},
      {"a box resting on a plane", [&] { return isHitAABBPlane({{0, 0, 0}, {1, 1, 1}}, floor); }, true},
      {"a box above it", [&] { return isHitAABBPlane({{0, 0.01f, 0}, {1, 1, 1}}, floor); }, false},
      {"a triangle touching a box face", [] { return isHitTriangleAABB({{1, 0, 0}, {1, 1, 0}, {1, 0, 1}}, {{0, 0, 0}, {1, 1, 1}}); }, true},
      {"a triangle past a box edge", [] { return isHitTriangleAABB({{2.2f, 0, 0}, {0, 2.2f, 0}, {2.2f, 2.2f, 0}}, {{0, 0, -1}, {1, 1, 1}}); }, false},
      {"a triangle across a box corner", [] { return isHitTriangleAABB({{1.4f, 0, 0}, {0, 1.4f, 0}, {0, 0, 1.4f}}, {{0, 0, 0}, {1, 1, 1}}); }, true},
      {"a triangle beyond that corner", [] { return isHitTriangleAABB({{3.1f, 0, 0}, {0, 3.1f, 0}, {0, 0, 3.1f}}, {{0, 0, 0}, {1, 1, 1}}); }, false},
  };
  // The two box misses near the end need more than the box's face axes. The triangle past the edge
  // overlaps the box in x, y and z taken singly, but has x + y of at least 2.2 where the box
  // reaches 2. The one past the corner lies on x + y + z = 3.1, and the corner sums to 3.
  for (const auto& r : rows) EXPECT_EQ(r.test(), r.hit) << r.name;
}

TEST(GeomOverlap, AnInPlaneSegmentInsideHitsAtItsStart) {
  const KxTriangle tri{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
  KxVector3 point;
  // Starts at a value none of the calls below is expected to return, so a hit that left it
  // unwritten would fail the first check.
  f32 t = -1;
  // This segment touches no edge and has no single crossing with the plane, so only the test of
  // its start against the inside of the triangle can find the hit. That is why the parameter is
  // exactly 0.
  ASSERT_TRUE(isHitSegmentTriangle(tri, {{1, 1, 0}, {1.5f, 1, 0}}, &point, &t));
  EXPECT_EQ(t, 0.0f);
  kxgeomtest::expectNear(point, {1, 1, 0});
  // Coming in from outside: where it meets the edge x = 0.
  ASSERT_TRUE(isHitSegmentTriangle(tri, {{-3, 1, 0}, {1, 1, 0}}, &point, &t));
  // The parameter is a length from p0, not a fraction of the segment. The segment is 4 long and
  // meets x = 0 after 3, where a fraction would be 0.75.
  EXPECT_NEAR(t, 3, 1e-5f);
  kxgeomtest::expectNear(point, {0, 1, 0});
  // Across an edge: the parameter where it meets the edge.
  ASSERT_TRUE(isHitSegmentTriangle(tri, {{2, -1, 0}, {2, 1, 0}}, &point, &t));
  EXPECT_NEAR(t, 1, 1e-5f);
  // A crossing: the plane point and its distance from p0.
  ASSERT_TRUE(isHitSegmentTriangle(tri, {{1, 1, -2}, {1, 1, 2}}, &point, &t));
  EXPECT_NEAR(t, 2, 1e-6f);
  kxgeomtest::expectNear(point, {1, 1, 0});
}

TEST(GeomOverlap, CoplanarTrianglesCountOnlyTheOthersEdges) {
  // Contains the small triangle completely: the small one's largest x + y is 3, and the slanted
  // edge here is at 10. No two edges meet, which is what makes the order of the arguments show.
  const KxTriangle big{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
  const KxTriangle small{{1, 1, 0}, {2, 1, 0}, {1, 2, 0}};
  // In one plane, the edges of the second triangle are tested against the first. The big one's
  // edges all pass outside the small one, so this order misses; the small one's edges lie inside
  // the big one, so the swapped call hits. A caller that needs containment either way has to ask
  // in both orders.
  EXPECT_FALSE(isHitTriangleTriangle(small, big));
  EXPECT_TRUE(isHitTriangleTriangle(big, small));
  // Crossing triangles hit either way; parallel ones apart do not.
  const KxTriangle across{{1, 1, -1}, {1, 1, 1}, {3, 3, 0}};
  // The triangle called across stands in the plane x = y and cuts z = 0 from (1, 1) to (3, 3),
  // inside the big one. Away from the coplanar case the order makes no difference.
  EXPECT_TRUE(isHitTriangleTriangle(big, across));
  EXPECT_TRUE(isHitTriangleTriangle(across, big));
  EXPECT_FALSE(isHitTriangleTriangle(big, {{1, 1, 0.5f}, {2, 1, 0.5f}, {1, 2, 0.5f}}));
}

TEST(GeomOverlap, AVerticalRayOnAProjectedEdge) {
  // The triangle lies in y = 0 with its normal down.
  const KxTriangle tri{{0, 0, 0}, {4, 0, 0}, {0, 0, 4}};
  f32 t = -1;
  KxGeomContact a, b;
  // A vertical ray is x, y, z and a direction sign. At (2, 0) it falls exactly on the edge from p0
  // to p1 as seen from above, and an edge counts as inside.
  ASSERT_TRUE(isHitRayYTriangle({2, 5, 0, -1}, tri, &t, &a, &b));
  EXPECT_EQ(t, 5.0f);
  // The first record's normal points along the ray and the second's against it. They follow the
  // ray and not the triangle's own winding, which is why both flip for the ray from below.
  kxgeomtest::expectRecord(a, {{2, 0, 0}, {0, -1, 0}, 0, 5, true});
  kxgeomtest::expectRecord(b, {{2, 0, 0}, {0, 1, 0}, 0, 5, true});
  // From below the normals swap.
  ASSERT_TRUE(isHitRayYTriangle({1, -2, 1, 1}, tri, &t, &a, &b));
  kxgeomtest::expectNear(a.mNormal, {0, 1, 0});
  // Outside the projection: t is still written.
  t = -1;
  // At x = 5, z = 5 the sum is 10, outside the slanted edge x + z = 4. The height difference is
  // stored before that is decided, so a caller must look at the result before using t. Leaving out
  // the second record is allowed.
  EXPECT_FALSE(isHitRayYTriangle({5, 5, 5, -1}, tri, &t, &a, nullptr));
  EXPECT_EQ(t, 5.0f);
  // Pointing away, and a triangle standing on edge.
  EXPECT_FALSE(isHitRayYTriangle({2, 5, 0, 1}, tri, nullptr, nullptr, nullptr));
  // This ray runs within the upright triangle's own plane and geometrically passes through it at x
  // = 1. Seen from above the triangle has no area, so the answer is a miss.
  EXPECT_FALSE(isHitRayYTriangle({1, 5, 0, -1}, {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, nullptr, nullptr, nullptr));
}

TEST(GeomOverlap, ALineInATrianglesPlaneIsJudgedByTheEdges) {
  // The first row enters the triangle at x = 0 after 1 and leaves through x + y = 4 at (3, 1, 0)
  // after 4. The edge p1-p2 comes before p0-p2 in the order of testing, so 4 is reported. The
  // parameter is thus the first edge found, not the nearest one; changing the order of the edges
  // changes the result.
  const KxTriangle tri{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
  const struct {
    const char* name;
    KxLine line;
    bool hit;
    f32 t;
  } rows[] = {
      // The edges in the order p0-p1, p1-p2, p0-p2: x + y = 4 is met first.
      {"across the triangle", {{-1, 1, 0}, {1, 0, 0}}, true, 4},
      {"beside it", {{-1, 5, 0}, {1, 0, 0}}, false, 0},
      {"through a vertex", {{4, -1, 0}, {0, 1, 0}}, true, 1},
      {"within 0.001 of the plane", {{-1, 1, 0.0005f}, {1, 0, 0}}, true, 4},
      {"parallel at 0.002", {{-1, 1, 0.002f}, {1, 0, 0}}, false, 0},
  };
  for (const auto& r : rows) {
    // Point and parameter are reset for each row, so no row can pass on what an earlier one left
    // behind.
    KxVector3 point(9, 9, 9);
    f32 t = -7;
    EXPECT_EQ(isHitLineTriangle(tri, r.line, &point, &t), r.hit) << r.name;
    // Only the answer is pinned for a miss; nothing here says what the outputs then hold.
    if (!r.hit) continue;
    EXPECT_NEAR(t, r.t, 1e-4f) << r.name;
    EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z)) << r.name;
  }
  // A crossing line, for contrast, through the inside and past it.
  EXPECT_TRUE(isHitLineTriangle(tri, {{1, 1, 5}, {0, 0, -1}}));
  EXPECT_FALSE(isHitLineTriangle(tri, {{3, 3, 5}, {0, 0, -1}}));
}

TEST(GeomOverlap, ACylinderMeetsATriangleOnlyBetweenItsCaps) {
  // Radius 2 between y = 0 and y = 4. In the row with the axis through the triangle the nearest
  // edges pass sqrt(5) = 2.24 from the axis, so no edge or vertex touches the cylinder. Only
  // testing the axis against the inside of the triangle finds that hit.
  const KxCylinder c{{0, 0, 0}, {0, 4, 0}, 2};
  const struct {
    const char* name;
    KxTriangle tri;
    bool hit;
  } rows[] = {
      {"a vertex over the axis, above the top cap", {{0.2f, 5, 0.2f}, {3, 5, 0}, {0, 5, 3}}, false},
      {"the same vertex inside", {{0.2f, 3, 0.2f}, {3, 5, 0}, {0, 5, 3}}, true},
      {"an edge near the axis, below the bottom cap", {{-3, -1, 0.1f}, {3, -1, 0.1f}, {0, -1, 5}}, false},
      {"the same edge between the caps", {{-3, 1, 0.1f}, {3, 1, 0.1f}, {0, 1, 5}}, true},
      {"the axis through the triangle", {{-5, 2, -5}, {5, 2, -5}, {0, 2, 5}}, true},
      {"a triangle resting on the top cap", {{0.5f, 4, 0.5f}, {9, 4, 0}, {0, 4, 9}}, true},
      {"beside the cylinder", {{3, 0, 0}, {4, 0, 0}, {3, 4, 0}}, false},
  };
  for (const auto& r : rows) EXPECT_EQ(isHitCylinderTriangle(c, r.tri), r.hit) << r.name;
  // Axes near -y turn exactly onto +y in the cylinder's frame.
  const KxCylinder down{{0, 4, 0}, {0.01f, 0, 0}, 2};
  for (const auto& r : rows) EXPECT_EQ(isHitCylinderTriangle(down, r.tri), r.hit) << "upside down: " << r.name;
}

TEST(GeomOverlap, OneCrossingIsComparedAlone) {
  // Only o0 -> o2 crosses tri's plane (o0 -> o1 counts as parallel, o1 -> o2
  // crosses beyond its ends), far from the triangle around the origin.
  const KxTriangle tri{{-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}};
  // The first edge changes height by only 8e-6, which counts as parallel. The edge from p0 to p2
  // passes z = 0 almost at its start, next to (10, 10). That leaves one crossing point and no
  // stretch between two, so the answer rests on that point alone.
  const KxTriangle other{{10, 10, -4e-6f}, {11, 10, 4e-6f}, {10, 11, 1}};
  EXPECT_FALSE(isHitTriangleTriangle(tri, other));
  // Moved over the triangle the one crossing lies inside it.
  const KxVector3 back(-10, -10, 0);
  EXPECT_TRUE(isHitTriangleTriangle(tri, {other.p0 + back, other.p1 + back, other.p2 + back}));
}

TEST(GeomOverlap, ACylinderWithoutAnAxisMeetsNothing) {
  // The axis is 0.0001 long, not exactly zero, so a very short axis must be refused as well. The
  // radius of 5 is large enough that a test which fell back to measuring from p0 would report a
  // hit.
  const KxCylinder none{{1, 1, 1}, {1, 1, 1.0001f}, 5};
  // Each shape in the table passes through this point or contains it. A miss can therefore only
  // come from the missing axis, never from distance.
  const KxVector3 p = none.p0;
  const struct {
    const char* name;
    std::function<bool()> test;
  } rows[] = {
      {"line", [&] { return isHitCylinderLine(none, {p, {1, 0, 0}}); }},
      {"ray", [&] { return isHitCylinderRay(none, {p, {1, 0, 0}}); }},
      {"segment", [&] { return isHitCylinderSegment(none, {p - KxVector3(1, 0, 0), p + KxVector3(1, 0, 0)}); }},
      {"sphere", [&] { return isHitCylinderSphere(none, {p.x, p.y, p.z, 1}); }},
      {"capsule", [&] { return isHitCylinderCapsule(none, {p, p + KxVector3(1, 0, 0), 1}); }},
      {"box", [&] { return isHitCylinderAABB(none, {p - KxVector3(1, 1, 1), p + KxVector3(1, 1, 1)}); }},
      {"oriented box", [&] { return isHitCylinderOBB(none, {KxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1), {1, 1, 1}}); }},
      {"plane", [&] { return isHitCylinderPlane(none, {0, 1, 0, -1}); }},
      {"triangle", [&] { return isHitCylinderTriangle(none, {{-5, 1, -5}, {5, 1, -5}, {0, 1, 5}}); }},
      {"cylinder, as the first", [&] { return isHitCylinderCylinder(none, {{1, 0, 1}, {1, 3, 1}, 1}); }},
      {"cylinder, as the second", [&] { return isHitCylinderCylinder({{1, 0, 1}, {1, 3, 1}, 1}, none); }},
  };
  for (const auto& r : rows) EXPECT_FALSE(r.test()) << r.name;
  // The point test needs no direction.
  EXPECT_TRUE(isHitCylinderPoint({p, p, 5}, p + KxVector3(3, 0, 0)));
  EXPECT_FALSE(isHitCylinderPoint({p, p, 5}, p + KxVector3(6, 0, 0)));
}

TEST(GeomOverlap, TheOrientedBoxFrameScalesRadiiButNotTheCylinders) {
  // Axes of length 2: the frame halves lengths and radii (the 1 x 1 x 1
  // local box spans -2..2 in the world).
  const KxOBB box{KxMatrix(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1), {1, 1, 1}};
  // In the box's frame the centre is at 1.25 and the radius 0.25, which just reaches the face at
  // 1. With 2.6 the centre is at 1.3 and the sphere stops at 1.05. The capsule of radius 0.45
  // likewise stops at 1.025.
  EXPECT_TRUE(isHitSphereOBB(KxSphere{2.5f, 0, 0, 0.5f}, box));
  EXPECT_TRUE(isHitSphereOBB(box, KxSphere{2.5f, 0, 0, 0.5f}));
  EXPECT_FALSE(isHitSphereOBB(KxSphere{2.6f, 0, 0, 0.5f}, box));
  EXPECT_TRUE(isHitCapsuleOBB(KxCapsule{{2.5f, -5, 0}, {2.5f, 5, 0}, 0.5f}, box));
  EXPECT_TRUE(isHitCapsuleOBB(box, KxCapsule{{2.5f, -5, 0}, {2.5f, 5, 0}, 0.5f}));
  EXPECT_FALSE(isHitCapsuleOBB(KxCapsule{{2.5f, -5, 0}, {2.5f, 5, 0}, 0.45f}, box));
  // The cylinder keeps its radius in the frame: its axis lies at local
  // x = 1.25, so r 0.3 reaches the unit box there.
  EXPECT_TRUE(isHitCylinderOBB({{2.5f, -5, 0}, {2.5f, 5, 0}, 0.3f}, box));
  // 1.25 - 0.2 = 1.05 stays clear of the face at 1, while 0.3 gets to 0.95. With axes of unit
  // length the frame changes no lengths, and the difference from the sphere and capsule vanishes.
  EXPECT_FALSE(isHitCylinderOBB({{2.5f, -5, 0}, {2.5f, 5, 0}, 0.2f}, box));
  // A corner of the box, at 1, 1, -1 in its frame: each coordinate is exactly on its bound and
  // still counts.
  EXPECT_TRUE(isHitOBBPoint(box, {2, 2, -2}));
  EXPECT_FALSE(isHitOBBPoint(box, {2.01f, 0, 0}));
  EXPECT_TRUE(isHitSegmentOBB(box, {{3, 3, 0}, {1.9f, 1.9f, 0}}));
  EXPECT_TRUE(isHitLineOBB(box, {{5, 0, 0}, {0, 1, 0}}) == false);
  EXPECT_TRUE(isHitRayOBB(box, {{5, 0, 0}, {-1, 0, 0}}));
  EXPECT_FALSE(isHitRayOBB(box, {{5, 0, 0}, {1, 0, 0}}));
  // The box pair's separating axes take unit axes: the same box by its extent.
  const KxOBB unit{KxMatrix::IDENTITY, {2, 2, 2}};
  // The two boxes share only the corner (2, 2, 2), so touching counts on all three axes at once.
  EXPECT_TRUE(isHitOBBAABB(unit, {{2, 2, 2}, {3, 3, 3}}));
  EXPECT_FALSE(isHitAABBOBB({{2.01f, 0, 0}, {3, 1, 1}}, unit));
  // The plane x = 2 lies in a face of the box. Here the length of the axes does count, since an
  // extent of 1 has to reach 2 in the world.
  EXPECT_TRUE(isHitOBBPlane(box, {1, 0, 0, -2}));
  EXPECT_FALSE(isHitOBBPlane(box, {1, 0, 0, -2.01f}));
}

TEST(GeomOverlap, TheClassesBooleanSlotsForwardWithTheirArgumentOrders) {
  KxGeomSphere sphere;
  sphere.mSphere = {0, 0, 0, 1};
  KxGeomOBB obb;
  obb.mOBB = {KxMatrix::IDENTITY, {1, 1, 1}};
  // The position is in the last row of the matrix. The box now spans x from 1.5 to 3.5, which
  // leaves a gap of 0.5 to the unit sphere and puts the small sphere's centre right on its face.
  obb.mOBB.coord.m[3][0] = 2.5f;
  KxGeomTriangle tri;
  tri.mTriangle = {{-2, -2, 0}, {2, -2, 0}, {-2, 2, 0}};
  KxGeomCylinder cyl;
  cyl.mCylinder = {{0, -1, 0}, {0, 1, 0}, 0.5f};
  KxGeomRayY rayY;
  rayY.mRayY = {0, 5, 0, -1};
  KxGeomLineSegment seg;
  seg.mLineSegment = {{0, 0, -1}, {0, 0, 1}};
  EXPECT_TRUE(sphere.isHit(KxOBB{obb.mOBB}) == false);
  EXPECT_TRUE(obb.isHit(KxSphere{1.5f, 0, 0, 0.01f}));
  EXPECT_TRUE(obb.isHit(KxCapsule{{1, 0, 0}, {1, 3, 0}, 0.6f}));
  // The class uses a height tolerance of its own for points: 0.0005 off the plane is accepted and
  // 0.002 is not.
  EXPECT_TRUE(tri.isHit(KxVector3{-0.5f, -0.5f, 0.0005f}));
  EXPECT_FALSE(tri.isHit(KxVector3{-0.5f, -0.5f, 0.002f}));
  // The segment runs along z through the origin, which is on the slanted edge x + y = 0. The
  // swapped call must agree, and so must the cylinder pair below, so these rows show that each
  // class hands over its own shape in the right place.
  EXPECT_TRUE(tri.isHit(seg.mLineSegment));
  EXPECT_TRUE(seg.isHit(tri.mTriangle));
  EXPECT_TRUE(cyl.isHit(tri.mTriangle));
  EXPECT_TRUE(tri.isHit(cyl.mCylinder));
  // The radii add up to 1, so parallel axes 0.9 apart overlap and axes 1.3 apart do not.
  EXPECT_TRUE(cyl.isHit(KxCylinder{{0.9f, -1, 0}, {0.9f, 1, 0}, 0.5f}));
  EXPECT_FALSE(cyl.isHit(KxCylinder{{1.3f, -1, 0}, {1.3f, 1, 0}, 0.5f}));
  EXPECT_TRUE(rayY.isHit(KxTriangle{{-2, 0, -2}, {2, 0, -2}, {-2, 0, 2}}));
  // The triangle stands upright in z = 0 and has no area seen from above, so the vertical ray
  // misses it although it passes through the edge at the origin.
  EXPECT_FALSE(rayY.isHit(tri.mTriangle));
  EXPECT_TRUE(rayY.isHit(KxPlane{0, 1, 0, 1}));
  // The sphere's plane slots are its own tests (|n . c + dist| <= r), not this family's.
  EXPECT_TRUE(sphere.isHit(KxPlane{0, 1, 0, 0}));
  EXPECT_TRUE(sphere.isHit(KxPlane{0, 1, 0, -1}));
  EXPECT_FALSE(sphere.isHit(KxPlane{0, 1, 0, -1.01f}));
}

TEST(GeomOverlap, NonFiniteShapesAnswerWithoutFaults) {
  // NaN and infinite values from bad data must only give some answer: no
  // trap, no endless loop, nothing read past a buffer.
  const f32 values[] = {std::nanf(""), INFINITY, -INFINITY, 3.4e38f};
  for (f32 x : values) {
    // The bad value goes into a different component of each point, so the differences and products
    // built from them mix good and bad numbers.
    const KxVector3 p(x, 1, 2), q(0, x, 1);
    const KxLine line{p, {0, 1, 0}};
    const KxRay ray{q, {1, 0, 0}};
    const KxLineSegment seg{p, q};
    const KxSphere s{x, 0, 0, 1};
    const KxCapsule cap{p, q, 1};
    const KxAABB box{{0, 0, 0}, {x, 1, 1}};
    const KxOBB obb{KxMatrix(x, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), {1, 1, 1}};
    const KxPlane plane{0, 1, 0, x};
    const KxTriangle tri{{0, 0, 0}, p, q};
    const KxCylinder cyl{{0, 0, 0}, p, 1};
    const KxRayY rayY{x, 1, 0, -1};
    // Adding up the answers uses each result without fixing what it is. The sum of bools cannot be
    // negative, so the real check is that every call returns.
    int n = 0;
    n += isHitLinePoint(line, q, 1) + isHitLineLine(line, line, 1) + isHitRayRay(ray, ray, 1) + isHitSegmentRay(seg, ray);
    n += isHitSphereOBB(s, obb) + isHitCapsuleCapsule(cap, cap) + isHitCapsuleOBB(obb, cap) + isHitCapsulePlane(cap, plane);
    n += isHitAABBPlane(box, plane) + isHitOBBPlane(obb, plane) + isHitOBBPoint(obb, p) + isHitSegmentOBB(obb, seg);
    n += isHitOBBAABB(obb, box) + isHitOBBOBB(obb, obb) + isHitLineOBB(obb, line) + isHitRayOBB(obb, ray);
    n += isHitTrianglePoint(tri, p, true, 0.001f) + isHitLineTriangle(tri, line) + isHitRayTriangle(tri, ray);
    n += isHitSegmentTriangle(tri, seg) + isHitTriangleCapsule(tri, cap) + isHitTriangleAABB(tri, box);
    n += isHitTriangleOBB(tri, obb) + isHitTriangleTriangle(tri, tri) + isHitRayYTriangle(rayY, tri);
    n += isHitCylinderLine(cyl, line) + isHitCylinderRay(cyl, ray) + isHitCylinderSegment(cyl, seg);
    n += isHitCylinderSphere(cyl, s) + isHitCylinderCapsule(cyl, cap) + isHitCylinderAABB(cyl, box);
    n += isHitCylinderOBB(cyl, obb) + isHitCylinderPlane(cyl, plane) + isHitCylinderTriangle(cyl, tri);
    n += isHitCylinderCylinder(cyl, cyl);
    EXPECT_GE(n, 0);
  }
}

TEST(GeomOverlap, TheTriangleReferencePoint) {
  // The last three rows expect the midpoint of p0-p1, for example (0 + 2) / 2 = 1, because no
  // separate meeting point can be had there. With three equal points that midpoint is the point
  // itself, so the result stays finite. The scalene row expects 2.5, away from its midpoint at 2.
  const struct {
    const char* name;
    KxVector3 p0, p1, p2, want;
  } rows[] = {
      // The edge line p0-p1 meets the line from the second midpoint towards
      // p1's foot on p0-p2: (0.5, 1.5) + s (-0.8, 0.6) at y = 0.
      {"a scalene triangle", {0, 0, 0}, {4, 0, 0}, {1, 3, 0}, {2.5f, 0, 0}},
      {"a right angle at p0: parallel lines give the first midpoint", {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 0, 0}},
      {"p2's foot on the first midpoint", {0, 0, 0}, {2, 0, 0}, {1, 3, 0}, {1, 0, 0}},
      {"one point", {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
  };
  for (const auto& r : rows) {
    // The comparison happens inside a helper that does not know the row; the trace adds the row's
    // name to its failures.
    SCOPED_TRACE(r.name);
    kxgeomtest::expectNear(getTriangleReferencePoint(r.p0, r.p1, r.p2), r.want);
  }
}

TEST(GeomOverlap, TheLargestAxisTakesTiesToTheLaterOne) {
  // The result is an unsigned index, 0 for x to 2 for z. An earlier axis wins only if it is
  // strictly larger than the later ones: (2, 2, 1) gives 1, and three equal values give 2. Code
  // that picks a projection plane by this index depends on the tie rule for repeatable results.
  EXPECT_EQ(getLargestAxis(3, 1, 2), 0u);
  EXPECT_EQ(getLargestAxis(1, 3, 2), 1u);
  EXPECT_EQ(getLargestAxis(1, 2, 3), 2u);
  EXPECT_EQ(getLargestAxis(2, 2, 1), 1u);
  EXPECT_EQ(getLargestAxis(2, 1, 2), 2u);
  EXPECT_EQ(getLargestAxis(1, 2, 2), 2u);
  EXPECT_EQ(getLargestAxis(0, 0, 0), 2u);
}

}  // namespace
