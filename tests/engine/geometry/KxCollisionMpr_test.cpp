// The portal sweep: its support mappings, the cases worked out by hand, the
// finishes without a portal, and an unturned oriented box against the
// axis-aligned box.
#include "engine/geometry/KxCollisionMpr.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/geometry/GeomContactSupport.h"

namespace {

using kxgeomtest::expectRecord;
using kxgeomtest::Rec;

const KxCollisionMpr kMpr;  // 0.001 and 64, as every caller builds it

KxOBB unturned(const KxVector3& c, const KxVector3& e) {
  return {KxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, c.x, c.y, c.z, 1), e};
}
KxAABB cube(const KxVector3& c, f32 half = 0.5f) {
  const KxVector3 h(half, half, half);
  return {c - h, c + h};
}

bool finite(const KxContactInfo& r) {
  return std::isfinite(r.mPos.x) && std::isfinite(r.mPos.y) && std::isfinite(r.mPos.z) &&
         std::isfinite(r.mNormal.x) && std::isfinite(r.mNormal.y) && std::isfinite(r.mNormal.z) &&
         std::isfinite(r.mTravel);
}

}  // namespace

TEST(KxCollisionMpr, SupportMappingsPickTheirSideByTheSignOfEachComponent) {
  const KxAABB box{{-1, -2, -3}, {1, 2, 3}};
  const KxOBB obb = unturned({0, 0, 0}, {1, 2, 3});
  KxMatrix inv;
  inv.inverse(obb.coord);
  struct Row {
    KxVector3 u, box, obb;
  };
  const Row rows[] = {
      {{1, 1, 1}, {1, 2, 3}, {1, 2, 3}},
      {{-1, 0.5f, -0.1f}, {-1, 2, -3}, {-1, 2, -3}},
      // A zero component takes the minimum on both.
      {{0, 1, 0}, {-1, 2, -3}, {-1, 2, -3}},
      {{0, 0, -1}, {-1, -2, -3}, {-1, -2, -3}},
      // Only the exact zero direction tells them apart: (1, 1, 1) for the
      // oriented box, minpos for the axis-aligned one.
      {{0, 0, 0}, {-1, -2, -3}, {1, 2, 3}},
      {{-0.0f, 0, 0}, {-1, -2, -3}, {1, 2, 3}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.u.x << " " << r.u.y << " " << r.u.z);
    EXPECT_EQ(getMprSupportAABB(box, r.u), r.box);
    EXPECT_EQ(getMprSupportOBB(obb, inv, r.u), r.obb);
  }
  // The round shapes add r * u as given, not made unit; the capsule takes p1
  // on a tie.
  const KxSphere s{1, 2, 3, 2};
  EXPECT_EQ(getMprSupportSphere(s, {0, 2, 0}), KxVector3(1, 6, 3));
  const KxCapsule c{{0, 0, 0}, {0, 4, 0}, 1};
  EXPECT_EQ(getMprSupportCapsule(c, {0, -1, 0}), KxVector3(0, -1, 0));
  EXPECT_EQ(getMprSupportCapsule(c, {1, 0, 0}), KxVector3(1, 4, 0));
  // A turned box: 90 degrees about z maps local x onto world y.
  const KxOBB turned{KxMatrix(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1), {1, 2, 3}};
  inv.inverse(turned.coord);
  // Local (1, 0, 0) goes up; a zero local y takes -2 along local y, which is +x.
  kxgeomtest::expectNear(getMprSupportOBB(turned, inv, {0, 1, 0}), {7, 1, -3});
}

// Two unit cubes, B three units along x from A.
TEST(KxCollisionMpr, UnitCubesMeetHalfWayOrNotAtAll) {
  const KxAABB a = cube({0, 0, 0}), b = cube({3, 0, 0});
  struct Row {
    KxVector3 vA;
    bool hit;
  };
  const Row rows[] = {{{4, 0, 0}, true}, {{-4, 0, 0}, false}, {{1, 0, 0}, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.vA.x);
    KxContactInfo ra = kxgeomtest::poisoned(), rb = kxgeomtest::poisoned();
    const KxContactInfo untouched = ra;
    ASSERT_EQ(mprSweepAABBAABB(kMpr, a, b, r.vA, {}, &ra, &rb), r.hit);
    if (!r.hit) {
      EXPECT_TRUE(kxgeomtest::sameRecord(ra, untouched));
      EXPECT_TRUE(kxgeomtest::sameRecord(rb, untouched));
      continue;
    }
    // The first support point lies on the centre line; the corner is the one
    // the zero components select.
    expectRecord(ra, {{2.5f, -0.5f, -0.5f}, {1, 0, 0}, 0, 0.5f, true});
    expectRecord(rb, {{2.5f, -0.5f, -0.5f}, {-1, 0, 0}, 0, 0.5f, true});
  }
}

