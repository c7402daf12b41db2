// The box-triangle sweeps: a box within the margin at the start, a box
// dropped onto a floor within and beyond its motion, a short motion, the
// penetration pass with and without its expansion, the support ties, the
// box classes' triangle slots, random boxes against a double-precision
// bisection along the motion, and NaN, infinite and zero values.
#include "engine/geometry/KxGeomBoxTriangleSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "engine/core/KxMemoryRoot.h"
#include "engine/geometry/KxGeomTriangleContact.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/engine/geometry/GeomContactSupport.h"
#include "tests/engine/geometry/GeomDistanceReference.h"

namespace {

using kxgeomtest::expectNear;
using kxgeomtest::poisoned;
using kxgeomtest::sameRecord;

const KxTriangle kFloor{{-10, 0, -10}, {-10, 0, 10}, {10, 0, -10}};
constexpr f32 kHit = 0.0001f, kSweep = 0.001f;  // the box classes' tolerances

KxAABB unitBox(const KxVector3& c) { return {c - KxVector3(0.5f, 0.5f, 0.5f), c + KxVector3(0.5f, 0.5f, 0.5f)}; }
KxOBB unitOBB(const KxVector3& c) {
  return {KxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, c.x, c.y, c.z, 1), {0.5f, 0.5f, 0.5f}};
}
// A quarter turn about y, the box's corners where the unturned box's are.
KxOBB turnedOBB(const KxVector3& c, const KxVector3& extent) {
  return {KxMatrix(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, c.x, c.y, c.z, 1), extent};
}

// The collision category's allocator taken away for one scope: the
// expansion's blocks are refused.
class RefusedBlocks {
 public:
  RefusedBlocks() : mCategory(KxCollisionEpa::DTI.getCategory()) {
    mSaved = gKxMemoryRoot->getCategoryAllocator(mCategory);
    gKxMemoryRoot->setCategoryAllocator(mCategory, nullptr);
  }
  ~RefusedBlocks() { gKxMemoryRoot->setCategoryAllocator(mCategory, mSaved); }

 private:
  u32 mCategory;
  KxAllocator* mSaved = nullptr;
};

}  // namespace

TEST(KxGeomBoxTriangleSweep, WithinTheMarginAtTheStartWhateverTheMotion) {
  // 0.05 above the floor: the static test misses, the cast starts inside.
  const KxAABB box = unitBox({0, 0.55f, 0});
  KxContactInfo triRec, boxRec;
  ASSERT_FALSE(isHitTriangleAABBContact(kFloor, box, &triRec, &boxRec));
  for (const KxVector3& v : {KxVector3(0, 3, 0), KxVector3(2, 0, 0), KxVector3(0, -3, 0), KxVector3(0.3f, 1, -2)}) {
    SCOPED_TRACE(testing::Message() << v.x << " " << v.y << " " << v.z);
    f32 travel = kxgeomtest::poisonedFloat();
    KxContactInfo a = poisoned(), b = poisoned();
    ASSERT_TRUE(sweepAABBTriangle(box, kFloor, v, &travel, &a, &b, kHit, kSweep));
    EXPECT_EQ(travel, 0);
    expectNear(a.mPos, boxRec.mPos);
    expectNear(a.mNormal, boxRec.mNormal);
    expectNear(b.mPos, triRec.mPos);
    EXPECT_EQ(a.mDistance, 0);
    EXPECT_EQ(b.mDistance, 0);
    EXPECT_EQ(a.mTravel, 0);
    EXPECT_TRUE(a.mHit && b.mHit);
    EXPECT_NEAR(a.mPos.y, 0.05f, 1e-5f);
  }
  // Touching the floor: the static test's records whole.
  const KxAABB sunk = unitBox({0, 0.4f, 0});
  KxContactInfo sa = poisoned(), sb = poisoned(), a = poisoned(), b = poisoned();
  ASSERT_TRUE(isHitTriangleAABBContact(kFloor, sunk, &sb, &sa));
  f32 travel = 1;
  ASSERT_TRUE(sweepAABBTriangle(sunk, kFloor, {0, 3, 0}, &travel, &a, &b, kHit, kSweep));
  EXPECT_EQ(travel, 0);
  EXPECT_TRUE(sameRecord(a, sa) && sameRecord(b, sb));
}

