// The capsule sweeps: the capsule without an axis as its swept sphere, a
// touch at the start, short motions, a capsule falling flat onto a floor,
// the two rectangles' touching rules and oneSided, the capsule's contact
// slots, random pairs against a double-precision bisection along the motion,
// and NaN, infinite and zero values.
#include "engine/geometry/KxGeomCapsuleSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "engine/geometry/KxGeomAABBContact.h"
#include "engine/geometry/KxGeomCapsuleContact.h"
#include "engine/geometry/KxGeomMeshSweep.h"
#include "engine/geometry/KxGeomOBBContact.h"
#include "engine/geometry/KxGeomSphereSweep.h"
#include "engine/geometry/KxGeomTriangleContact.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/engine/geometry/GeomContactSupport.h"
#include "tests/engine/geometry/GeomDistanceReference.h"

namespace {

using kxgeomtest::expectNear;
using kxgeomtest::poisoned;
using kxgeomtest::sameRecord;

enum class Partner { Sphere, Capsule, AABB, OBB, Triangle };
constexpr Partner kPartners[] = {Partner::Sphere, Partner::Capsule, Partner::AABB, Partner::OBB, Partner::Triangle};

KxOBB turnedBox(const KxVector3& c, const KxVector3& extent) {
  // A quarter turn about y and a tilt, so the frame is not the identity.
  const f32 s = std::sqrt(0.5f);
  return {KxMatrix(s, 0, -s, 0, 0, 1, 0, 0, s, 0, s, 0, c.x, c.y, c.z, 1), extent};
}

// One partner of each kind around a centre.
struct Partners {
  KxSphere sphere;
  KxCapsule capsule;
  KxAABB box;
  KxOBB obb;
  KxTriangle tri;
};
Partners around(const KxVector3& c) {
  return {{c.x, c.y, c.z, 1},
          {c - KxVector3(0, 0, 1), c + KxVector3(0, 0, 1), 0.5f},
          {c - KxVector3(1, 1, 1), c + KxVector3(1, 1, 1)},
          turnedBox(c, {1, 1, 1}),
          {c + KxVector3(-2, 0, -2), c + KxVector3(-2, 0, 3), c + KxVector3(3, 0, -2)}};
}

bool sweep(Partner kind, const Partners& p, const KxCapsule& k, const KxVector3& v, f32* t, KxContactInfo* a,
           KxContactInfo* b) {
  switch (kind) {
    case Partner::Sphere: return sweepCapsuleSphere(k, p.sphere, v, t, a, b);
    case Partner::Capsule: return sweepCapsuleCapsule(k, p.capsule, v, t, a, b);
    case Partner::AABB: return sweepCapsuleAABB(k, p.box, v, t, a, b);
    case Partner::OBB: return sweepCapsuleOBB(k, p.obb, v, t, a, b);
    case Partner::Triangle: return sweepCapsuleTriangle(k, p.tri, v, t, a, b);
  }
  return false;
}
bool sweepSphere(Partner kind, const Partners& p, const KxSphere& s, const KxVector3& v, f32* t, KxContactInfo* a,
                 KxContactInfo* b) {
  switch (kind) {
    case Partner::Sphere: return sweepSphereSphere(s, p.sphere, v, t, a, b);
    case Partner::Capsule: return sweepSphereCapsule(s, p.capsule, v, t, a, b);
    case Partner::AABB: return sweepSphereAABB(s, p.box, v, t, a, b);
    case Partner::OBB: return sweepSphereOBB(s, p.obb, v, t, a, b);
    case Partner::Triangle: return sweepSphereTriangle(s, p.tri, v, t, a, b);
  }
  return false;
}
bool touches(Partner kind, const Partners& p, const KxCapsule& k, KxContactInfo* a, KxContactInfo* b) {
  switch (kind) {
    case Partner::Sphere: return isHitCapsuleSphereContact(k, p.sphere, a, b);
    case Partner::Capsule: return isHitCapsuleCapsuleContact(k, p.capsule, a, b);
    case Partner::AABB: return isHitAABBCapsuleContact(p.box, k, b, a);
    case Partner::OBB: return isHitOBBCapsuleContact(p.obb, k, b, a);
    case Partner::Triangle: return isHitTriangleCapsuleContact(p.tri, k, b, a);
  }
  return false;
}

}  // namespace