TEST(KxCollisionMpr, BoxPassingASphereSidewaysNeverMeetsIt) {
  const KxAABB a = cube({0, 0, 0});
  const KxSphere s{5, 3, 0, 1};  // 1.5 above the box's path
  for (const KxVector3& v : {KxVector3(10, 0, 0), KxVector3(10, 1.4f, 0), KxVector3(10, 0, 3)}) {
    SCOPED_TRACE(v.y);
    KxContactInfo ra, rb;
    EXPECT_FALSE(mprSweepAABBSphere(kMpr, a, s, v, {}, &ra, &rb));
  }
  // Lifted by 4 on the way the box clips the sphere.
  KxContactInfo ra, rb;
  EXPECT_TRUE(mprSweepAABBSphere(kMpr, a, s, {10, 4, 0}, {}, &ra, &rb));
}

// Shapes that touch at t = 0 but that the callers' static tests leave to the
// sweep (a capsule that only touches does not hit): contact at once.
TEST(KxCollisionMpr, ShapesTouchingAtTheStartMeetAtTimeZero) {
  const KxAABB a = cube({0, 0, 0});
  const KxCapsule cap{{1.5f, -2, 0.2f}, {1.5f, 2, 0.2f}, 1};
  KxContactInfo ra, rb;
  ASSERT_TRUE(mprSweepAABBCapsule(kMpr, a, cap, {3, 0, 0}, {}, &ra, &rb));
  EXPECT_NEAR(ra.mTravel, 0, 1e-5f);
  EXPECT_NEAR(rb.mTravel, 0, 1e-5f);
  kxgeomtest::expectNear(ra.mNormal, {1, 0, 0}, 1e-3f);
  kxgeomtest::expectNear(rb.mNormal, {-1, 0, 0}, 1e-3f);
  EXPECT_NEAR(ra.mPos.x, 0.5f, 1e-2f);
  EXPECT_NEAR(rb.mPos.x, 0.5f, 1e-2f);
}

// A sweep that finishes before any portal was built reports the direct
// contact of the last support pair along d: two cubes touching face to face
// (the first step makes no progress) and a solver allowed no iteration.
TEST(KxCollisionMpr, FinishWithoutAPortalReportsTheLastSupportPair) {
  const KxAABB a = cube({0, 0, 0}), touching = cube({1, 0, 0}), apart = cube({3, 0, 0});
  KxContactInfo ra = kxgeomtest::poisoned(), rb = kxgeomtest::poisoned();
  ASSERT_TRUE(mprSweepAABBAABB(kMpr, a, touching, {1, 0, 0}, {}, &ra, &rb));
  expectRecord(ra, {{0.5f, -0.5f, -0.5f}, {1, 0, 0}, 0, 0, true});
  expectRecord(rb, {{0.5f, -0.5f, -0.5f}, {-1, 0, 0}, 0, 0, true});

  const KxCollisionMpr none(0.001f, 0);
  ra = kxgeomtest::poisoned(), rb = kxgeomtest::poisoned();
  ASSERT_TRUE(mprSweepAABBAABB(none, a, apart, {4, 0, 0}, {}, &ra, &rb));
  expectRecord(ra, {{0.5f, -0.5f, -0.5f}, {1, 0, 0}, 0, 0, true});
  expectRecord(rb, {{2.5f, -0.5f, -0.5f}, {-1, 0, 0}, 0, 0, true});

  // Too few passes leave a rough portal, but whatever a short solver answers
  // is built from values it computed.
  const KxSphere s{3, 0.3f, 0.2f, 0.5f};
  for (u32 passes = 0; passes < 6; ++passes) {
    SCOPED_TRACE(passes);
    ra = kxgeomtest::poisoned(), rb = kxgeomtest::poisoned();
    if (!mprSweepAABBSphere(KxCollisionMpr(0.001f, passes), a, s, {4, 0, 0}, {}, &ra, &rb)) continue;
    EXPECT_TRUE(finite(ra) && finite(rb));
    EXPECT_GE(ra.mTravel, 0);
    EXPECT_LE(ra.mTravel, 1);
    EXPECT_EQ(ra.mPos.pad, 0);
  }
}

