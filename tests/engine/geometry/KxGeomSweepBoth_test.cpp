// The two-motion sweeps: spheres meeting halfway, motions too short to
// count, one mover, capsules touching at the start, random pairs against the
// double-precision root of the relative motion, and NaN and infinite values.
#include "engine/geometry/KxGeomSweepBoth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "engine/geometry/KxGeomCapsuleContact.h"
#include "engine/geometry/KxGeomSphereContact.h"
#include "engine/geometry/KxGeomSphereSweep.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/engine/geometry/GeomContactSupport.h"
#include "tests/engine/geometry/GeomDistanceReference.h"

namespace {

using kxgeomtest::expectNear;
using kxgeomtest::poisoned;

}  // namespace

TEST(KxGeomSweepBoth, SpheresMeetingHalfwayAndShortMotions) {
  // Moving towards each other along x at equal speed, touching at half the step.
  const KxSphere a{-2, 0, 0, 0.5f}, b{2, 0, 0, 0.5f};
  f32 t = -1;
  KxContactInfo ra = poisoned(), rb = poisoned();
  ASSERT_TRUE(sweepSphereSphereBoth(a, b, {3, 0, 0}, {-3, 0, 0}, &t, &ra, &rb));
  EXPECT_NEAR(t, 0.5f, 1e-6f);
  expectNear(ra.mNormal, {1, 0, 0});
  expectNear(rb.mNormal, {-1, 0, 0});
  expectNear(ra.mPos, {0, 0, 0});
  expectNear(rb.mPos, {0, 0, 0});
  EXPECT_EQ(ra.mTravel, t);
  EXPECT_TRUE(ra.mHit && rb.mHit);
  EXPECT_EQ(ra.mDistance, 0);

  // Both motions below sqrt(0.001): the plain contact test and t 0.
  KxContactInfo pa, pb;
  const KxSphere near{0.9f, 0, 0, 0.5f};
  ASSERT_TRUE(isHitSphereSphereContact({0, 0, 0, 0.5f}, near, &pa, &pb));
  t = -1;
  ASSERT_TRUE(sweepSphereSphereBoth({0, 0, 0, 0.5f}, near, {0.01f, 0, 0}, {0, 0.02f, 0}, &t, &ra, &rb));
  EXPECT_EQ(t, 0);
  EXPECT_EQ(ra.mDistance, pa.mDistance);
  t = -1;
  EXPECT_FALSE(sweepSphereSphereBoth(a, b, {0.01f, 0, 0}, {-0.01f, 0, 0}, &t, &ra, &rb));
  EXPECT_EQ(t, 0);

  // One mover: swept against the other at rest, t a fraction of its motion.
  ASSERT_TRUE(sweepSphereSphereBoth(a, b, {}, {-6, 0, 0}, &t, &ra, &rb));
  EXPECT_NEAR(t, 0.5f, 1e-6f);
  EXPECT_EQ(rb.mTravel, t);
  expectNear(rb.mNormal, {-1, 0, 0});
  // Moving apart, or past each other beyond reach.
  EXPECT_FALSE(sweepSphereSphereBoth(a, b, {-3, 0, 0}, {3, 0, 0}, &t, &ra, &rb));
  EXPECT_FALSE(ra.mHit || rb.mHit);
  EXPECT_FALSE(sweepSphereSphereBoth(a, {2, 3, 0, 0.5f}, {3, 0, 0}, {-3, 0, 0}, &t, &ra, &rb));
  // Touching at the start: the plain records, t not written.
  t = -1;
  ASSERT_TRUE(sweepSphereSphereBoth({0, 0, 0, 0.5f}, near, {1, 0, 0}, {0, 1, 0}, &t, &ra, &rb));
  EXPECT_EQ(t, -1);
  EXPECT_EQ(ra.mDistance, pa.mDistance);
}

