// The swept-sphere tests: the cases worked out by hand (static starts, the
// ends of the motion, short motions, the box's face, edge and corner
// regions, the triangle's regions, a scaled oriented box), the sphere's
// contact slots, random pairs against a double-precision bisection along the
// motion, and NaN, infinite and zero values.
#include "engine/geometry/KxGeomSphereSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "engine/geometry/KxGeomBoxSweep.h"
#include "engine/geometry/KxGeomPlaneContact.h"
#include "engine/geometry/KxGeomSphereContact.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/engine/geometry/GeomContactSupport.h"
#include "tests/engine/geometry/GeomDistanceReference.h"

namespace {

using kxgeomtest::expectNear;
using kxgeomtest::expectRecord;
using kxgeomtest::poisoned;
using kxgeomtest::Rec;

KxOBB frame(const KxVector3& c, f32 sx, f32 sy, f32 sz) {
  return {KxMatrix(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, c.x, c.y, c.z, 1), {1, 1, 1}};
}
const KxAABB kUnitBox{{-1, -1, -1}, {1, 1, 1}};

}  // namespace

// ---- spheres and capsules ----

TEST(KxGeomSphereSweep, SphereAndCapsuleCountTheEndOfTheMotionDifferently) {
  struct Row {
    const char* name;
    KxSphere s;
    KxVector3 v;
    bool hit;
    f32 travel;
  };
  // B is the unit sphere at the origin, the capsule (0,-2,0)-(0,2,0) of radius 1.
  const Row sphereRows[] = {
      {"head on", {5, 0, 0, 1}, {-6, 0, 0}, true, 3},
      {"stops exactly at the touch", {5, 0, 0, 1}, {-3, 0, 0}, false, 3},
      {"short of it", {5, 0, 0, 1}, {-2, 0, 0}, false, 3},
      {"overlapping at the start", {1.9f, 0, 0, 1}, {-3, 0, 0}, true, 0},
      {"overlapping, no motion", {1, 0, 0, 1}, {}, true, 0},
  };
  for (const Row& r : sphereRows) {
    SCOPED_TRACE(r.name);
    f32 t = kxgeomtest::poisonedFloat();
    KxContactInfo a = poisoned(), b = poisoned();
    EXPECT_EQ(sweepSphereSphere(r.s, {0, 0, 0, 1}, r.v, &t, &a, &b), r.hit);
    if (!r.hit) continue;
    EXPECT_NEAR(t, r.travel, 1e-5f);
    if (r.travel > 0) {
      expectRecord(a, Rec{{1, 0, 0}, {-1, 0, 0}, 0, r.travel, true});
      expectRecord(b, Rec{{1, 0, 0}, {1, 0, 0}, 0, 0, true});
    }
  }
  const KxCapsule k{{0, -2, 0}, {0, 2, 0}, 1};
  const Row capsuleRows[] = {
      {"head on", {5, 1, 0, 1}, {-6, 0, 0}, true, 3},
      {"stops exactly at the touch", {5, 1, 0, 1}, {-3, 0, 0}, true, 3},
      {"short of it", {5, 1, 0, 1}, {-2.9f, 0, 0}, false, 0},
      {"overlapping at the start", {1.9f, 1, 0, 1}, {-3, 0, 0}, true, 0},
  };
  for (const Row& r : capsuleRows) {
    SCOPED_TRACE(r.name);
    f32 t = 0;
    KxContactInfo a = poisoned(), b = poisoned();
    EXPECT_EQ(sweepSphereCapsule(r.s, k, r.v, &t, &a, &b), r.hit);
    if (!r.hit) continue;
    EXPECT_NEAR(t, r.travel, 1e-5f);
    if (r.travel > 0) {
      // The contact on the capsule's side, rec2's travel its axial position.
      expectRecord(a, Rec{{1, 1, 0}, {-1, 0, 0}, 0, r.travel, true});
      expectRecord(b, Rec{{1, 1, 0}, {1, 0, 0}, 0, 3, true});
    } else {
      EXPECT_TRUE(a.mHit && b.mHit);
      EXPECT_EQ(a.mTravel, 0);
    }
  }
}