TEST(KxGeomCapsuleSweep, ACapsuleWithoutAxisIsItsSweptSphere) {
  const Partners p = around({0, 0, 0});
  const KxVector3 c0(-0.5f, 4, 0.25f);
  const KxCapsule k{c0, c0 + KxVector3(1e-4f, 0, 0), 0.6f};
  const KxSphere s{c0.x, c0.y, c0.z, 0.6f};
  for (const KxVector3& v : {KxVector3(0, -6, 0), KxVector3(0.5f, -6, 0.2f), KxVector3(0, 6, 0)})
    for (Partner kind : kPartners) {
      SCOPED_TRACE(testing::Message() << "partner " << int(kind) << " motion y " << v.y);
      f32 t1 = kxgeomtest::poisonedFloat(), t2 = t1;
      KxContactInfo a1 = poisoned(), b1 = poisoned(), a2 = poisoned(), b2 = poisoned();
      const bool hit = sweep(kind, p, k, v, &t1, &a1, &b1);
      ASSERT_EQ(hit, sweepSphere(kind, p, s, v, &t2, &a2, &b2));
      EXPECT_EQ(hit, v.y < 0);
      EXPECT_TRUE(kxgeomtest::samebits(t1, t2));
      EXPECT_TRUE(sameRecord(a1, a2));
      EXPECT_TRUE(sameRecord(b1, b2));
    }
  // A capsule partner without an axis is the sphere at its p0.
  const KxCapsule longOne{{-1, 4, 0}, {1, 4, 0}, 0.5f};
  const KxCapsule dot{{0.5f, 0, 0}, {0.5f, 0, 0}, 1};
  f32 t1, t2;
  ASSERT_TRUE(sweepCapsuleCapsule(longOne, dot, {0, -6, 0}, &t1, nullptr, nullptr));
  ASSERT_TRUE(sweepCapsuleSphere(longOne, {0.5f, 0, 0, 1}, {0, -6, 0}, &t2, nullptr, nullptr));
  EXPECT_EQ(t1, t2);
  EXPECT_NEAR(t1, 2.5f, 1e-3f);
}

TEST(KxGeomCapsuleSweep, StartsTouchingAndShortMotions) {
  const Partners p = around({0, 0, 0});
  // The capsule's bottom end reaches into each partner.
  const KxCapsule touching{{0.2f, 0.3f, 0.1f}, {0.2f, 2.3f, 0.1f}, 0.5f};
  // 0.3 above each partner's top, at rest or nearly.
  const KxCapsule apart{{0.2f, 1.8f, 0.1f}, {0.2f, 3.8f, 0.1f}, 0.5f};
  for (Partner kind : kPartners) {
    SCOPED_TRACE(testing::Message() << "partner " << int(kind));
    KxContactInfo a = poisoned(), b = poisoned(), sa = poisoned(), sb = poisoned();
    f32 t = kxgeomtest::poisonedFloat();
    ASSERT_TRUE(touches(kind, p, touching, &sa, &sb));
    ASSERT_TRUE(sweep(kind, p, touching, {0, 5, 0}, &t, &a, &b));
    EXPECT_EQ(t, 0);
    EXPECT_TRUE(sameRecord(a, sa));
    EXPECT_TRUE(sameRecord(b, sb));
    // Below sqrt(0.001) the motion never leaves the static test, even
    // towards the partner.
    EXPECT_FALSE(sweep(kind, p, apart, {0, -0.03f, 0}, &t, &a, &b));
    EXPECT_FALSE(sweep(kind, p, apart, {}, &t, &a, &b));
    // Shorter than sqrt(0.75) the cast searches along +x (a motion along
    // -x) instead: a partner in reach that way is found with the exact
    // travel (the oriented box, turned, already touches).
    if (kind == Partner::Triangle) continue;  // flat: nothing to the side
    const f32 gap = kind == Partner::Capsule ? 0.6f : kind == Partner::OBB ? 0.0f : 0.1f;
    const KxCapsule side{{1.6f, -0.3f, 0}, {1.6f, 0.3f, 0}, 0.5f};
    ASSERT_TRUE(sweep(kind, p, side, {-0.8f, 0, 0}, &t, &a, &b));
    EXPECT_NEAR(t, gap, 1e-4f);
    EXPECT_TRUE(a.mHit && b.mHit);
    EXPECT_EQ(a.mTravel, t);
  }
  // The other way the cast sees the capsule moving off and misses, though
  // the capsule would reach the partner.
  const KxCapsule side{{-1.6f, -0.3f, 0}, {-1.6f, 0.3f, 0}, 0.5f};
  EXPECT_FALSE(sweepCapsuleCapsule(side, p.capsule, {0.8f, 0, 0}, nullptr, nullptr, nullptr));
  EXPECT_TRUE(sweepCapsuleCapsule(side, p.capsule, {0.9f, 0, 0}, nullptr, nullptr, nullptr));
}