TEST(KxGeomSweepBoth, SphereAndCapsule) {
  const KxSphere s{-3, 0, 0, 0.5f};
  const KxCapsule k{{3, -1, 0}, {3, 1, 0}, 0.5f};
  const KxVector3 mS(2, 0, 0), mK(-2, 0, 0);
  f32 t1 = -1, t2 = -1;
  KxContactInfo s1, k1, s2, k2;
  // A gap of 6 - 1 = 5 closed at 4 per step: beyond the step.
  ASSERT_FALSE(sweepSphereCapsuleBoth(s, k, mS, mK, &t1, &s1, &k1));
  ASSERT_FALSE(sweepCapsuleSphereBoth(k, s, mK, mS, &t2, &k2, &s2));
  const KxVector3 slow(1, 0, 0), slowK(-1, 0, 0);
  ASSERT_FALSE(sweepSphereCapsuleBoth(s, k, slow, slowK, &t1, &s1, &k1));
  EXPECT_FALSE(s1.mHit || k1.mHit);
  ASSERT_TRUE(sweepSphereCapsuleBoth(s, k, mS * 1.5f, mK * 1.5f, &t1, &s1, &k1));
  EXPECT_NEAR(t1, 5.0f / 6, 1e-5f);
  ASSERT_TRUE(sweepCapsuleSphereBoth(k, s, mK * 1.5f, mS * 1.5f, &t2, &k2, &s2));
  EXPECT_NEAR(t2, t1, 1e-5f);
  expectNear(s1.mNormal, {1, 0, 0}, 1e-4f);
  expectNear(k1.mNormal, {-1, 0, 0}, 1e-4f);
  expectNear(s1.mPos, s2.mPos, 1e-4f);
  EXPECT_EQ(s1.mTravel, t1);
  EXPECT_TRUE(s1.mHit && k1.mHit && s2.mHit && k2.mHit);
}

TEST(KxGeomSweepBoth, CapsulesTouchingAtTheStartAndMeeting) {
  const KxCapsule a{{0, -1, 0}, {0, 1, 0}, 0.5f}, b{{0.8f, -1, 0}, {0.8f, 1, 0}, 0.5f};
  KxContactInfo pa, pb;
  ASSERT_TRUE(isHitCapsuleCapsuleContact(a, b, &pa, &pb));
  f32 t = -1;
  KxContactInfo ra = poisoned(), rb = poisoned();
  ASSERT_TRUE(sweepCapsuleCapsuleBoth(a, b, {1, 0, 0}, {0, 0, 1}, &t, &ra, &rb));
  EXPECT_EQ(t, -1);  // not written
  EXPECT_EQ(ra.mDistance, pa.mDistance);
  expectNear(ra.mNormal, pa.mNormal, 0);
  // No motion at all: the plain test, t 0.
  ASSERT_TRUE(sweepCapsuleCapsuleBoth(a, b, {}, {}, &t, &ra, &rb));
  EXPECT_EQ(t, 0);
  // Apart and meeting along x: the cast's fraction stops early by at most
  // its stopping distance (sqrt(0.75) over the relative motion's length).
  const KxCapsule c{{6, -1, 0}, {6, 1, 0}, 0.5f};
  ASSERT_TRUE(sweepCapsuleCapsuleBoth(a, c, {2, 0, 0}, {-3, 0, 0}, &t, &ra, &rb));
  const f32 root = 5.0f / 5;  // a gap of 5 closed at 5 per step
  EXPECT_LE(t, root + 1e-4f);
  EXPECT_GE(t, root - (std::sqrt(0.75f) + 0.08f) / 5 - 1e-4f);
  EXPECT_EQ(ra.mTravel, t);
  EXPECT_EQ(ra.mDistance, 0);
  EXPECT_TRUE(ra.mHit && rb.mHit);
  EXPECT_FALSE(sweepCapsuleCapsuleBoth(a, c, {-2, 0, 0}, {3, 0, 0}, &t, &ra, &rb));
}