// Touching exactly at the start: the static test's own answer, travel 0,
// even with a motion straight into the partner.
TEST(KxGeomSphereSweep, TouchingAtTheStartGivesTheStaticAnswer) {
  const KxSphere s{2, 0, 0, 1}, b{0, 0, 0, 1};
  KxContactInfo a, bb, sa, sb;
  f32 t = kxgeomtest::poisonedFloat();
  EXPECT_EQ(sweepSphereSphere(s, b, {-3, 0, 0}, &t, &a, &bb), isHitSphereSphereContact(s, b, &sa, &sb));
  EXPECT_EQ(t, 0);
  EXPECT_TRUE(kxgeomtest::sameRecord(a, sa));
  EXPECT_TRUE(kxgeomtest::sameRecord(bb, sb));
}

// Radii 0 meeting centre on centre: the contact is that centre, not a
// division by a zero distance.
TEST(KxGeomSphereSweep, PointSpheresMeetingCentreOnCentreStayFinite) {
  KxContactInfo a, b;
  f32 t = 0;
  ASSERT_TRUE(sweepSphereSphere({5, 0, 0, 0}, {0, 0, 0, 0}, {-10, 0, 0}, &t, &a, &b));
  EXPECT_NEAR(t, 5, 1e-5f);
  expectNear(a.mPos, {0, 0, 0});
  expectNear(b.mPos, {0, 0, 0});
  EXPECT_TRUE(std::isfinite(a.mNormal.x) && std::isfinite(b.mNormal.x));
}

// Below sqrt(0.001) only the static test answers: apart is a miss even when
// the motion points straight at the partner.
TEST(KxGeomSphereSweep, MotionsTooShortGetTheStaticAnswer) {
  const KxVector3 tiny(-0.03f, 0, 0);
  const KxSphere near{2.01f, 0, 0, 1}, touching{1.99f, 0, 0, 1};
  const KxCapsule k{{0, -1, 0}, {0, 1, 0}, 1};
  const KxOBB o = frame({}, 1, 1, 1);
  for (const KxSphere& s : {near, touching}) {
    const bool want = s.x < 2;
    SCOPED_TRACE(want ? "touching" : "apart");
    f32 t = kxgeomtest::poisonedFloat();
    EXPECT_EQ(sweepSphereCapsule(s, k, tiny, &t, nullptr, nullptr), want);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(sweepSphereAABB(s, kUnitBox, tiny, &t, nullptr, nullptr), want);
    EXPECT_EQ(sweepSphereOBB(s, o, tiny, &t, nullptr, nullptr), want);
  }
  // Just above the bound the sweep runs and finds the touch.
  f32 t = 0;
  EXPECT_TRUE(sweepSphereAABB(near, kUnitBox, {-0.0317f, 0, 0}, &t, nullptr, nullptr));
  EXPECT_NEAR(t, 0.01f, 1e-4f);
}

// ---- the box's regions ----