TEST(KxGeomCapsuleSweep, ACapsuleFallingFlatOntoAFloorTriangle) {
  const KxTriangle floor{{-10, 0, -10}, {-10, 0, 10}, {10, 0, -10}};
  const KxCapsule k{{-1, 3, 0.5f}, {1, 3, 0.5f}, 0.5f};
  f32 t = 0;
  KxContactInfo a, b;
  ASSERT_TRUE(sweepCapsuleTriangle(k, floor, {0, -4, 0}, &t, &a, &b));
  EXPECT_NEAR(t, 2.5f, 1e-4f);
  // The point is the one the sphere at the chosen axial position touches.
  EXPECT_NEAR(a.mPos.y, 0, 1e-4f);
  EXPECT_GE(a.mPos.x, -1 - 1e-4f);
  EXPECT_LE(a.mPos.x, 1 + 1e-4f);
  EXPECT_NEAR(a.mPos.z, 0.5f, 1e-4f);
  f32 ts = 0;
  KxContactInfo sa, sb;
  ASSERT_TRUE(sweepSphereTriangle({a.mPos.x, 3, 0.5f, 0.5f}, floor, {0, -4, 0}, &ts, &sa, &sb));
  EXPECT_EQ(ts, t);
  expectNear(sa.mPos, a.mPos);
  expectNear(sa.mNormal, a.mNormal);
  // Stopping short of the floor misses.
  EXPECT_FALSE(sweepCapsuleTriangle(k, floor, {0, -2, 0}, &t, &a, &b));
}

TEST(KxGeomCapsuleSweep, RectanglesTouchingRulesAndOneSided) {
  KxQuadXZ cell;
  const f32 corners[4][2] = {{-2, -2}, {-2, 2}, {2, -2}, {2, 2}};
  for (int i = 0; i < 4; ++i) cell.corner[i][0] = corners[i][0], cell.corner[i][1] = corners[i][1];
  cell.y = 0;
  KxQuad quad;
  setQuad(quad, {0, 1, 0}, {0, 0, 0}, {4, 4});
  // The axis lies 0.3 over the face with r 0.5: apart for the segment test.
  const KxCapsule low{{-1, 0.3f, 0}, {1, 0.3f, 0}, 0.5f};
  const KxVector3 down(0, -1, 0);
  KxContactInfo rec = poisoned();
  u32 code = 0xa5a5a5a5u;
  ASSERT_TRUE(sweepCapsuleQuadXZ(low, cell, down, &rec, &code, false));
  EXPECT_EQ(code, 0xa5a5a5a5u);  // the cell's own within-r rule: no sphere sweep
  EXPECT_NEAR(rec.mDistance, 0.3f - 0.5f, 1e-5f);
  expectNear(rec.mNormal, {0, -1, 0});
  rec = poisoned();
  ASSERT_TRUE(sweepCapsuleQuad(low, quad, down, &rec, &code, false));
  EXPECT_NE(code, 0xa5a5a5a5u);  // not touching by the quad's rule: swept
  EXPECT_TRUE(rec.mHit);

  // A capsule falling onto either face from above.
  const KxCapsule high{{-1, 3, 0.5f}, {1, 3, 0.5f}, 0.5f};
  for (bool isQuad : {false, true}) {
    SCOPED_TRACE(isQuad);
    KxContactInfo r;
    u32 c = 99;
    const bool hit = isQuad ? sweepCapsuleQuad(high, quad, {0, -4, 0}, &r, &c, true)
                            : sweepCapsuleQuadXZ(high, cell, {0, -4, 0}, &r, &c, true);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(r.mTravel, 2.5f, 1e-4f);
    EXPECT_EQ(c, 0u);
    // oneSided turns away a motion up from the face, even one that touches.
    EXPECT_FALSE(isQuad ? sweepCapsuleQuad(low, quad, {0, 1, 0}, &r, &c, true)
                        : sweepCapsuleQuadXZ(low, cell, {0, 1, 0}, &r, &c, true));
    EXPECT_TRUE(isQuad ? sweepCapsuleQuad(high, quad, {0, -4, 0}, nullptr, nullptr, false)
                       : sweepCapsuleQuadXZ(high, cell, {0, -4, 0}, nullptr, nullptr, false));
  }
}

