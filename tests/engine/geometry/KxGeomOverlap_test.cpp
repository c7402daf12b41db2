// The overlap tests without records, at and just past their bounds, the
// triangle reference point and the tie rule of the largest axis.
#include "engine/geometry/KxGeomOverlap.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/geometry/KxGeomContact.h"
#include "engine/geometry/KxGeomDistance.h"
#include "tests/engine/geometry/GeomContactSupport.h"

namespace {

TEST(GeomOverlap, EachTestAtAndJustPastItsBound) {
  const KxAABB box{{0, 0, 0}, {1, 1, 1}};
  // Turned a quarter about z: local x runs along world y. Extents 2, 1, 1.
  const KxOBB obb{KxMatrix(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1), {2, 1, 1}};
  const KxTriangle tri{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
  const KxCapsule capsule{{0, 0, 0}, {0, 4, 0}, 1};
  const KxCapsule dot{{1, 1, 1}, {1, 1, 1}, 1};
  const KxCylinder cylinder{{0, 0, 0}, {0, 4, 0}, 1};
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
      {"a cylinder without an axis", [] { return isHitCylinderPoint({{1, 1, 1}, {1, 1, 1}, 5}, {1, 1, 1}); }, false},
      {"a segment through a triangle", [&] { return isHitSegmentTriangle(tri, {{1, 1, -1}, {1, 1, 1}}); }, true},
      {"through its plane outside", [&] { return isHitSegmentTriangle(tri, {{3, 3, -1}, {3, 3, 1}}); }, false},
      {"ending on the triangle", [&] { return isHitSegmentTriangle(tri, {{1, 1, 0}, {1, 1, 2}}); }, true},
      {"short of it", [&] { return isHitSegmentTriangle(tri, {{1, 1, 1}, {1, 1, 2}}); }, false},
      {"in the plane across an edge", [&] { return isHitSegmentTriangle(tri, {{2, -1, 0}, {2, 1, 0}}); }, true},
      {"just above the plane across an edge",
       [&] { return isHitSegmentTriangle(tri, {{2, -1, 0.0005f}, {2, 1, 0.0005f}}); }, true},
      {"in the plane, clear of the edges", [&] { return isHitSegmentTriangle(tri, {{1, 1, 0}, {1.5f, 1, 0}}); }, false},
      {"parallel at 0.002", [&] { return isHitSegmentTriangle(tri, {{2, -1, 0.002f}, {2, 1, 0.002f}}); }, false},
      {"a point on the triangle", [&] { return isHitSegmentTriangle(tri, {{1, 1, 0}, {1, 1, 0}}); }, true},
      {"a point above it", [&] { return isHitSegmentTriangle(tri, {{1, 1, 0.5f}, {1, 1, 0.5f}}); }, false},
      {"a triangle without area is its edges",
       [] { return isHitSegmentTriangle({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}, {{1, -1, 0}, {1, 1, 0}}); }, true},
  };
  for (const auto& r : rows) EXPECT_EQ(r.test(), r.hit) << r.name;
}

TEST(GeomOverlap, TheTriangleReferencePoint) {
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
    SCOPED_TRACE(r.name);
    kxgeomtest::expectNear(getTriangleReferencePoint(r.p0, r.p1, r.p2), r.want);
  }
}

TEST(GeomOverlap, TheLargestAxisTakesTiesToTheLaterOne) {
  EXPECT_EQ(getLargestAxis(3, 1, 2), 0u);
  EXPECT_EQ(getLargestAxis(1, 3, 2), 1u);
  EXPECT_EQ(getLargestAxis(1, 2, 3), 2u);
  EXPECT_EQ(getLargestAxis(2, 2, 1), 1u);
  EXPECT_EQ(getLargestAxis(2, 1, 2), 2u);
  EXPECT_EQ(getLargestAxis(1, 2, 2), 2u);
  EXPECT_EQ(getLargestAxis(0, 0, 0), 2u);
}

}  // namespace
