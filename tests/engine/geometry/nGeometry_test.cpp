// The plane tests the particles' floor uses, under its names: a sphere swept
// by a motion and a segment against a horizontal plane y = -h. The contact is
// the floor's record (normal towards the mover), `second` the mover's.
#include "engine/geometry/nGeometry.h"

#include <gtest/gtest.h>

#include "tests/engine/geometry/GeomContactSupport.h"

namespace {

using namespace kxgeomtest;

TEST(GeometryPlane, ASweptSphereTouchesAtOnceOrWhereItsMotionMeetsThePlane) {
  struct Row {
    const char* name;
    KxVector3 centre;
    f32 radius, h;
    KxVector3 motion;
    bool hit;
    KxVector3 at, normal;
    f32 distance;
  } rows[] = {
      {"falling onto y = 0", {0, 3, 0}, 1, 0, {0, -4, 0}, true, {0, 0, 0}, {0, 1, 0}, 2},
      {"rising from below into y = -2", {0, -5, 0}, 0.5f, 2, {2, 4, 0}, true, {1.25f, -2, 0}, {0, -1, 0}, 2.7950850f},
      {"stopping short", {0, 3, 0}, 1, 0, {0, -1, 0}, false, {0, 0, 0}, {0, 1, 0}, 2},
      {"moving away", {0, 3, 0}, 1, 0, {0, 1, 0}, false, {0, 0, 0}, {0, 1, 0}, -2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    KxGeomContact c = poisoned(), mover = poisoned();
    f32 d = -1.0f;
    EXPECT_EQ(nGeometry::isHitSweptSpherePlaneXZ(r.centre, r.radius, r.h, r.motion, &d, &c, &mover), r.hit);
    EXPECT_NEAR(d, r.distance, 1e-5f);
    expectRecord(c, {r.at, r.normal, 0, 0, r.hit});
    expectRecord(mover, {r.at, -r.normal, 0, r.distance, r.hit});
  }
  // Already touching: the static contact, on the side of the centre.
  KxGeomContact c;
  EXPECT_TRUE(nGeometry::isHitSweptSpherePlaneXZ({1, 0.5f, 2}, 1, 0, {0, 0, 0}, nullptr, &c, nullptr));
  expectRecord(c, {{1, 0, 2}, {0, 1, 0}, -0.5f, 0, true});
  // Every out record is optional.
  EXPECT_TRUE(nGeometry::isHitSweptSpherePlaneXZ({0, 3, 0}, 1, 0, {0, -4, 0}, nullptr, nullptr, nullptr));
}

TEST(GeometryPlane, ASegmentCrossesThePlaneBetweenItsEndsFacingItsStart) {
  struct Row {
    const char* name;
    KxVector3 start, end;
    f32 h;
    bool hit;
    KxVector3 at, normal;
    f32 distance;
  } rows[] = {
      {"down through y = 0", {0, 1, 0}, {0, -3, 0}, 0, true, {0, 0, 0}, {0, 1, 0}, 1},
      {"up through y = -1", {2, -3, 0}, {2, 1, 4}, 1, true, {2, -1, 2}, {0, -1, 0}, 2.8284271f},
      {"ending on the plane", {0, 1, 0}, {0, 0, 0}, 0, true, {0, 0, 0}, {0, 1, 0}, 1},
      {"short of it", {0, 3, 0}, {0, 1, 0}, 0, false, {}, {}, 0},
      {"level", {0, 0.0002f, 0}, {5, -0.0002f, 0}, 0, false, {}, {}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    KxGeomContact c = poisoned(), mover = poisoned();
    f32 d = -1.0f;
    EXPECT_EQ(nGeometry::isHitSegmentPlaneXZ(r.start, r.end, r.h, &d, &c, &mover), r.hit);
    if (!r.hit) continue;
    EXPECT_NEAR(d, r.distance, 1e-5f);
    expectRecord(c, {r.at, r.normal, 0, r.distance, true});
    expectRecord(mover, {r.at, -r.normal, 0, r.distance, true});
  }
}

}  // namespace