TEST(KxCollisionMpr, CoincidentCentresAnswerFalse) {
  const KxAABB a = cube({1, 2, 3});
  KxContactInfo ra = kxgeomtest::poisoned(), rb = ra;
  EXPECT_FALSE(mprSweepAABBAABB(kMpr, a, cube({1, 2, 3}, 0.25f), {4, 0, 0}, {}, &ra, &rb));
  EXPECT_FALSE(mprSweepAABBSphere(kMpr, a, {1, 2, 3, 1}, {0, 4, 0}, {}, &ra, &rb));
  EXPECT_TRUE(kxgeomtest::isPoisoned(ra));
  EXPECT_TRUE(kxgeomtest::isPoisoned(rb));
}

// An unturned oriented box has the axis-aligned box's support points for every
// direction the sweep asks (it never asks the zero direction apart from
// coincident centres), so both members answer alike. Values exact in binary
// keep the two centres equal.
TEST(KxCollisionMpr, UnturnedOrientedBoxSweepsAsTheAxisAlignedBox) {
  const KxVector3 c(0.25f, -0.5f, 0.75f), e(0.5f, 0.75f, 0.25f);
  const KxOBB obb = unturned(c, e);
  const KxAABB box{c - e, c + e};
  const KxSphere s{4, 0.5f, 0.25f, 0.75f};
  const KxCapsule cap{{3, -1, 1}, {4, 1, 0}, 0.5f};
  const KxAABB other{{2.5f, -0.25f, 0}, {3.5f, 1, 2}};
  const KxVector3 motions[] = {{5, 0, 0}, {6, 1, 0.5f}, {4, -1, 1}, {-4, 0, 0}, {1, 0, 0}};
  auto same = [](bool hitA, const KxContactInfo& a, bool hitB, const KxContactInfo& b) {
    ASSERT_EQ(hitA, hitB);
    if (!hitA) return;
    kxgeomtest::expectNear(a.mPos, b.mPos, 1e-5f);
    kxgeomtest::expectNear(a.mNormal, b.mNormal, 1e-5f);
    EXPECT_NEAR(a.mTravel, b.mTravel, 1e-6f);
  };
  for (const KxVector3& v : motions) {
    SCOPED_TRACE(testing::Message() << v.x << " " << v.y << " " << v.z);
    KxContactInfo a1, b1, a2, b2;
    bool h1 = mprSweepOBBSphere(kMpr, obb, s, v, {}, &a1, &b1), h2 = mprSweepAABBSphere(kMpr, box, s, v, {}, &a2, &b2);
    same(h1, a1, h2, a2);
    h1 = mprSweepOBBCapsule(kMpr, obb, cap, v, {}, &a1, &b1), h2 = mprSweepAABBCapsule(kMpr, box, cap, v, {}, &a2, &b2);
    same(h1, a1, h2, a2);
    h1 = mprSweepOBBAABB(kMpr, obb, other, v, {}, &a1, &b1), h2 = mprSweepAABBAABB(kMpr, box, other, v, {}, &a2, &b2);
    same(h1, a1, h2, a2);
    // As the partner, too.
    const KxOBB otherObb = unturned((other.minpos + other.maxpos) * 0.5f, (other.maxpos - other.minpos) * 0.5f);
    h1 = mprSweepAABBOBB(kMpr, box, otherObb, v, {}, &a1, &b1), h2 = mprSweepAABBAABB(kMpr, box, other, v, {}, &a2, &b2);
    same(h1, a1, h2, a2);
    same(h1, b1, h2, b2);
  }
}

// The partner's own motion counts against A's: B moving towards A at rest
// meets it when A moving by the opposite would.
TEST(KxCollisionMpr, PartnerMotionIsRelative) {
  const KxAABB a = cube({0, 0, 0}), b = cube({3, 0, 0});
  KxContactInfo ra, rb;
  ASSERT_TRUE(mprSweepAABBAABB(kMpr, a, b, {}, {-4, 0, 0}, &ra, &rb));
  EXPECT_NEAR(ra.mTravel, 0.5f, 1e-6f);
  kxgeomtest::expectNear(ra.mPos, {0.5f, -0.5f, -0.5f});
  kxgeomtest::expectNear(rb.mPos, {0.5f, -0.5f, -0.5f});
  EXPECT_FALSE(mprSweepAABBAABB(kMpr, a, b, {}, {4, 0, 0}, &ra, &rb));
}
