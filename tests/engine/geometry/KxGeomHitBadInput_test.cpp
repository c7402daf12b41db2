// The vertical ray, disc, segment and cylinder tests on shapes from data:
// NaN, infinities, huge values and zero lengths in every place must answer
// without trapping or reading past their operands (the sanitizer builds run
// this table), and the zero-length shapes that have a sound answer give
// finite records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/geometry/KxGeomCylinderContact.h"
#include "engine/geometry/KxGeomDiscHit.h"
#include "engine/geometry/KxGeomRayYHit.h"
#include "engine/geometry/KxGeomSegmentHit.h"

namespace {

bool finite(const KxVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const KxContactInfo& r) {
  return finite(r.mPos) && finite(r.mNormal) && std::isfinite(r.mDistance) && std::isfinite(r.mTravel);
}

// Every test of the four families on a sphere s, a point p and a vector q;
// counts the true answers so that nothing is optimised away.
u32 runAll(const KxSphere& s, const KxVector3& p, const KxVector3& q) {
  KxContactInfo a, b;
  f32 t = 0;
  u32 n = 0;
  const KxVector3 c(s.x, s.y, s.z);
  const KxRayY ray{p.x, p.y, p.z, q.y};
  const KxCapsule cap{p, q, s.r};
  const KxAABB box{p, q};
  const KxOBB obb{KxMatrix(q.x, q.y, 0, 0, -q.y, q.x, 0, 0, 0, 0, s.r, 0, p.x, p.y, p.z, 1), {s.r, 1, 2}};
  const KxTriangle tri{p, q, c};
  const KxLineSegment seg{p, q};
  n += getHitRayYSphere(ray, s, &t, &a, &b) + getHitRayYCapsule(ray, cap, &t, &a, &b);
  n += getHitRayYAABB(ray, box, &t, &a, &b) + getHitRayYOBB(ray, obb, &t, &a, &b);
  n += getHitRayYPlaneXZ(ray, {s.r}, &t, &a, &b);

  const KxPlane plane{q.x, q.y, q.z, s.r};
  KxVector3 point;
  n += getHitLineDisc({p, q}, plane, c, t, point, s.r) + isHitLineDisc({p, q}, plane, c, s.r);
  n += getHitRayDisc({p, q}, plane, c, t, point, s.r) + isHitRayDisc({p, q}, plane, c, s.r);
  n += getHitSegmentDisc(seg, plane, c, t, point, s.r, 0.1f) + isHitSegmentDisc(seg, plane, c, s.r);

  n += getHitSegmentSphere(seg, s, &t, &a, &b) + getHitSegmentCapsule(seg, {q, c, s.r}, &t, &a, &b);
  n += getHitSegmentAABB(seg, {c, q}, &t, &a, &b) + getHitSegmentOBB(seg, obb, &t, &a, &b);
  n += getHitSegmentTriangle(seg, tri, &t, &a, &b) + getHitSegmentTriangle({c, p}, tri, &t, &a, &b);

  for (const KxCylinder& cyl : {KxCylinder{p, q, s.r}, KxCylinder{c, q, s.r}}) {
    n += isHitCylinderPointContact(cyl, c, a);
    n += isHitCylinderLineContact(cyl, {c, q}, &a, &t) + isHitCylinderRayContact(cyl, {c, q}, &a, &t);
    n += isHitCylinderRayContact(cyl, {p, q}, &a, &t);
    n += isHitCylinderSegmentContact(cyl, {c, p}, &a, &t) + isHitCylinderSegmentContact(cyl, {c, c}, &a, &t);
    n += isHitCylinderSphereContact(cyl, s, &a, &b) + isHitCylinderCapsuleContact(cyl, {c, p, s.r}, &a, &b);
  }
  return n;
}

TEST(GeomHitBadInput, NonFiniteAndHugeValuesInEveryPlace) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
  const f32 bad[] = {nan, inf, -inf, 3e38f, -3e38f, 1e-45f, 0};
  u32 answers = 0;
  for (f32 v : bad) {
    for (int slot = 0; slot < 10; ++slot) {
      f32 f[10] = {1, 2, 3, 1.5f, 0.5f, -1, 2, 0, 1, 0};
      f[slot] = v;
      answers += runAll({f[0], f[1], f[2], f[3]}, {f[4], f[5], f[6]}, {f[7], f[8], f[9]});
    }
  }
  EXPECT_GT(answers, 0u);
}

