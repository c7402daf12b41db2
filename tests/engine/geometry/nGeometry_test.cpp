// The plane tests the particles' floor uses: a sphere swept by a motion and
// a segment against a horizontal plane y = -h.
#include "engine/geometry/nGeometry.h"

#include <gtest/gtest.h>

namespace {

using nGeometry::cContact;

void expectNear(const KxVector3& got, const KxVector3& want) {
  EXPECT_NEAR(got.x, want.x, 1e-5f);
  EXPECT_NEAR(got.y, want.y, 1e-5f);
  EXPECT_NEAR(got.z, want.z, 1e-5f);
}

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
      {"falling onto y = 0", {0, 3, 0}, 1, 0, {0, -4, 0}, true, {0, 1, 0}, {0, 1, 0}, 2},
      {"already touching", {1, 0.5f, 2}, 1, 0, {0, 0, 0}, true, {1, 0.5f, 2}, {0, 1, 0}, 0},
      {"rising from below into y = -2", {0, -5, 0}, 0.5f, 2, {2, 4, 0}, true, {1.25f, -2.5f, 0}, {0, -1, 0}, 2.7950850f},
      {"stopping short", {0, 3, 0}, 1, 0, {0, -1, 0}, false, {}, {}, 0},
      {"moving away", {0, 3, 0}, 1, 0, {0, 1, 0}, false, {}, {}, 0},
      // A motion along the plane never reaches it, however long.
      {"level motion", {0, 3, 0}, 1, 0, {100, 0.0005f, 0}, false, {}, {}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    cContact c, plane;
    f32 d = -1.0f;
    EXPECT_EQ(nGeometry::isHitSweptSpherePlaneXZ(r.centre, r.radius, r.h, r.motion, &d, &c, &plane), r.hit);
    if (!r.hit) continue;
    expectNear(c.point, r.at);
    expectNear(c.normal, r.normal);
    EXPECT_NEAR(d, r.distance, 1e-5f);
    EXPECT_NEAR(plane.point.y, -r.h, 1e-6f);
  }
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
    cContact c;
    f32 d = -1.0f;
    EXPECT_EQ(nGeometry::isHitSegmentPlaneXZ(r.start, r.end, r.h, &d, &c, nullptr), r.hit);
    if (!r.hit) continue;
    expectNear(c.point, r.at);
    expectNear(c.normal, r.normal);
    EXPECT_NEAR(d, r.distance, 1e-5f);
  }
}

}  // namespace
