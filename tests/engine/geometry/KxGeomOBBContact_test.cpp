// The oriented box contact tests: an unturned box against the axis-aligned
// tests member by member, turned boxes worked out by hand, and a coord
// without an inverse.
#include "engine/geometry/KxGeomOBBContact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/geometry/KxGeomAABBContact.h"
#include "tests/engine/geometry/GeomContactSupport.h"

namespace {

using kxgeomtest::Rec;

const f32 kR2 = std::sqrt(0.5f);

KxOBB unturned(const KxVector3& c, const KxVector3& e) {
  return {KxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, c.x, c.y, c.z, 1), e};
}
// Turned by 45 degrees about z.
KxOBB turnedZ(const KxVector3& c, const KxVector3& e) {
  return {KxMatrix(kR2, kR2, 0, 0, -kR2, kR2, 0, 0, 0, 0, 1, 0, c.x, c.y, c.z, 1), e};
}

void expectSame(const KxContactInfo& got, const KxContactInfo& want) {
  kxgeomtest::expectNear(got.mPos, want.mPos, 1e-3f);
  kxgeomtest::expectNear(got.mNormal, want.mNormal, 1e-3f);
  EXPECT_NEAR(got.mDistance, want.mDistance, 1e-4f);
  EXPECT_EQ(got.mTravel, want.mTravel);
  EXPECT_EQ(got.mHit, want.mHit);
}

// With identity axes every member answers as the axis-aligned test on the
// box c - extent .. c + extent. The two round differently (the local frame
// is shifted by c), and a path grazing a face moves its closest point far
// for a tiny change, hence 1e-3.
TEST(GeomOBBContact, UnturnedBoxMatchesTheAxisAlignedTests) {
  std::mt19937 rng(1920);
  auto uni = [&](f32 lo, f32 hi) { return std::uniform_real_distribution<f32>(lo, hi)(rng); };
  auto point = [&] { return KxVector3(uni(-4, 4), uni(-4, 4), uni(-4, 4)); };
  for (int i = 0; i < 3000; ++i) {
    SCOPED_TRACE(i);
    const KxVector3 c = point() * 0.5f, e(uni(0.2f, 2), uni(0.2f, 2), uni(0.2f, 2));
    const KxOBB obb = unturned(c, e);
    const KxAABB box{c - e, c + e};
    const KxVector3 p = point(), q = point(), dir = (q - p).normalized();
    const f32 r = uni(0.1f, 1.5f);
    KxContactInfo a, b, oa, ob;
    f32 t = 0, ot = 0;
    EXPECT_EQ(isHitOBBPointContact(obb, p, &oa), isHitAABBPointContact(box, p, &a));
    expectSame(oa, a);
    EXPECT_EQ(isHitOBBLineContact(obb, {p, dir}, &oa, &ot), isHitAABBLineContact(box, {p, dir}, &a, &t));
    expectSame(oa, a);
    EXPECT_NEAR(ot, t, 1e-3f);
    EXPECT_EQ(isHitOBBRayContact(obb, {p, dir}, &oa, &ot), isHitAABBRayContact(box, {p, dir}, &a, &t));
    expectSame(oa, a);
    EXPECT_NEAR(ot, t, 1e-3f);
    EXPECT_EQ(isHitOBBSegmentContact(obb, {p, q}, &oa, &ot), isHitAABBSegmentContact(box, {p, q}, &a, &t));
    expectSame(oa, a);
    EXPECT_NEAR(ot, t, 1e-3f);
    EXPECT_EQ(isHitOBBSphereContact(obb, {p.x, p.y, p.z, r}, &oa, &ob),
              isHitSphereAABBContact({p.x, p.y, p.z, r}, box, &b, &a));
    expectSame(oa, a);
    expectSame(ob, b);
    EXPECT_EQ(isHitOBBCapsuleContact(obb, {p, q, r}, &oa, &ob), isHitAABBCapsuleContact(box, {p, q, r}, &a, &b));
    expectSame(oa, a);
    expectSame(ob, b);
    const KxPlane plane{dir.x, dir.y, dir.z, uni(-3, 3)};
    EXPECT_EQ(isHitOBBPlaneContact(obb, plane, &oa, &ob), isHitAABBPlaneContact(box, plane, &a, &b));
    expectSame(oa, a);
    expectSame(ob, b);
    EXPECT_EQ(isHitOBBPlaneXZContact(obb, {plane.dist}, &oa, &ob), isHitAABBPlaneXZContact(box, {plane.dist}, &a, &b));
    expectSame(oa, a);
    expectSame(ob, b);
  }
}