TEST(KxGeomCapsuleSweep, TheCapsuleClassSlotsCallTheSweeps) {
  KxGeomCapsule g;
  g.mCapsule = {{-1, 4, 0.2f}, {1, 4, 0.2f}, 0.5f};
  KxGeomLineSweptSphere w;
  w.mCapsule = g.mCapsule;
  const Partners p = around({0, 0, 0});
  const KxVector3 v(0.3f, -6, 0);
  for (Partner kind : kPartners) {
    SCOPED_TRACE(int(kind));
    KxContactInfo r1 = poisoned(), r2 = poisoned();
    bool slot = false;
    switch (kind) {
      case Partner::Sphere: slot = g.getContact(p.sphere, v, &r1); break;
      case Partner::Capsule: slot = g.getContact(p.capsule, v, &r1); break;
      case Partner::AABB: slot = g.getContact(p.box, v, &r1); break;
      case Partner::OBB: slot = g.getContact(p.obb, v, &r1); break;
      case Partner::Triangle: slot = g.getContact(p.tri, v, &r1); break;
    }
    ASSERT_TRUE(slot);
    ASSERT_TRUE(sweep(kind, p, g.mCapsule, v, nullptr, &r2, nullptr));
    EXPECT_TRUE(sameRecord(r1, r2));
  }
  // The plane partner has no capsule sweep; the swept sphere keeps its own
  // slots (the sphere at p0 along p1 - p0, the motion given unused).
  KxContactInfo r1 = poisoned(), r2 = poisoned();
  EXPECT_FALSE(g.getContact(KxPlane{0, 1, 0, 0}, v, &r1));
  EXPECT_TRUE(kxgeomtest::isPoisoned(r1));
  w.mCapsule = {{-1, 4, 0.2f}, {-1, -4, 0.2f}, 0.5f};
  ASSERT_TRUE(w.getContact(p.sphere, v, &r1));
  ASSERT_TRUE(sweepSphereSphere({-1, 4, 0.2f, 0.5f}, p.sphere, {0, -8, 0}, nullptr, &r2, nullptr));
  EXPECT_TRUE(sameRecord(r1, r2));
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

// The capsule's gap to the partner with its axis moved by m: the distance
// from the axis segment to the partner's core, less both radii.
double gap(Partner kind, const Partners& p, const KxCapsule& k, V m) {
  const Path axis{v(k.p0) + m, v(k.p1) - v(k.p0), 0, 1};
  double d = 0, r = k.r;
  switch (kind) {
    case Partner::Sphere: d = std::sqrt(pointPath({p.sphere.x, p.sphere.y, p.sphere.z}, axis)), r += p.sphere.r; break;
    case Partner::Capsule:
      d = std::sqrt(pathPath(axis, segment({p.capsule.p0, p.capsule.p1}))), r += p.capsule.r;
      break;
    case Partner::AABB: d = std::sqrt(pathBox(axis, p.box)); break;
    case Partner::OBB: d = std::sqrt(minimiseAlong(axis, [&](V q) { return pointOBB(q, p.obb); })); break;
    case Partner::Triangle: d = std::sqrt(pathTriangle(axis, p.tri)); break;
  }
  return d - r;
}

}  // namespace