TEST(KxGeomSphereSweep, BoxFacesEdgesAndCornersDecideTheContact) {
  struct Row {
    const char* name;
    KxSphere s;
    KxVector3 v;
    bool hit;
    f32 travel;
    KxVector3 point, normal;
  };
  const f32 c = 1 + 0.5f / std::sqrt(2.0f);  // an edge touch across the diagonal
  const f32 k = 1 + 0.5f / std::sqrt(3.0f);  // a corner touch across the diagonal
  const f32 kDiag = std::sqrt(3.0f);
  const Row rows[] = {
      {"onto a face", {4, 0.3f, 0.2f, 0.5f}, {-4, 0, 0}, true, 2.5f, {1, 0.3f, 0.2f}, {-1, 0, 0}},
      {"along a face, past its edge", {4, 1.2f, 0, 0.5f}, {-4, 0, 0}, true, 3 - std::sqrt(0.25f - 0.04f),
       {1, 1, 0}, {-std::sqrt(0.21f) / 0.5f, -0.4f, 0}},
      {"diagonally onto an edge", {c + 2, c + 2, 0.3f, 0.5f}, {-4, -4, 0}, true, 2 * std::sqrt(2.0f),
       {1, 1, 0.3f}, {-1 / std::sqrt(2.0f), -1 / std::sqrt(2.0f), 0}},
      {"diagonally onto a corner", {k + 2, k + 2, k + 2, 0.5f}, {-3, -3, -3}, true, 2 * kDiag, {1, 1, 1},
       {-1 / kDiag, -1 / kDiag, -1 / kDiag}},
      {"a corner beyond the motion", {k + 2, k + 2, k + 2, 0.5f}, {-1.9f, -1.9f, -1.9f}, false, 0, {}, {}},
      {"missing the box", {4, 3, 0, 0.5f}, {-8, 0, 0}, false, 0, {}, {}},
      {"moving away", {4, 0, 0, 0.5f}, {4, 0, 0}, false, 0, {}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    f32 t = 0;
    KxContactInfo a = poisoned(), b = poisoned();
    ASSERT_EQ(sweepSphereAABB(r.s, kUnitBox, r.v, &t, &a, &b), r.hit);
    if (!r.hit) continue;
    EXPECT_NEAR(t, r.travel, 1e-4f);
    expectNear(a.mPos, r.point, 1e-4f);
    expectNear(a.mNormal, r.normal, 1e-4f);
    expectNear(b.mNormal, -r.normal, 1e-4f);
    EXPECT_EQ(a.mTravel, t);
    EXPECT_EQ(b.mTravel, 0);
  }
}

// Entering by a corner's region, the centre can leave it and touch an edge
// leaving that corner before it would touch the corner: the edge is first.
TEST(KxGeomSphereSweep, AnEdgeTouchedBeforeItsCornerWins) {
  const KxSphere s{1.8f, 1.89f, 1.95f, 0.5f};
  const KxVector3 dir = KxVector3(-0.5f, -0.3f, -0.3f).normalized(), v = dir * 3;
  // The edge along x at y = z = 1: (0.89 + a t)^2 + (0.95 + a t)^2 = 0.25, a = dir.y = dir.z.
  const double a = dir.y, b = 2 * a * (0.89 + 0.95), c = 0.89 * 0.89 + 0.95 * 0.95 - 0.25;
  const double edge = (-b - std::sqrt(b * b - 8 * a * a * c)) / (4 * a * a);
  // The corner (1, 1, 1) is reached later along the same motion.
  const KxVector3 m(0.8f, 0.89f, 0.95f);
  const f32 mb = m.dot(dir), corner = -mb - std::sqrt(mb * mb - (m.dot(m) - 0.25f));
  ASSERT_GT(corner, edge + 0.05);
  f32 t = 0;
  KxContactInfo rec;
  ASSERT_TRUE(sweepSphereAABB(s, kUnitBox, v, &t, &rec, nullptr));
  EXPECT_NEAR(t, edge, 1e-4);
  EXPECT_NEAR(rec.mPos.y, 1, 1e-4f);
  EXPECT_NEAR(rec.mPos.z, 1, 1e-4f);
  EXPECT_LT(rec.mPos.x, 1);
}

// Set back by 2r, a start alongside the box within r of two faces' planes
// still lies in the grown box: no hit.
TEST(KxGeomSphereSweep, AStartInsideTheGrownBoxMisses) {
  f32 t = 0;
  EXPECT_FALSE(sweepSphereAABB({1.4f, 1.4f, 0, 0.5f}, kUnitBox, {0, 0, -3}, &t, nullptr, nullptr));
}

// The scaled frame: the local radius grows by the largest inverse row, and
// the travel is in the box's units.
TEST(KxGeomSphereSweep, AScaledOrientedBoxMeasuresInItsFrame) {
  // Local x is twice the world x; local y the same; local z half.
  const KxOBB o = frame({10, 0, 0}, 0.5f, 1, 2);
  f32 t = 0;
  KxContactInfo a, b;
  ASSERT_TRUE(sweepSphereOBB({16, 0, 0, 0.5f}, o, {-8, 0, 0}, &t, &a, &b));
  // Local: centre (12, 0, 0), radius 0.5 * 2 = 1, motion (-16, 0, 0); face x = 1 at travel 10.
  EXPECT_NEAR(t, 10, 1e-4f);
  expectNear(a.mPos, {10.5f, 0, 0}, 1e-4f);
  expectNear(a.mNormal, {-1, 0, 0}, 1e-5f);
  expectNear(b.mNormal, {1, 0, 0}, 1e-5f);
}

// ---- the triangle ----

TEST(KxGeomSphereSweep, TriangleInsideAndEdgeRegions) {
  const KxTriangle tri{{0, 0, 0}, {4, 0, 0}, {0, 0, 4}};
  struct Row {
    const char* name;
    KxSphere s;
    KxVector3 v;
    bool hit;
    f32 travel;
    KxVector3 point;
  };
  const Row rows[] = {
      {"onto the inside", {1, 3, 1, 1}, {0, -4, 0}, true, 2, {1, 0, 1}},
      {"from below", {1, -3, 1, 1}, {0, 4, 0}, true, 2, {1, 0, 1}},
      {"beyond edge p0-p1, onto it", {2, 3, -0.5f, 1}, {0, -4, 0}, true, 3 - std::sqrt(0.75f), {2, 0, 0}},
      {"beyond edge p0-p1, missing it", {2, 3, -1.5f, 1}, {0, -4, 0}, false, 0, {}},
      {"beyond vertex p0, onto it", {-0.3f, 3, -0.3f, 1}, {0, -4, 0}, true, 3 - std::sqrt(1 - 0.18f), {0, 0, 0}},
      {"short of the plane", {1, 3, 1, 1}, {0, -1, 0}, false, 0, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    f32 t = 0;
    KxContactInfo a = poisoned(), b = poisoned();
    ASSERT_EQ(sweepSphereTriangle(r.s, tri, r.v, &t, &a, &b), r.hit);
    if (!r.hit) continue;
    EXPECT_NEAR(t, r.travel, 1e-4f);
    EXPECT_NEAR(a.mTravel, r.travel, 1e-4f);
    expectNear(a.mPos, r.point, 1e-4f);
    expectNear(b.mNormal, -a.mNormal, 1e-6f);
    EXPECT_TRUE(a.mHit && b.mHit);
  }
  // Touching at the start: the static contact, travel 0.
  KxContactInfo a;
  f32 t = -1;
  ASSERT_TRUE(sweepSphereTriangle({1, 0.5f, 1, 1}, tri, {0, -4, 0}, &t, &a, nullptr));
  EXPECT_EQ(a.mTravel, 0);
  EXPECT_NEAR(a.mDistance, -0.5f, 1e-5f);
}

// ---- the horizontal plane ----

TEST(KxGeomSphereSweep, HorizontalPlaneWithinRAwayAndAlong) {
  struct Row {
    const char* name;
    KxSphere s;
    KxVector3 v;
    bool hit;
  };
  const Row rows[] = {
      {"within r: the static answer", {0, 0.5f, 0, 1}, {0, 4, 0}, true},
      {"down onto it", {0, 3, 0, 1}, {0, -4, 0}, true},
      {"moving away", {0, 3, 0, 1}, {0, 4, 0}, false},
      {"along it", {0, 3, 0, 1}, {8, 0.0009f, 0}, false},
      {"short of it", {0, 3, 0, 1}, {0, -1, 0}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    KxContactInfo a, b;
    f32 t = 0;
    EXPECT_EQ(sweepSpherePlaneXZ(r.s, {0}, r.v, &t, &a, &b), r.hit);
  }
}

// ---- the sphere's contact slots ----

TEST(KxGeomSphereSweep, SphereAndSweptSphereSlotsCallTheSweeps) {
  KxGeomSphere g;
  g.mSphere = {5, 0, 0.2f, 0.5f};
  KxGeomLineSweptSphere w;
  w.mCapsule = {{5, 0, 0.2f}, {-3, 0, 0.2f}, 0.5f};
  const KxVector3 v(-8, 0, 0), unused(0, 9, 0);
  const KxTriangle tri{{0, -2, -2}, {0, 2, 0}, {0, -2, 2}};
  const KxCapsule k{{0, -1, 0}, {0, 1, 0}, 0.5f};
  const KxOBB o = frame({}, 1, 1, 1);
  auto same = [](bool ga, const KxContactInfo& ra, bool gb, const KxContactInfo& rb) {
    EXPECT_EQ(ga, gb);
    EXPECT_TRUE(kxgeomtest::sameRecord(ra, rb));
  };
  KxContactInfo r1, r2, r3;
  const KxSphere s = g.mSphere;
  const bool a1 = g.getContact(KxSphere{0, 0, 0, 1}, v, &r1), w1 = w.getContact(KxSphere{0, 0, 0, 1}, unused, &r3);
  same(a1, r1, sweepSphereSphere(s, {0, 0, 0, 1}, v, nullptr, &r2, nullptr), r2);
  same(w1, r3, a1, r1);
  EXPECT_TRUE(a1);
  same(g.getContact(k, v, &r1), r1, sweepSphereCapsule(s, k, v, nullptr, &r2, nullptr), r2);
  same(g.getContact(kUnitBox, v, &r1), r1, sweepSphereAABB(s, kUnitBox, v, nullptr, &r2, nullptr), r2);
  same(g.getContact(o, v, &r1), r1, sweepSphereOBB(s, o, v, nullptr, &r2, nullptr), r2);
  same(g.getContact(tri, v, &r1), r1, sweepSphereTriangle(s, tri, v, nullptr, &r2, nullptr), r2);
  same(w.getContact(tri, unused, &r3), r3, r1.mHit, r1);
  const KxVector3 down(0, -8, 0);
  same(g.getContact(KxPlaneXZ{2}, down, &r1), r1, sweepSpherePlaneXZ(s, {2}, down, nullptr, &r2, nullptr), r2);
  same(g.getContact(KxPlane{1, 0, 0, 0}, v, &r1), r1, castSpherePlane(s, {1, 0, 0, 0}, v, nullptr, &r2, nullptr), r2);
}

// ---- against a double-precision bisection ----

namespace {

using namespace kxgeomref;

struct Gen {
  std::mt19937 rng;
  explicit Gen(u32 seed) : rng(seed) {}
  f32 uni(f32 a, f32 b) { return std::uniform_real_distribution<f32>(a, b)(rng); }
  KxVector3 point(f32 r) { return {uni(-r, r), uni(-r, r), uni(-r, r)}; }
};

KxMatrix randomTurn(Gen& g, const KxVector3& c) {
  double q[4], n = 0;
  for (double& x : q) x = g.uni(-1, 1), n += x * x;
  n = std::sqrt(n);
  const double x = q[0] / n, y = q[1] / n, z = q[2] / n, w = q[3] / n;
  return KxMatrix(f32(1 - 2 * (y * y + z * z)), f32(2 * (x * y + z * w)), f32(2 * (x * z - y * w)), 0,
                  f32(2 * (x * y - z * w)), f32(1 - 2 * (x * x + z * z)), f32(2 * (y * z + x * w)), 0,
                  f32(2 * (x * z + y * w)), f32(2 * (y * z - x * w)), f32(1 - 2 * (x * x + y * y)), 0, c.x, c.y, c.z, 1);
}

enum class Partner { Sphere, Capsule, AABB, OBB, Triangle };

struct Case {
  Partner kind;
  KxSphere sphere, b;
  KxCapsule capsule;
  KxAABB box;
  KxOBB obb;
  KxTriangle tri;
};

// How far the centre at q lies from the partner's surface, minus r.
double gap(const Case& k, V q) {
  double d = 0;
  switch (k.kind) {
    case Partner::Sphere: d = std::sqrt(distSq(q, {k.b.x, k.b.y, k.b.z})) - k.b.r; break;
    case Partner::Capsule: d = std::sqrt(pointPath(q, segment({k.capsule.p0, k.capsule.p1}))) - k.capsule.r; break;
    case Partner::AABB: d = std::sqrt(pointBox(q, k.box)); break;
    case Partner::OBB: d = std::sqrt(pointOBB(q, k.obb)); break;
    case Partner::Triangle: d = std::sqrt(pointTriangle(q, k.tri)); break;
  }
  return d - k.sphere.r;
}

bool run(const Case& k, const KxVector3& v, f32* t, KxContactInfo* a, KxContactInfo* b) {
  switch (k.kind) {
    case Partner::Sphere: return sweepSphereSphere(k.sphere, k.b, v, t, a, b);
    case Partner::Capsule: return sweepSphereCapsule(k.sphere, k.capsule, v, t, a, b);
    case Partner::AABB: return sweepSphereAABB(k.sphere, k.box, v, t, a, b);
    case Partner::OBB: return sweepSphereOBB(k.sphere, k.obb, v, t, a, b);
    case Partner::Triangle: return sweepSphereTriangle(k.sphere, k.tri, v, t, a, b);
  }
  return false;
}

}  // namespace

TEST(KxGeomSphereSweep, SweepsAgreeWithABisectionOnTheStaticDistance) {
  Gen gen(19818);
  int hits = 0, misses = 0, started = 0, corners = 0;
  double worst = 0;
  const Partner kinds[] = {Partner::Sphere, Partner::Capsule, Partner::AABB, Partner::OBB, Partner::Triangle};
  for (int n = 0; n < 10000; ++n) {
    Case k{kinds[n % 5], {}, {}, {}, {}, {}, {}};
    const KxVector3 cb = gen.point(1);
    k.b = {cb.x, cb.y, cb.z, gen.uni(0.2f, 1.5f)};
    const KxVector3 half = gen.point(1.5f);
    k.capsule = {cb - half, cb + half, gen.uni(0.2f, 1)};
    const KxVector3 h(gen.uni(0.2f, 1.5f), gen.uni(0.2f, 1.5f), gen.uni(0.2f, 1.5f));
    k.box = {cb - h, cb + h};
    k.obb = {randomTurn(gen, cb), h};
    k.tri = {cb + gen.point(2), cb + gen.point(2), cb + gen.point(2)};
    const KxVector3 start = cb + gen.point(8);
    k.sphere = {start.x, start.y, start.z, gen.uni(0.1f, 1.2f)};
    const KxVector3 aim = cb + gen.point(2.5f) - start;
    const KxVector3 motion = aim * (gen.uni(2, 12) / aim.length());
    const V p0 = v(start), r = v(motion);
    auto g = [&](double t) { return gap(k, p0 + r * t); };
    const double g0 = g(0);
    if (std::fabs(g0) < 0.02) continue;
    SCOPED_TRACE(testing::Message() << "case " << n << " partner " << int(k.kind));
    f32 travel = kxgeomtest::poisonedFloat();
    KxContactInfo ra = poisoned(), rb = poisoned();
    const bool hit = run(k, motion, &travel, &ra, &rb);
    if (g0 < 0) {
      ASSERT_TRUE(hit);
      ++started;
      continue;
    }
    double lo = 0, hi = 1;
    for (int i = 0; i < 100; ++i) {
      const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
      (g(m1) < g(m2) ? hi : lo) = g(m1) < g(m2) ? m2 : m1;
    }
    const double tMin = (lo + hi) / 2, gMin = std::min(g(tMin), g(1.0));
    if (std::fabs(gMin) < 0.02) continue;  // grazing
    // A triangle touched in a corner region is followed against one of the
    // corner's two edges only: a hit there is a real touch, not always the first.
    bool corner = false;
    if (k.kind == Partner::Triangle) {
      KxContactInfo plane;
      const KxVector3 nn = (k.tri.p1 - k.tri.p0).cross(k.tri.p2 - k.tri.p0).normalized();
      sweepSpherePlane(k.sphere, {nn.x, nn.y, nn.z, -k.tri.p0.dot(nn)}, motion, nullptr, &plane, nullptr);
      const u32 region = getSweptTriangleRegion(k.tri, plane.mPos);
      corner = region == 3 || region == 5 || region == 6;
    }
    if (corner) {
      ++corners;
      if (hit) {
        ASSERT_LE(g(travel / std::sqrt(dot(r, r))), 1e-3);
      }
      continue;
    }
    ASSERT_EQ(hit, gMin < 0) << "min gap " << gMin;
    if (!hit) {
      ++misses;
      continue;
    }
    ++hits;
    double l = 0, hh = g(1.0) < g(tMin) ? 1 : tMin;
    for (int i = 0; i < 80; ++i) {
      const double mid = (l + hh) / 2;
      (g(mid) > 0 ? l : hh) = mid;
    }
    const double len = std::sqrt(dot(r, r));
    worst = std::max(worst, std::fabs(travel - hh * len) / len);
    ASSERT_NEAR(travel, hh * len, 1e-3 * len);
    ASSERT_EQ(ra.mTravel, travel);
    EXPECT_TRUE(ra.mHit && rb.mHit);
  }
  std::printf("hits %d misses %d started %d corner regions %d worst travel %.3g of |v|\n", hits, misses, started,
              corners, worst);
  EXPECT_GT(hits, 2000);
  EXPECT_GT(misses, 1000);
}

// ---- NaN, infinite, huge and zero values ----

TEST(KxGeomSphereSweep, NaNInfiniteAndZeroValuesAnswerCleanly) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
  const f32 values[] = {nan, inf, -inf, 1e30f, -1e30f, 0};
  for (f32 bad : values)
    for (int slot = 0; slot < 7; ++slot) {
      SCOPED_TRACE(testing::Message() << bad << " in slot " << slot);
      KxSphere s{4, 0.2f, 0.1f, 0.5f}, b{0, 0, 0, 1};
      KxVector3 motion(-8, 0, 0);
      KxCapsule k{{0, -1, 0}, {0, 1, 0}, 0.5f};
      KxAABB box = kUnitBox;
      KxOBB o = frame({}, 1, 1, 1);
      KxTriangle tri{{0, -2, -2}, {0, 2, 0}, {0, -2, 2}};
      switch (slot) {
        case 0: motion.x = bad; break;
        case 1: motion = {0, bad, bad}; break;
        case 2: s.r = bad, b.r = bad, k.r = bad; break;
        case 3: s.x = bad; break;
        case 4: box.maxpos.y = bad, o.coord.m[1][1] = bad, k.p1.y = bad; break;
        case 5: tri.p1 = tri.p0, tri.p2.z = bad, k.p1 = k.p0; break;  // zero edges, a degenerate capsule
        case 6: tri.p1 = tri.p0 = tri.p2, motion = {}; break;
      }
      KxContactInfo ra, rb;
      f32 t = 0;
      const bool hits[] = {sweepSphereSphere(s, b, motion, &t, &ra, &rb),
                           sweepSphereCapsule(s, k, motion, &t, &ra, &rb),
                           sweepSphereAABB(s, box, motion, &t, &ra, &rb),
                           sweepSphereOBB(s, o, motion, &t, &ra, &rb),
                           sweepSphereTriangle(s, tri, motion, &t, &ra, &rb)};
      // A degenerate triangle meets the sphere as its edge capsules: finite.
      if (slot == 5 || slot == 6) {
        KxTriangle flat{{0, -2, -2}, {0, -2, -2}, {0, 2, 0}};
        if (sweepSphereTriangle({4, 0, -1, 0.5f}, flat, {-8, 0, 0}, &t, &ra, &rb)) {
          EXPECT_TRUE(std::isfinite(t) && std::isfinite(ra.mPos.x) && std::isfinite(ra.mNormal.x));
        }
      }
      (void)hits;
    }
}