// Zero-length segments and cylinders, and paths parallel to a disc: finite
// outputs wherever they are written.
TEST(GeomHitBadInput, ZeroLengthsAndParallelPathsStayFinite) {
  const KxVector3 o(1, 2, 3), inside(1, 2.5f, 3);
  const KxLineSegment points[] = {{o, o}, {inside, inside}, {o, o + KxVector3(1e-4f, 0, 0)}};
  const KxSphere s{1, 2, 3, 1};
  const KxAABB box{{0, 2, 2}, {2, 4, 4}};
  const KxOBB obb{KxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 3, 3, 1), {1, 1, 1}};
  const KxTriangle tri{{0, 0, 3}, {4, 0, 3}, {0, 4, 3}};
  for (const KxLineSegment& seg : points) {
    KxContactInfo a, b;
    f32 t = 0;
    if (getHitSegmentSphere(seg, s, &t, &a, &b)) {
      EXPECT_TRUE(finite(a) && finite(b) && std::isfinite(t));
    }
    if (getHitSegmentAABB(seg, box, &t, &a, &b)) {
      EXPECT_TRUE(finite(a) && finite(b) && std::isfinite(t));
    }
    if (getHitSegmentOBB(seg, obb, &t, &a, &b)) {
      EXPECT_TRUE(finite(a) && finite(b) && std::isfinite(t));
    }
    if (getHitSegmentCapsule(seg, {o, {1, 5, 3}, 1}, &t, &a, &b)) {
      EXPECT_TRUE(finite(a) && finite(b));
    }
    EXPECT_FALSE(getHitSegmentTriangle(seg, tri, &t, &a, &b));
    // The zero-length triangle edges and a triangle without area.
    getHitSegmentTriangle({{1, 1, 3}, {1, -1, 3}}, {o, o, {2, 2, 3}}, &t, &a, &b);
    getHitSegmentTriangle({{1, 1, 3}, {1, -1, 3}}, {o, o, o}, &t, &a, &b);
  }
  // A path in or along the disc's plane: t FLT_MAX and the start as the point.
  const KxPlane plane{0, 1, 0, -2};
  f32 t = 0;
  KxVector3 point;
  EXPECT_FALSE(getHitLineDisc({o, {1, 0, 0}}, plane, o, t, point, 1));
  EXPECT_TRUE(t == KX_FLT_MAX && finite(point));
  EXPECT_FALSE(getHitRayDisc({o, {0, 0, 1}}, plane, o, t, point, 1));
  EXPECT_TRUE(t == KX_FLT_MAX && finite(point));
  EXPECT_FALSE(getHitSegmentDisc({o, {5, 2, 3}}, plane, o, t, point, 1, 0.1f));
  EXPECT_TRUE(t == KX_FLT_MAX && finite(point));
  // Cylinders without length and of zero radius, partners through p0.
  for (const KxCylinder& cyl : {KxCylinder{o, o, 1}, KxCylinder{o, o, 0}, KxCylinder{o, {1, 5, 3}, 0}}) {
    KxContactInfo a, b;
    isHitCylinderPointContact(cyl, o, a);
    EXPECT_TRUE(finite(a));
    for (const KxVector3& dir : {KxVector3(0, 1, 0), KxVector3(1, 0, 0)}) {
      isHitCylinderLineContact(cyl, {o, dir}, &a, &t);
      EXPECT_TRUE(finite(a) && std::isfinite(t));
      isHitCylinderRayContact(cyl, {o, dir}, &a, &t);
      EXPECT_TRUE(finite(a) && std::isfinite(t));
      isHitCylinderSegmentContact(cyl, {o, o + dir}, &a, &t);
      EXPECT_TRUE(finite(a) && std::isfinite(t));
    }
    isHitCylinderSegmentContact(cyl, {o, o}, &a, &t);
    EXPECT_TRUE(finite(a) && std::isfinite(t));
    isHitCylinderSphereContact(cyl, {1, 2, 3, 0.5f}, &a, &b);
    EXPECT_TRUE(finite(a) && finite(b));
    isHitCylinderCapsuleContact(cyl, {o, o, 0.5f}, &a, &b);
    EXPECT_TRUE(finite(a) && finite(b));
  }
  // Rays along a proper cylinder's axis: the origin's foot is the crossing.
  const KxCylinder upright{o, {1, 6, 3}, 1};
  for (const KxVector3& from : {KxVector3(1, -1, 3), KxVector3(1.2f, 0, 3), KxVector3(1, 3, 3), KxVector3(1, 8, 3)}) {
    for (f32 dy : {1.0f, -1.0f}) {
      KxContactInfo a;
      isHitCylinderRayContact(upright, {from, {0, dy, 0}}, &a, &t);
      EXPECT_TRUE(finite(a) && std::isfinite(t));
      isHitCylinderLineContact(upright, {from, {0, dy, 0}}, &a, &t);
      EXPECT_TRUE(finite(a) && std::isfinite(t));
    }
  }
}

}  // namespace
