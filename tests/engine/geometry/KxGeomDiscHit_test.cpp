// Disc tests: the crossing point and parameter are written on every answer,
// the radius test is strict, and a path parallel to the plane stays finite.
#include <gtest/gtest.h>

#include "GeomContactSupport.h"
#include "engine/geometry/KxGeomDiscHit.h"

namespace {

using kxgeomtest::expectNear;

// The disc of radius 1 about the origin in the plane z = 0.
const KxPlane kPlane{0, 0, 1, 0};
const KxVector3 kCentre(0, 0, 0);

struct Row {
  const char* name;
  KxVector3 a, b;  // from and dir, or p0 and p1
  bool hit;
  f32 t;
  KxVector3 point;
};

TEST(GeomDiscHit, Line) {
  const Row rows[] = {
      {"through", {0.5f, 0, -2}, {0, 0, 1}, true, 2, {0.5f, 0, 0}},
      {"behind", {0.5f, 0, 2}, {0, 0, 1}, true, -2, {0.5f, 0, 0}},
      {"slanted", {0, 0, 1}, {0.6f, 0, -0.8f}, true, 1.25f, {0.75f, 0, 0}},
      // Strict: exactly on the rim misses.
      {"rim", {1, 0, -2}, {0, 0, 1}, false, 2, {1, 0, 0}},
      {"outside", {0, 2, -2}, {0, 0, 1}, false, 2, {0, 2, 0}},
      // Lying in the plane it meets it only at infinity; parallel off it, never.
      {"in plane", {0.5f, 0, 0}, {1, 0, 0}, false, KX_FLT_MAX, {0.5f, 0, 0}},
      {"parallel", {0.5f, 0, 1}, {1, 0, 0}, false, KX_FLT_MAX, {0.5f, 0, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    f32 t = kxgeomtest::poisonedFloat();
    KxVector3 point = kxgeomtest::poisoned().mPos;
    EXPECT_EQ(getHitLineDisc({row.a, row.b}, kPlane, kCentre, t, point, 1), row.hit);
    EXPECT_NEAR(t, row.t, row.t == KX_FLT_MAX ? 0 : 1e-5f);
    expectNear(point, row.point);
    EXPECT_EQ(point.pad, 0.0f);
    EXPECT_EQ(isHitLineDisc({row.a, row.b}, kPlane, kCentre, 1), row.hit);
  }
}

TEST(GeomDiscHit, Ray) {
  const Row rows[] = {
      {"through", {0.5f, 0, -2}, {0, 0, 1}, true, 2, {0.5f, 0, 0}},
      {"from above", {0, -0.5f, 3}, {0, 0, -1}, true, 3, {0, -0.5f, 0}},
      {"behind", {0.5f, 0, 2}, {0, 0, 1}, false, -2, {0.5f, 0, 0}},
      {"rim", {0, -1, -2}, {0, 0, 1}, false, 2, {0, -1, 0}},
      {"in plane", {0.5f, 0, 0}, {1, 0, 0}, false, KX_FLT_MAX, {0.5f, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    f32 t = kxgeomtest::poisonedFloat();
    KxVector3 point = kxgeomtest::poisoned().mPos;
    EXPECT_EQ(getHitRayDisc({row.a, row.b}, kPlane, kCentre, t, point, 1), row.hit);
    EXPECT_NEAR(t, row.t, row.t == KX_FLT_MAX ? 0 : 1e-5f);
    expectNear(point, row.point);
    EXPECT_EQ(isHitRayDisc({row.a, row.b}, kPlane, kCentre, 1), row.hit);
  }
}

TEST(GeomDiscHit, Segment) {
  struct SegRow {
    Row row;
    f32 tolerance;
  };
  // Ends 0.01 short of the plane: t^2 = 4 against L^2 = 3.9601.
  const KxVector3 shortFrom(0.5f, 0, -2), shortTo(0.5f, 0, -0.01f);
  const SegRow rows[] = {
      {{"through", {0.5f, 0, -2}, {0.5f, 0, 2}, true, 2, {0.5f, 0, 0}}, KX_FLT_EPSILON},
      {{"ends on it", {0, 0.5f, 3}, {0, 0.5f, 0}, true, 3, {0, 0.5f, 0}}, KX_FLT_EPSILON},
      {{"just short", shortFrom, shortTo, false, 2, {0.5f, 0, 0}}, KX_FLT_EPSILON},
      {{"within the tolerance", shortFrom, shortTo, true, 2, {0.5f, 0, 0}}, 0.1f},
      {{"behind", {0.5f, 0, 1}, {0.5f, 0, 2}, false, -1, {0.5f, 0, 0}}, 0.1f},
      {{"rim", {-1, 0, -1}, {-1, 0, 1}, false, 1, {-1, 0, 0}}, KX_FLT_EPSILON},
      {{"in plane", {0.5f, 0, 0}, {0.7f, 0, 0}, false, KX_FLT_MAX, {0.5f, 0, 0}}, 0.1f},
      // No length: the point p0, on the plane inside the disc.
      {{"point on it", {0.5f, 0, 0}, {0.5f, 0, 0}, true, 0, {0.5f, 0, 0}}, KX_FLT_EPSILON},
      {{"point off it", {0.5f, 0, 1}, {0.5f, 0, 1}, false, KX_FLT_MAX, {0.5f, 0, 1}}, KX_FLT_EPSILON},
  };
  for (const SegRow& sr : rows) {
    const Row& row = sr.row;
    SCOPED_TRACE(row.name);
    f32 t = kxgeomtest::poisonedFloat();
    KxVector3 point = kxgeomtest::poisoned().mPos;
    EXPECT_EQ(getHitSegmentDisc({row.a, row.b}, kPlane, kCentre, t, point, 1, sr.tolerance), row.hit);
    EXPECT_NEAR(t, row.t, row.t == KX_FLT_MAX ? 0 : 1e-5f);
    expectNear(point, row.point);
    if (sr.tolerance == KX_FLT_EPSILON) {
      EXPECT_EQ(isHitSegmentDisc({row.a, row.b}, kPlane, kCentre, 1), row.hit);
    }
  }
}

// A disc off the origin in a slanted plane: the radius is measured from its centre.
TEST(GeomDiscHit, SlantedDiscOffTheOrigin) {
  const f32 s = std::sqrt(0.5f);
  const KxVector3 c(1, 1, 0);
  const KxPlane plane{s, s, 0, -2 * s};  // through c, normal (1, 1, 0) / sqrt 2
  f32 t = 0;
  KxVector3 point;
  EXPECT_TRUE(getHitRayDisc({{1, 1, 0.5f}, {-s, -s, 0}}, plane, c, t, point, 1));
  EXPECT_NEAR(t, 0, 1e-6f);
  EXPECT_TRUE(getHitLineDisc({{0, 0, 0.9f}, {s, s, 0}}, plane, c, t, point, 1));
  expectNear(point, {1, 1, 0.9f});
  EXPECT_FALSE(getHitLineDisc({{0, 0, 1.1f}, {s, s, 0}}, plane, c, t, point, 1));
  expectNear(point, {1, 1, 1.1f});
}

}  // namespace