TEST(KxGeomCapsuleSweep, SweepsAgreeWithABisectionOnTheStaticDistance) {
  Gen gen(19919);
  int hits = 0, misses = 0, started = 0, late = 0, lost = 0;

  double worst = 0;
  for (int n = 0; n < 2500; ++n) {
    const Partner kind = kPartners[n % 5];
    const KxVector3 c = gen.point(1);
    Partners p = around(c);
    const KxVector3 h(gen.uni(0.2f, 1.5f), gen.uni(0.2f, 1.5f), gen.uni(0.2f, 1.5f));
    p.sphere.r = gen.uni(0.2f, 1.5f);
    const KxVector3 half = gen.point(1.5f);
    p.capsule = {c - half, c + half, gen.uni(0.2f, 1)};
    p.box = {c - h, c + h};
    p.obb = {randomTurn(gen, c), h};
    p.tri = {c + gen.point(2), c + gen.point(2), c + gen.point(2)};
    const KxVector3 start = c + gen.point(8), axis = gen.point(1.2f);
    const KxCapsule k{start - axis, start + axis, gen.uni(0.1f, 1)};
    const KxVector3 aim = c + gen.point(2.5f) - start;
    const KxVector3 motion = aim * (gen.uni(2, 12) / aim.length());
    const V r = v(motion);
    auto g = [&](double t) { return gap(kind, p, k, r * t); };
    const double g0 = g(0);
    if (std::fabs(g0) < 0.02) continue;
    SCOPED_TRACE(testing::Message() << "case " << n << " partner " << int(kind));
    f32 travel = kxgeomtest::poisonedFloat();
    KxContactInfo ra = poisoned(), rb = poisoned();
    const bool hit = sweep(kind, p, k, motion, &travel, &ra, &rb);
    if (g0 < 0) {
      ASSERT_TRUE(hit);
      ASSERT_EQ(travel, 0);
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
    const double len = std::sqrt(dot(r, r));
    if (hit) {
      // Whatever the sphere sweep finds is a real touch of the capsule,
      // never before the first.
      ASSERT_LE(g(travel / len), 1e-3);
    } else {
      ++misses;
      if (gMin < 0) ++lost;
      continue;
    }
    ASSERT_LT(gMin, 0) << "a hit where the capsule passes by";

    ++hits;
    double l = 0, hh = g(1.0) < g(tMin) ? 1 : tMin;
    for (int i = 0; i < 80; ++i) {
      const double mid = (l + hh) / 2;
      (g(mid) > 0 ? l : hh) = mid;
    }
    const double off = std::fabs(travel - hh * len) / len;
    if (off > 1e-3) ++late;
    worst = std::max(worst, off);
    ASSERT_EQ(ra.mTravel, travel);
    EXPECT_TRUE(ra.mHit && rb.mHit);
  }
  std::printf("hits %d misses %d (lost %d) started %d later than 1e-3 of |v|: %d, worst %.3g of |v|\n", hits,
              misses, lost, started, late, worst);
  EXPECT_GT(hits, 500);
  EXPECT_GT(misses, 250);
  // The sphere at one axial position stands for the whole capsule: a touch
  // by another part of it comes later or, passing by that sphere, not at
  // all. Both stay rare.
  EXPECT_LT(lost, (hits + lost) / 8);
  EXPECT_LT(late, hits / 4);
}

// ---- NaN, infinite and zero values ----

TEST(KxGeomCapsuleSweep, NaNInfiniteAndZeroValuesAnswerCleanly) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
  const Partners p = around({0, 0, 0});
  KxQuadXZ cell;
  cell.corner[2][0] = cell.corner[3][0] = 2, cell.corner[1][1] = cell.corner[3][1] = 2;
  KxQuad quad;
  setQuad(quad, {0, 1, 0}, {0, 0, 0}, {4, 4});
  for (f32 bad : {nan, inf, -inf})
    for (int slot = 0; slot < 3; ++slot) {
      SCOPED_TRACE(testing::Message() << bad << " in slot " << slot);
      KxCapsule k{{-1, 3, 0}, {1, 3, 0}, 0.5f};
      KxVector3 v(0, -5, 0);
      if (slot == 0) k.p0.y = bad;
      if (slot == 1) k.r = bad;
      if (slot == 2) v.y = bad;
      for (Partner kind : kPartners) {
        KxContactInfo a = poisoned(), b = poisoned();
        f32 t = kxgeomtest::poisonedFloat();
        EXPECT_FALSE(sweep(kind, p, k, v, &t, &a, &b));
        EXPECT_TRUE(kxgeomtest::isPoisoned(a) && kxgeomtest::isPoisoned(b) && kxgeomtest::isPoisoned(t));
      }
      KxContactInfo rec = poisoned();
      EXPECT_FALSE(sweepCapsuleQuadXZ(k, cell, v, &rec, nullptr, false));
      EXPECT_FALSE(sweepCapsuleQuad(k, quad, v, &rec, nullptr, false));
      EXPECT_TRUE(kxgeomtest::isPoisoned(rec));
    }
  // A NaN in the partner, and a zero capsule with no motion.
  Partners q = p;
  q.sphere.r = nan;
  q.box.maxpos.x = inf;
  q.obb.coord.m[3][1] = nan;
  q.tri.p2.z = -inf;
  q.capsule.p1.x = nan;
  for (Partner kind : kPartners) EXPECT_FALSE(sweep(kind, q, {{-1, 3, 0}, {1, 3, 0}, 0.5f}, {0, -5, 0}, nullptr, nullptr, nullptr));
  for (Partner kind : kPartners) EXPECT_FALSE(sweep(kind, p, {{0, 5, 0}, {0, 5, 0}, 0}, {}, nullptr, nullptr, nullptr));
}