TEST(KxGeomSweepBoth, TheClassesTwoMotionSlots) {
  const KxSphere s{-3, 0, 0, 0.5f};
  const KxCapsule k{{3, -1, 0}, {3, 1, 0}, 0.5f};
  const KxVector3 m(3, 0, 0), pm(-3, 0, 0);
  KxGeomSphere gs;
  gs.mSphere = s;
  KxGeomCapsule gk;
  gk.mCapsule = k;
  KxGeomLineSweptSphere gw;
  gw.mCapsule = {{-3, 0, 0}, {0, 0, 0}, 0.5f};  // the sphere at -3 moving by 3
  auto same = [](bool a, const KxContactInfo& ra, const KxContactInfo& rb, bool b, const KxContactInfo& sa,
                 const KxContactInfo& sb) {
    EXPECT_EQ(a, b);
    EXPECT_TRUE(kxgeomtest::sameRecord(ra, sa) && kxgeomtest::sameRecord(rb, sb));
  };
  KxContactInfo a = poisoned(), b = poisoned(), c = poisoned(), d = poisoned();
  same(gs.sweep(s, m, pm, &a, &b), a, b, sweepSphereSphereBoth(s, s, m, pm, nullptr, &c, &d), c, d);
  a = b = c = d = poisoned();
  same(gs.sweep(k, m, pm, &a, &b), a, b, sweepSphereCapsuleBoth(s, k, m, pm, nullptr, &c, &d), c, d);
  a = b = c = d = poisoned();
  same(gk.sweep(s, pm, m, &a, &b), a, b, sweepCapsuleSphereBoth(k, s, pm, m, nullptr, &c, &d), c, d);
  a = b = c = d = poisoned();
  same(gk.sweep(k, pm, m, &a, &b), a, b, sweepCapsuleCapsuleBoth(k, k, pm, m, nullptr, &c, &d), c, d);
  a = b = c = d = poisoned();
  same(gw.sweep(k, {9, 9, 9}, pm, &a, &b), a, b, sweepSphereCapsuleBoth(s, k, m, pm, nullptr, &c, &d), c, d);
  EXPECT_TRUE(a.mHit);
  a = b = c = d = poisoned();
  same(gw.sweep(s, {9, 9, 9}, pm, &a, &b), a, b, sweepSphereSphereBoth(s, s, m, pm, nullptr, &c, &d), c, d);
}

// ---- against the double-precision root of the relative motion ----

namespace {

using namespace kxgeomref;

struct Gen {
  std::mt19937 rng;
  explicit Gen(u32 seed) : rng(seed) {}
  f32 uni(f32 a, f32 b) { return std::uniform_real_distribution<f32>(a, b)(rng); }
  KxVector3 point(f32 r) { return {uni(-r, r), uni(-r, r), uni(-r, r)}; }
};

// The first root in [0, 1] of a gap along the step, by scan and bisection;
// -1 without one.
template <class G>
double firstRoot(G&& gap) {
  const int steps = 400;
  for (int i = 1; i <= steps; ++i) {
    const double t = double(i) / steps;
    if (gap(t) > 0) continue;
    double lo = double(i - 1) / steps, hi = t;
    for (int k = 0; k < 60; ++k) {
      const double mid = (lo + hi) / 2;
      (gap(mid) > 0 ? lo : hi) = mid;
    }
    return hi;
  }
  return -1;
}

}  // namespace