TEST(KxGeomBoxTriangleSweep, ABoxDroppedOntoTheFloor) {
  struct Row {
    const char* name;
    bool oriented;
    KxVector3 v;
    bool hit;
  };
  const Row rows[] = {
      {"box, dropped 4", false, {0, -4, 0}, true},
      {"oriented box, dropped 4", true, {0, -4, 0}, true},
      {"box, dropped 1", false, {0, -1, 0}, false},
      {"oriented box, dropped 1", true, {0, -1, 0}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    f32 travel = kxgeomtest::poisonedFloat();
    KxContactInfo a = poisoned(), b = poisoned();
    const bool hit = r.oriented ? sweepOBBTriangle(turnedOBB({0, 3, 0}, {0.5f, 0.5f, 0.5f}), kFloor, r.v, &travel,
                                                   &a, &b, kHit, kSweep)
                                : sweepAABBTriangle(unitBox({0, 3, 0}), kFloor, r.v, &travel, &a, &b, kHit, kSweep);
    ASSERT_EQ(hit, r.hit);
    if (!hit) {
      // A miss leaves the caller's records as they were.
      EXPECT_TRUE(kxgeomtest::isPoisoned(a) && kxgeomtest::isPoisoned(b) && kxgeomtest::isPoisoned(travel));
      continue;
    }
    // Within the cast's stopping distance (sqrt(hitTolerance) = 0.01) of
    // the box 0.08 above the floor: lambda about 0.605.
    EXPECT_NEAR(travel, 2.42f, 0.011f);
    EXPECT_LE(travel, 2.42f + 1e-4f);
    EXPECT_EQ(a.mTravel, travel);
    EXPECT_EQ(b.mTravel, 0);
    // The cast's normal, as near as its stopping distance allows.
    expectNear(a.mNormal, {0, -1, 0}, 1e-3f);
    expectNear(b.mNormal, -a.mNormal, 0);
    EXPECT_NEAR(b.mPos.y, 0, 1e-4f);  // on the triangle
    EXPECT_NEAR(a.mPos.y, 3 - 0.5f - travel, 1e-3f);  // on the moved box's bottom face
    EXPECT_EQ(a.mDistance, 0);
    EXPECT_TRUE(a.mHit && b.mHit);
  }
}

TEST(KxGeomBoxTriangleSweep, AShortMotionSearchesAlongPlusX) {
  // A wall in the plane x = 0; the box 0.1 from it on either side moves
  // 0.005 towards it (|v|^2 below the hit tolerance 0.0001).
  const KxTriangle wall{{0, -10, -10}, {0, 10, -10}, {0, -10, 10}};
  KxContactInfo a, b;
  f32 travel = -1;
  // From +x the ray is replaced by +x, the way the box comes: a contact at
  // the fraction of the unit axis, times |v|.
  ASSERT_TRUE(sweepAABBTriangle(unitBox({0.6f, 0, -5}), wall, {-0.005f, 0, 0}, &travel, &a, &b, kHit, kSweep));
  EXPECT_GT(travel, 0);
  EXPECT_NEAR(travel, (0.1f - 0.08f) * 0.005f, 0.011f * 0.005f);
  // From -x the cast sees the box moving away.
  EXPECT_FALSE(sweepAABBTriangle(unitBox({-0.6f, 0, -5}), wall, {0.005f, 0, 0}, &travel, &a, &b, kHit, kSweep));
  // Below FLT_EPSILON squared no cast runs at all.
  EXPECT_FALSE(sweepAABBTriangle(unitBox({0.6f, 0, -5}), wall, {-1e-4f, 0, 0}, &travel, &a, &b, kHit, kSweep));
}

TEST(KxGeomBoxTriangleSweep, PenetrationPassAndItsFallback) {
  KxCollisionGjk solver(64, 0.002f, 0.001f, 0.001f);
  // An oriented box sunk 0.2 into the floor, moving: lambda 0 and the pass.
  const KxOBB box = turnedOBB({-1, 0.3f, -1}, {0.5f, 0.5f, 0.5f});
  KxContactInfo a = poisoned(), b = poisoned();
  ASSERT_TRUE(sweepOBBTriangleCore(solver, box, kFloor, {0, -2, 0}, &a, &b, true));
  EXPECT_TRUE(a.mHit && b.mHit);
  EXPECT_NEAR(a.mDistance, -0.2f, 0.01f);
  EXPECT_EQ(a.mDistance, b.mDistance);
  expectNear(a.mNormal, {0, -1, 0}, 0.01f);  // within the expansion's tolerance
  expectNear(b.mNormal, -a.mNormal, 0);
  // Without penetrate the cast's own records: zero points, lambda 0.
  KxContactInfo c = poisoned(), d = poisoned();
  ASSERT_TRUE(sweepOBBTriangleCore(solver, box, kFloor, {0, -2, 0}, &c, &d, false));
  expectNear(c.mPos, {});
  EXPECT_EQ(c.mTravel, 0);
  EXPECT_EQ(c.mDistance, 0);
  EXPECT_TRUE(c.mHit);
  // The same through the axis-aligned box.
  KxContactInfo e = poisoned(), f = poisoned();
  ASSERT_TRUE(sweepAABBTriangleCore(solver, unitBox({-1, 0.3f, -1}), kFloor, {0, -2, 0}, &e, &f, true));
  EXPECT_NEAR(e.mDistance, -0.2f, 0.01f);

  // The expansion's blocks refused: the pass falls back on the static
  // contact, so the true answer still carries a contact.
  KxContactInfo sTri, sBox;
  ASSERT_TRUE(isHitTriangleOBBContact(kFloor, box, &sTri, &sBox));
  KxContactInfo g = poisoned(), h = poisoned();
  {
    RefusedBlocks refused;
    ASSERT_TRUE(sweepOBBTriangleCore(solver, box, kFloor, {0, -2, 0}, &g, &h, true));
  }
  EXPECT_TRUE(g.mHit && h.mHit);
  EXPECT_LT(g.mDistance, 0);
  EXPECT_NE(g.mDistance, KX_FLT_MAX);
  expectNear(g.mPos, sBox.mPos);
  expectNear(h.mPos, sTri.mPos);
  EXPECT_EQ(g.mDistance, sBox.mDistance);
  {
    RefusedBlocks refused;
    KxContactInfo p = poisoned(), q = poisoned();
    EXPECT_TRUE(gjkPenetrationAABBTriangle(solver, unitBox({-1, 0.3f, -1}), kFloor, &p, &q));
    KxContactInfo sb, st;
    ASSERT_TRUE(isHitTriangleAABBContact(kFloor, unitBox({-1, 0.3f, -1}), &st, &sb));
    EXPECT_TRUE(p.mHit && q.mHit);
    expectNear(p.mPos, sb.mPos, 0);
    expectNear(q.mPos, st.mPos, 0);
    EXPECT_EQ(p.mDistance, sb.mDistance);
    // Without records the overlap needs no expansion.
    EXPECT_TRUE(gjkPenetrationAABBTriangle(solver, unitBox({-1, 0.3f, -1}), kFloor, nullptr, nullptr));
  }
  // Apart: false with the closest points.
  KxContactInfo p, q;
  EXPECT_FALSE(gjkPenetrationOBBTriangle(solver, turnedOBB({0, 2, 0}, {0.5f, 0.5f, 0.5f}), kFloor, &p, &q));
  EXPECT_NEAR(p.mDistance, 1.5f, 1e-3f);
  EXPECT_FALSE(p.mHit);
}

TEST(KxGeomBoxTriangleSweep, SupportTies) {
  const KxTriangle t{{1, 0, 0}, {1, 0, 1}, {0, 0, 0}};
  KxBoxTrianglePair<KxAABB> pair = makeBoxTrianglePair(KxAABB{{-1, -2, -3}, {1, 2, 3}}, t);
  // p0 and p1 equally far along -d: p1.
  getSupportAABBTriangle(pair, {-1, 0, 0});
  expectNear(pair.mSupportB, t.p1);
  expectNear(pair.mSupportA, {-1, -2, -3});  // a zero component takes minpos
  // p2 only when strictly farther: here it ties with p0 and p1 along +y.
  getSupportAABBTriangle(pair, {0, -1, 0});
  expectNear(pair.mSupportB, t.p1);
  getSupportAABBTriangle(pair, {1, 0, 0});
  expectNear(pair.mSupportB, t.p2);
  // A zero direction searches (1, 1, 1): p1 (1 + 1) beats p0 and p2.
  getSupportAABBTriangle(pair, {});
  expectNear(pair.mSupportB, t.p1);
  KxBoxTrianglePair<KxOBB> turned = makeBoxTrianglePair(turnedOBB({0, 0, 0}, {1, 2, 3}), t);
  getSupportOBBTriangle(turned, {});
  // (1, 1, 1) in the turned frame is (-1, 1, 1): the corner (-1, 2, 3) back.
  expectNear(turned.mSupportA, turnedOBB({0, 0, 0}, {1, 2, 3}).coord.transformCoord({-1, 2, 3}));
}

TEST(KxGeomBoxTriangleSweep, TheBoxClassTriangleSlots) {
  KxGeomAABB g;
  g.mAABB = unitBox({0, 3, 0});
  KxGeomOBB o;
  o.mOBB = turnedOBB({0, 3, 0}, {0.5f, 0.5f, 0.5f});
  const KxVector3 v(0, -4, 0);
  KxContactInfo r1 = poisoned(), r2 = poisoned();
  ASSERT_TRUE(g.getContact(kFloor, v, &r1));
  ASSERT_TRUE(sweepAABBTriangle(g.mAABB, kFloor, v, nullptr, &r2, nullptr, kHit, kSweep));
  EXPECT_TRUE(sameRecord(r1, r2));
  r1 = poisoned(), r2 = poisoned();
  ASSERT_TRUE(o.getContact(kFloor, v, &r1));
  ASSERT_TRUE(sweepOBBTriangle(o.mOBB, kFloor, v, nullptr, &r2, nullptr, kHit, kSweep));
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

// The distance between the box moved by m and the triangle: the smallest
// over the triangle's points of the box distance and over the box's edges
// of the triangle distance (both convex pieces, exact where they touch).
double boxTriangle(const KxAABB& b, const KxTriangle& t, V m) {
  const KxAABB moved{{f32(b.minpos.x + m.x), f32(b.minpos.y + m.y), f32(b.minpos.z + m.z)},
                     {f32(b.maxpos.x + m.x), f32(b.maxpos.y + m.y), f32(b.maxpos.z + m.z)}};
  const V a = v(t.p0), bb = v(t.p1), c = v(t.p2);
  double d = std::min({pathBox({a, bb - a, 0, 1}, moved), pathBox({bb, c - bb, 0, 1}, moved),
                       pathBox({c, a - c, 0, 1}, moved)});
  const V lo{b.minpos.x + m.x, b.minpos.y + m.y, b.minpos.z + m.z};
  const V hi{b.maxpos.x + m.x, b.maxpos.y + m.y, b.maxpos.z + m.z};
  for (int axis = 0; axis < 3; ++axis)
    for (int k = 0; k < 4; ++k) {
      V p = lo, e{};
      double* pc = &p.x;
      const double* hc = &hi.x;
      const double* lc = &lo.x;
      double* ec = &e.x;
      ec[axis] = hc[axis] - lc[axis];
      pc[(axis + 1) % 3] = (k & 1) ? hc[(axis + 1) % 3] : lc[(axis + 1) % 3];
      pc[(axis + 2) % 3] = (k & 2) ? hc[(axis + 2) % 3] : lc[(axis + 2) % 3];
      d = std::min(d, pathTriangle({p, e, 0, 1}, t));
    }
  return std::sqrt(d);
}

}  // namespace

TEST(KxGeomBoxTriangleSweep, SweepsAgreeWithABisectionOnTheStaticDistance) {
  Gen gen(19925);
  int hits = 0, misses = 0;
  double worst = 0;
  // The cast reports the box within the margin plus its stopping distance.
  const double reach = 0.08 + std::sqrt(double(kHit)) + 1e-3;
  for (int n = 0; n < 250; ++n) {
    const KxVector3 c = gen.point(1);
    const KxTriangle tri{c + gen.point(2), c + gen.point(2), c + gen.point(2)};
    const KxVector3 h(gen.uni(0.2f, 1.2f), gen.uni(0.2f, 1.2f), gen.uni(0.2f, 1.2f));
    const KxVector3 start = c + gen.point(6);
    const KxAABB box{start - h, start + h};
    const KxVector3 aim = c + gen.point(2) - start;
    const KxVector3 motion = aim * (gen.uni(2, 10) / aim.length());
    const V r = v(motion);
    auto g = [&](double t) { return boxTriangle(box, tri, r * t); };
    const double g0 = g(0);
    if (g0 < 0.2) continue;  // starts near: the margin decides
    double lo = 0, hi = 1;
    for (int i = 0; i < 30; ++i) {
      const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
      (g(m1) < g(m2) ? hi : lo) = g(m1) < g(m2) ? m2 : m1;
    }
    const double tMin = (lo + hi) / 2, gMin = std::min(g(tMin), g(1.0));
    // Grazing or ending within the margin's reach: either answer stands.
    if (std::fabs(gMin - 0.08) < 0.03 || g(1.0) < reach + 0.02) continue;
    SCOPED_TRACE(testing::Message() << "case " << n);
    f32 travel = -1;
    KxContactInfo ra, rb;
    const bool hit = sweepAABBTriangle(box, tri, motion, &travel, &ra, &rb, kHit, kSweep);
    ASSERT_EQ(hit, gMin < 0.08) << "min gap " << gMin;
    if (!hit) {
      ++misses;
      continue;
    }
    ++hits;
    const double len = std::sqrt(dot(r, r));
    // Never past the grown contact, and there within the cast's reach.
    double l = 0, hh = g(1.0) < g(tMin) ? 1 : tMin;
    for (int i = 0; i < 25; ++i) {
      const double mid = (l + hh) / 2;
      (g(mid) > 0.08 ? l : hh) = mid;
    }
    ASSERT_LE(travel, hh * len + 1e-3 * len);
    const double at = g(travel / len);
    ASSERT_LE(at, reach + 0.05);
    worst = std::max(worst, at - 0.08);
  }
  std::printf("hits %d misses %d; gap at the reported travel at most %.3g beyond the margin\n", hits, misses,
              worst);
  EXPECT_GT(hits, 35);
  EXPECT_GT(misses, 70);
}

// ---- NaN, infinite and zero values ----

TEST(KxGeomBoxTriangleSweep, NaNInfiniteAndZeroValuesAnswerCleanly) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
  KxCollisionGjk solver(64, 0.002f, 0.001f, 0.001f);
  for (f32 bad : {nan, inf, -inf})
    for (int slot = 0; slot < 5; ++slot) {
      SCOPED_TRACE(testing::Message() << bad << " in slot " << slot);
      KxAABB box = unitBox({0, 3, 0});
      KxOBB obb = unitOBB({0, 3, 0});
      KxTriangle tri = kFloor;
      KxVector3 v(0, -4, 0);
      f32 hitTol = kHit;
      if (slot == 0) box.minpos.y = bad, obb.coord.m[3][1] = bad;
      if (slot == 1) tri.p1.x = bad;
      if (slot == 2) v.y = bad;
      if (slot == 3) hitTol = bad;
      if (slot == 4) obb.extent.z = bad, box.maxpos.z = bad;
      KxContactInfo a = poisoned(), b = poisoned();
      f32 t = kxgeomtest::poisonedFloat();
      EXPECT_FALSE(sweepAABBTriangle(box, tri, v, &t, &a, &b, hitTol, kSweep));
      EXPECT_FALSE(sweepOBBTriangle(obb, tri, v, &t, &a, &b, hitTol, kSweep));
      if (slot != 3) {
        EXPECT_FALSE(sweepAABBTriangleCore(solver, box, tri, v, &a, &b, true));
        EXPECT_FALSE(sweepOBBTriangleCore(solver, obb, tri, v, &a, &b, true));
      }
      if (slot != 2 && slot != 3) {
        EXPECT_FALSE(gjkPenetrationOBBTriangle(solver, obb, tri, &a, &b));
      }
      EXPECT_TRUE(kxgeomtest::isPoisoned(a) && kxgeomtest::isPoisoned(b) && kxgeomtest::isPoisoned(t));
    }
  // No motion and a triangle without area.
  KxContactInfo a = poisoned(), b = poisoned();
  EXPECT_FALSE(sweepAABBTriangle(unitBox({0, 3, 0}), kFloor, {}, nullptr, &a, &b, kHit, kSweep));
  EXPECT_TRUE(kxgeomtest::isPoisoned(a));
  const KxTriangle flat{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  EXPECT_TRUE(sweepAABBTriangle(unitBox({1, 3, 0}), flat, {0, -4, 0}, nullptr, &a, &b, kHit, kSweep));
  EXPECT_TRUE(std::isfinite(a.mTravel) && std::isfinite(a.mPos.x));
}