TEST(GeomOBBContact, TurnedBoxRows) {
  const KxOBB box = turnedZ({0, 0, 0}, {1, 1, 1});
  const f32 s2 = std::sqrt(2.0f);
  KxContactInfo a = kxgeomtest::poisoned(), b = kxgeomtest::poisoned();
  // The corner along +y sits at (0, sqrt 2): a point above it is apart.
  EXPECT_FALSE(isHitOBBPointContact(box, {0, 3, 0}, &a));
  kxgeomtest::expectRecord(a, {{0, s2, 0}, {0, 1, 0}, 3 - s2, 0, false});
  // Inside, nearest the face along the box's first axis.
  a = kxgeomtest::poisoned();
  EXPECT_TRUE(isHitOBBPointContact(box, {0.5f, 0.4f, 0}, &a));
  const f32 depth = 1 - (0.5f + 0.4f) * kR2;
  kxgeomtest::expectRecord(a, {KxVector3(0.5f, 0.4f, 0) + KxVector3(kR2, kR2, 0) * depth, {kR2, kR2, 0}, -depth, 0,
                               true});
  // A world line keeps its parameter: the local direction is made unit again.
  f32 t = 0;
  EXPECT_TRUE(isHitOBBLineContact(box, {{-5, 0, 0}, {1, 0, 0}}, &a, &t));
  EXPECT_NEAR(t, 5 - s2, 1e-5f);
  // Straddling a plane: the shallower of the two extreme corners.
  a = kxgeomtest::poisoned();
  EXPECT_TRUE(isHitOBBPlaneContact(box, {0, 1, 0, -0.5f}, &a, &b));
  kxgeomtest::expectRecord(a, {{0, s2, -1}, {0, 1, 0}, 0.5f - s2, 0, true});
  kxgeomtest::expectRecord(b, {{0, 0.5f, -1}, {0, -1, 0}, 0.5f - s2, 0, true});
  EXPECT_TRUE(isHitOBBPlaneXZContact(box, {-0.5f}, &a, &b));
  kxgeomtest::expectRecord(a, {{0, s2, -1}, {0, 1, 0}, 0.5f - s2, 0, true});
  // Resting with a face on the plane does not hit.
  EXPECT_FALSE(isHitOBBPlaneContact(unturned({0, 1, 0}, {1, 1, 1}), {0, 1, 0, 0}, &a, &b));
  EXPECT_EQ(a.mDistance, 0);
  EXPECT_FALSE(isHitOBBPlaneXZContact(unturned({0, 1, 0}, {1, 1, 1}), {0}, &a, &b));
  // The sphere's records come back in the order (box, sphere).
  EXPECT_TRUE(isHitOBBSphereContact(box, {0, 2, 0, 1}, &a, &b));
  kxgeomtest::expectRecord(a, {{0, s2, 0}, {0, 1, 0}, 1 - s2, 0, true});
  kxgeomtest::expectRecord(b, {{0, 1, 0}, {0, -1, 0}, 1 - s2, 0, true});
}

TEST(GeomOBBContact, SupportCornerOfAZeroDirectionIsAlongOneOneOne) {
  const KxOBB box = unturned({1, 2, 3}, {1, 2, 3});
  KxMatrix inv;
  inv.inverse(box.coord);
  kxgeomtest::expectNear(getOBBSupportCorner(box, inv, {0, 0, 0}), {2, 4, 6});
  // A zero local component takes the minus side.
  kxgeomtest::expectNear(getOBBSupportCorner(box, inv, {0, 1, 0}), {0, 4, 0});
}

// A normal too short to be made unit stays as the coord leaves it.
TEST(GeomOBBContact, TinyNormalStaysUnscaled) {
  const KxOBB box{KxMatrix(1e-8f, 0, 0, 0, 0, 1e-8f, 0, 0, 0, 0, 1e-8f, 0, 0, 0, 0, 1), {1, 1, 1}};
  KxContactInfo a;
  EXPECT_TRUE(isHitOBBPointContact(box, {0, 0, 0}, &a));
  kxgeomtest::expectNear(a.mNormal, {0, 0, 1e-8f}, 1e-12f);
}

// A coord with a zero axis has no inverse; the identity stands in, so the
// partner is taken as it is and the records come back through the coord.
TEST(GeomOBBContact, SingularCoordGivesFiniteAnswers) {
  const KxOBB box{KxMatrix(0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1), {1, 1, 1}};
  struct Row {
    const char* what;
    KxVector3 p;
    bool hit;
    f32 distance;
    KxVector3 pos, normal;
  };
  // Local (0.5, 0, 0) lies in the unit box by its x face; that face's
  // normal turns into the zero axis.
  const Row rows[] = {
      {"inside by the zero axis", {0.5f, 0, 0}, true, -0.5f, {1, 2, 3}, {0, 0, 0}},
      {"inside by a kept axis", {0, 0.8f, 0}, true, -0.2f, {1, 3, 3}, {0, 1, 0}},
      {"outside", {0, 0, 3}, false, 2, {1, 2, 4}, {0, 0, 1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    KxContactInfo a;
    EXPECT_EQ(isHitOBBPointContact(box, r.p, &a), r.hit);
    EXPECT_NEAR(a.mDistance, r.distance, 1e-6f);
    kxgeomtest::expectNear(a.mPos, r.pos);
    kxgeomtest::expectNear(a.mNormal, r.normal);
  }
}

}  // namespace