TEST(KxGeomSweepBoth, TimesAgreeWithTheRelativeMotionRoot) {
  Gen gen(19915);
  int spheres = 0, mixed = 0, capsules = 0, misses = 0, glancing = 0;
  double worstCapsule = 0;
  for (int n = 0; n < 6000; ++n) {
    const int kind = n % 3;
    const KxVector3 ca = gen.point(5), cb = gen.point(5);
    const KxSphere sa{ca.x, ca.y, ca.z, gen.uni(0.2f, 1)}, sb{cb.x, cb.y, cb.z, gen.uni(0.2f, 1)};
    const KxVector3 ha = gen.point(1), hb = gen.point(1);
    const KxCapsule ka{ca - ha, ca + ha, gen.uni(0.2f, 1)}, kb{cb - hb, cb + hb, gen.uni(0.2f, 1)};
    const KxVector3 mA = (cb - ca) * gen.uni(0, 1.2f) + gen.point(2), mB = (ca - cb) * gen.uni(0, 1.2f) + gen.point(2);
    const V va = v(mA), vb = v(mB);
    auto gap = [&](double t) {
      switch (kind) {
        case 0: return std::sqrt(distSq(v(ca) + va * t, v(cb) + vb * t)) - sa.r - sb.r;
        case 1:
          return std::sqrt(pointPath(v(ca) + va * t, {v(kb.p0) + vb * t, v(kb.p1) - v(kb.p0), 0, 1})) - sa.r - kb.r;
        default:
          return std::sqrt(pathPath({v(ka.p0) + va * t, v(ka.p1) - v(ka.p0), 0, 1},
                                    {v(kb.p0) + vb * t, v(kb.p1) - v(kb.p0), 0, 1})) -
                 ka.r - kb.r;
      }
    };
    if (gap(0) < 0.02) continue;
    const double root = firstRoot(gap);
    // Grazing, or touching only just inside or outside the step.
    double dip = 1e9;
    for (int i = 0; i <= 200; ++i) dip = std::min(dip, gap(i / 200.0));
    if (std::fabs(dip) < 0.02 || (root > 0.99) || (root < 0 && gap(1) < 0.02)) continue;
    SCOPED_TRACE(testing::Message() << "case " << n << " kind " << kind);
    f32 t = -1;
    KxContactInfo ra, rb;
    bool hit = false;
    if (kind == 0) hit = sweepSphereSphereBoth(sa, sb, mA, mB, &t, &ra, &rb);
    if (kind == 1) hit = sweepSphereCapsuleBoth(sa, kb, mA, mB, &t, &ra, &rb);
    if (kind == 2) hit = sweepCapsuleCapsuleBoth(ka, kb, mA, mB, &t, &ra, &rb);
    if (kind == 2) {
      // The cast stops within its margin and stopping distance of the touch.
      const double reach = (0.08 + std::sqrt(0.75)) / std::sqrt(dot(vb - va, vb - va));

      if (root < 0) {
        if (hit) {
          ASSERT_LE(gap(t), 0.08 + std::sqrt(0.75) + 1e-3);
        } else {
          ++misses;
        }
        continue;
      }
      ASSERT_TRUE(hit);
      ASSERT_LE(t, root + 1e-4);
      // Within the margin and the stopping distance there (measured across,
      // so a glancing approach stops earlier along the step).
      ASSERT_LE(gap(t), 0.08 + std::sqrt(0.75) + 1e-3);
      if (t < root - reach - 1e-4) ++glancing;
      worstCapsule = std::max(worstCapsule, root - t);
      ++capsules;
      continue;
    }
    ASSERT_EQ(hit, root >= 0);
    if (!hit) {
      ++misses;
      continue;
    }
    // The one-mover branch measures its fraction as a travel over |v|.
    ASSERT_NEAR(t, root, 1e-4);
    ASSERT_EQ(ra.mTravel, t);
    ++(kind == 0 ? spheres : mixed);
  }
  std::printf("spheres %d, sphere-capsule %d, capsules %d (at most %.3g of the step early, %d glancing), misses %d\n",
              spheres, mixed, capsules, worstCapsule, glancing, misses);
  EXPECT_GT(spheres, 200);
  EXPECT_GT(mixed, 200);
  EXPECT_GT(capsules, 200);
}

TEST(KxGeomSweepBoth, NaNAndInfiniteValuesAnswerFalse) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
  for (f32 bad : {nan, inf, -inf}) {
    SCOPED_TRACE(bad);
    const KxSphere s{0, 0, 0, 1}, sBad{0, 0, 0, bad};
    const KxCapsule k{{3, -1, 0}, {3, 1, 0}, 0.5f}, kBad{{3, -1, bad}, {3, 1, 0}, 0.5f};
    const KxVector3 m(1, 0, 0), mBad(bad, 0, 0);
    KxContactInfo a = poisoned(), b = poisoned();
    f32 t = kxgeomtest::poisonedFloat();
    EXPECT_FALSE(sweepSphereSphereBoth(s, sBad, m, m, &t, &a, &b));
    EXPECT_FALSE(sweepSphereSphereBoth(s, s, mBad, m, &t, &a, &b));
    EXPECT_FALSE(sweepSphereCapsuleBoth(s, kBad, m, m, &t, &a, &b));
    EXPECT_FALSE(sweepCapsuleSphereBoth(k, s, m, mBad, &t, &a, &b));
    EXPECT_FALSE(sweepCapsuleCapsuleBoth(k, kBad, m, m, &t, &a, &b));
    EXPECT_FALSE(sweepCapsuleCapsuleBoth(k, k, m, mBad, &t, &a, &b));
    EXPECT_TRUE(kxgeomtest::isPoisoned(a) && kxgeomtest::isPoisoned(b) && kxgeomtest::isPoisoned(t));
  }
}
