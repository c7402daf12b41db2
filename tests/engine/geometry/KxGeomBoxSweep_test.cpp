// The box contact tests with motion and the sphere-plane sweep: the cases
// worked out by hand, the static test first with the records in the box's
// order, the geometry classes' slots, random pairs against a double-precision
// bisection along the motion, and NaN, infinite and zero motions.
#include "engine/geometry/KxGeomBoxSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <utility>

#include "engine/geometry/KxCollisionMpr.h"
#include "engine/geometry/KxGeomAABBContact.h"
#include "engine/geometry/KxGeomAABBPairContact.h"
#include "engine/geometry/KxGeomOBBContact.h"
#include "engine/geometry/KxGeomOBBPairContact.h"
#include "engine/geometry/KxGeomSphereContact.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/engine/geometry/GeomContactSupport.h"
#include "tests/engine/geometry/GeomDistanceReference.h"

namespace {

using kxgeomtest::expectRecord;
using kxgeomtest::poisoned;
using kxgeomtest::Rec;

KxOBB unturned(const KxVector3& c, const KxVector3& e) {
  return {KxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, c.x, c.y, c.z, 1), e};
}
KxAABB cube(const KxVector3& c, f32 half = 0.5f) {
  const KxVector3 h(half, half, half);
  return {c - h, c + h};
}

const KxPlane kGround{0, 1, 0, 0};

}  // namespace

// ---- the sphere against a plane ----

TEST(KxGeomBoxSweep, SphereSweptOntoAPlane) {
  struct Row {
    const char* name;
    KxSphere s;
    KxVector3 v;
    bool hit;
    bool travelWritten;
    f32 travel;
    Rec recS, recP;
  };
  const Row rows[] = {
      {"down half way", {0, 3, 0, 1}, {0, -4, 0}, true, true, 2,
       {{0, 0, 0}, {0, -1, 0}, 0, 2, true}, {{0, 0, 0}, {0, 1, 0}, 0, 0, true}},
      // t = 2 lies beyond the motion: false, but the travel and the point stand.
      {"short of it", {0, 3, 0, 1}, {0, -1, 0}, false, true, 2,
       {{0, 0, 0}, {0, -1, 0}, 0, 2, false}, {{0, 0, 0}, {0, 1, 0}, 0, 0, false}},
      {"moving away", {0, 3, 0, 1}, {0, 4, 0}, false, true, -2,
       {{0, 0, 0}, {0, -1, 0}, 0, -2, false}, {{0, 0, 0}, {0, 1, 0}, 0, 0, false}},
      {"parallel", {0, 3, 0, 1}, {1, 0, 0}, false, false, 0, {}, {}},
      // From behind the plane the leading point is on the other side.
      {"up from below", {2, -3, 1, 1}, {0, 4, 0}, true, true, 2,
       {{2, 0, 1}, {0, 1, 0}, 0, 2, true}, {{2, 0, 1}, {0, -1, 0}, 0, 0, true}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    KxContactInfo recS = poisoned(), recP = poisoned();
    f32 travel = kxgeomtest::poisonedFloat();
    EXPECT_EQ(sweepSpherePlane(r.s, kGround, r.v, &travel, &recS, &recP), r.hit);
    if (r.travelWritten) EXPECT_NEAR(travel, r.travel, 1e-5f);
    else EXPECT_TRUE(kxgeomtest::isPoisoned(travel));
    expectRecord(recS, r.recS);
    expectRecord(recP, r.recP);
  }
  // Already within the radius: the static contact, travel not written.
  KxContactInfo recS, recP, wantS, wantP;
  f32 travel = kxgeomtest::poisonedFloat();
  const KxSphere low{0, 0.5f, 0, 1};
  ASSERT_TRUE(sweepSpherePlane(low, kGround, {0, -4, 0}, &travel, &recS, &recP));
  isHitSpherePlaneContact(low, kGround, &wantS, &wantP);
  EXPECT_TRUE(kxgeomtest::sameRecord(recS, wantS));
  EXPECT_TRUE(kxgeomtest::sameRecord(recP, wantP));
  EXPECT_TRUE(kxgeomtest::isPoisoned(travel));
  // Every output is optional.
  EXPECT_TRUE(sweepSpherePlane({0, 3, 0, 1}, kGround, {0, -4, 0}, nullptr, nullptr, nullptr));
}

TEST(KxGeomBoxSweep, SphereCastOntoAPlaneKeepsToTheMotion) {
  struct Row {
    const char* name;
    KxSphere s;
    KxVector3 v;
    bool hit;
    f32 travel;
  };
  const Row rows[] = {
      {"down half way", {0, 3, 0, 1}, {0, -4, 0}, true, 2},
      {"ends touching", {0, 3, 0, 1}, {0, -2, 0}, true, 2},
      {"slanting", {0, 3, 0, 1}, {4, -4, 0}, true, 2 * std::sqrt(2.0f)},
      {"up from below", {2, -3, 1, 1}, {0, 4, 0}, true, 2},
      {"short of it", {0, 3, 0, 1}, {0, -1, 0}, false, 0},
      {"moving away", {0, 3, 0, 1}, {0, 4, 0}, false, 0},
      {"parallel", {0, 3, 0, 1}, {1, 0, 0}, false, 0},
      {"no motion", {0, 3, 0, 1}, {0, 0, 0}, false, 0},
      {"already touching", {0, 0.5f, 0, 1}, {0, 4, 0}, true, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    KxContactInfo recS = poisoned(), recP = poisoned();
    const KxContactInfo before = recS;
    f32 travel = kxgeomtest::poisonedFloat();
    ASSERT_EQ(castSpherePlane(r.s, kGround, r.v, &travel, &recS, &recP), r.hit);
    if (!r.hit) {
      // A miss writes nothing, whatever the sweep found behind or beyond.
      EXPECT_TRUE(kxgeomtest::isPoisoned(travel));
      EXPECT_TRUE(kxgeomtest::sameRecord(recS, before));
      EXPECT_TRUE(kxgeomtest::sameRecord(recP, before));
      continue;
    }
    EXPECT_NEAR(travel, r.travel, 1e-5f);
    EXPECT_TRUE(recS.mHit);
    EXPECT_NEAR(recS.mTravel, r.travel, 1e-5f);
    if (r.travel > 0) EXPECT_NEAR(recS.mPos.y, 0, 1e-5f);
    EXPECT_TRUE(recP.mHit);
  }
  EXPECT_TRUE(castSpherePlane({0, 3, 0, 1}, kGround, {0, -4, 0}, nullptr, nullptr, nullptr));
}

// ---- the box against a plane ----

TEST(KxGeomBoxSweep, BoxDroppedOntoAPlaneStopsJustShortOfIt) {
  const KxAABB box = cube({0, 3, 0});
  struct Row {
    const char* name;
    bool xz;
    f32 d;  // the plane y + d = 0
    f32 travel;
  };
  const Row rows[] = {{"ground", false, 0, 2.5f}, {"ground as XZ", true, 0, 2.5f},
                      {"raised plane", false, -1, 1.5f}, {"raised XZ", true, -1, 1.5f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    KxContactInfo recA = poisoned(), recP = poisoned();
    f32 travel = kxgeomtest::poisonedFloat();
    const bool hit = r.xz ? sweepAABBPlaneXZ(box, {r.d}, {0, -4, 0}, &travel, &recA, &recP)
                          : sweepAABBPlane(box, {0, 1, 0, r.d}, {0, -4, 0}, &travel, &recA, &recP);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(travel, r.travel, 1e-5f);
    // The box's corner nearest the plane, 0.001 above it.
    const KxVector3 corner(-0.5f, 0.001f - r.d, -0.5f);
    kxgeomtest::expectNear(recA.mPos, corner, 1e-5f);
    expectRecord(recA, {recA.mPos, {0, -1, 0}, 0, r.travel, true});
    expectRecord(recP, {corner, {0, 1, 0}, 0, 0, true});
  }
  // A box that only drifts along the plane, or rises, never arrives.
  for (const KxVector3& v : {KxVector3(4, 0, 0), KxVector3(0, 4, 0), KxVector3(0, -1, 0)}) {
    KxContactInfo recA, recP;
    EXPECT_FALSE(sweepAABBPlane(box, kGround, v, nullptr, &recA, &recP));
    EXPECT_FALSE(recA.mHit);
  }
  // Crossing the plane at the start: the static contact, travel 0.
  const KxAABB crossing{{-1, -0.25f, -1}, {1, 1, 1}};
  KxContactInfo recA, recP, wantA, wantP;
  f32 travel = kxgeomtest::poisonedFloat();
  ASSERT_TRUE(sweepAABBPlane(crossing, kGround, {0, -4, 0}, &travel, &recA, &recP));
  isHitAABBPlaneContact(crossing, kGround, &wantA, &wantP);
  EXPECT_TRUE(kxgeomtest::sameRecord(recA, wantA));
  EXPECT_TRUE(kxgeomtest::sameRecord(recP, wantP));
  EXPECT_EQ(travel, 0);
}

// ---- the box against a sphere, capsule or box ----

namespace {

// One member under test, given its shapes already made.
enum class Pair { AABBSphere, AABBCapsule, AABBAABB, AABBOBB, OBBSphere, OBBCapsule, OBBAABB };

struct Shapes {
  KxAABB boxA{}, boxB{};
  KxOBB obbA{}, obbB{};
  KxSphere sphere{};
  KxCapsule capsule{};
};

bool run(Pair p, const Shapes& s, const KxVector3& v, f32* travel, KxContactInfo* recA, KxContactInfo* recB) {
  switch (p) {
    case Pair::AABBSphere: return sweepAABBSphere(s.boxA, s.sphere, v, travel, recA, recB);
    case Pair::AABBCapsule: return sweepAABBCapsule(s.boxA, s.capsule, v, travel, recA, recB);
    case Pair::AABBAABB: return sweepAABBAABB(s.boxA, s.boxB, v, travel, recA, recB);
    case Pair::AABBOBB: return sweepAABBOBB(s.boxA, s.obbB, v, travel, recA, recB);
    case Pair::OBBSphere: return sweepOBBSphere(s.obbA, s.sphere, v, travel, recA, recB);
    case Pair::OBBCapsule: return sweepOBBCapsule(s.obbA, s.capsule, v, travel, recA, recB);
    case Pair::OBBAABB: return sweepOBBAABB(s.obbA, s.boxB, v, travel, recA, recB);
  }
  return false;
}

// The static test with A's record first, as the sweep must hand it back.
bool runStatic(Pair p, const Shapes& s, KxContactInfo* recA, KxContactInfo* recB) {
  switch (p) {
    case Pair::AABBSphere: return isHitSphereAABBContact(s.sphere, s.boxA, recB, recA);
    case Pair::AABBCapsule: return isHitAABBCapsuleContact(s.boxA, s.capsule, recA, recB);
    case Pair::AABBAABB: return isHitAABBAABBContact(s.boxA, s.boxB, recA, recB);
    case Pair::AABBOBB: return isHitAABBOBBContact(s.boxA, s.obbB, recA, recB);
    case Pair::OBBSphere: return isHitOBBSphereContact(s.obbA, s.sphere, recA, recB);
    case Pair::OBBCapsule: return isHitOBBCapsuleContact(s.obbA, s.capsule, recA, recB);
    case Pair::OBBAABB: return isHitAABBOBBContact(s.boxB, s.obbA, recB, recA);
  }
  return false;
}

constexpr Pair kPairs[] = {Pair::AABBSphere, Pair::AABBCapsule, Pair::AABBAABB, Pair::AABBOBB,
                           Pair::OBBSphere,  Pair::OBBCapsule,  Pair::OBBAABB};

// A unit cube at the origin as A (both kinds) and B's shapes around (3, 0, 0).
Shapes cubeAndPartners(const KxVector3& at) {
  Shapes s;
  s.boxA = cube({0, 0, 0});
  s.obbA = unturned({0, 0, 0}, {0.5f, 0.5f, 0.5f});
  s.boxB = cube(at);
  s.obbB = unturned(at, {0.5f, 0.5f, 0.5f});
  s.sphere = {at.x, at.y, at.z, 0.5f};
  s.capsule = {at - KxVector3(0, 0, 0.25f), at + KxVector3(0, 0, 0.25f), 0.5f};
  return s;
}

}  // namespace

TEST(KxGeomBoxSweep, EveryMemberMeetsAPartnerAheadAndMissesOneBehind) {
  const Shapes s = cubeAndPartners({3, 0, 0});
  for (Pair p : kPairs) {
    SCOPED_TRACE(int(p));
    // Every partner's face towards A stands at x = 2.5: A meets it after 2.
    KxContactInfo recA = poisoned(), recB = poisoned();
    f32 travel = kxgeomtest::poisonedFloat();
    ASSERT_TRUE(run(p, s, {4, 0, 0}, &travel, &recA, &recB));
    EXPECT_NEAR(travel, 2, 2e-3f);
    EXPECT_NEAR(recA.mTravel, travel, 1e-6f);
    EXPECT_EQ(recB.mTravel, 0);
    EXPECT_TRUE(recA.mHit && recB.mHit);
    EXPECT_EQ(recA.mDistance, 0);
    EXPECT_EQ(recB.mDistance, 0);
    kxgeomtest::expectNear(recA.mNormal, {1, 0, 0}, 1e-3f);
    kxgeomtest::expectNear(recB.mNormal, {-1, 0, 0}, 1e-3f);
    EXPECT_NEAR(recA.mPos.x, 2.5f, 2e-3f);
    EXPECT_NEAR(recB.mPos.x, 2.5f, 2e-3f);
    EXPECT_EQ(recA.mPos.pad, 0);
    EXPECT_EQ(recB.mNormal.pad, 0);

    // Moving away, or stopping short: false with the static test's records.
    for (const KxVector3& v : {KxVector3(-4, 0, 0), KxVector3(1, 0, 0), KxVector3(0, 4, 0)}) {
      KxContactInfo gotA = poisoned(), gotB = poisoned(), wantA = poisoned(), wantB = poisoned();
      travel = kxgeomtest::poisonedFloat();
      EXPECT_FALSE(run(p, s, v, &travel, &gotA, &gotB));
      EXPECT_FALSE(runStatic(p, s, &wantA, &wantB));
      EXPECT_TRUE(kxgeomtest::sameRecord(gotA, wantA));
      EXPECT_TRUE(kxgeomtest::sameRecord(gotB, wantB));
      EXPECT_TRUE(kxgeomtest::isPoisoned(travel));
    }
    // A motion too short to count never reaches a contact, however close.
    const Shapes near = cubeAndPartners({1.0001f, 0, 0});
    KxContactInfo recNear;
    EXPECT_FALSE(run(p, near, {2e-4f, 0, 0}, nullptr, &recNear, nullptr));
    EXPECT_FALSE(run(p, near, {}, nullptr, &recNear, nullptr));
    // Outputs are optional.
    EXPECT_TRUE(run(p, s, {4, 0, 0}, nullptr, nullptr, nullptr));
  }
}

// Overlapping shapes are answered by the static test, whose records come back
// as A's for the box and B's for the partner, also where the static test
// takes its shapes the other way round.
TEST(KxGeomBoxSweep, OverlappingShapesAnswerWithTheStaticContact) {
  for (const KxVector3& at : {KxVector3(0.8f, 0, 0), KxVector3(0.3f, 0.6f, 0), KxVector3(0, 0, 0)}) {
    const Shapes s = cubeAndPartners(at);
    for (Pair p : kPairs) {
      SCOPED_TRACE(testing::Message() << int(p) << " at " << at.x << " " << at.y);
      KxContactInfo gotA = poisoned(), gotB = poisoned(), wantA = poisoned(), wantB = poisoned();
      f32 travel = kxgeomtest::poisonedFloat();
      ASSERT_TRUE(run(p, s, {4, 0, 0}, &travel, &gotA, &gotB));
      ASSERT_TRUE(runStatic(p, s, &wantA, &wantB));
      EXPECT_TRUE(kxgeomtest::sameRecord(gotA, wantA));
      EXPECT_TRUE(kxgeomtest::sameRecord(gotB, wantB));
      EXPECT_EQ(travel, 0);
      EXPECT_LE(gotA.mDistance, 0);
      if (at.x == 0.8f) {
        EXPECT_GT(gotA.mNormal.x, 0.7f);  // A's normal faces B
        EXPECT_LT(gotB.mNormal.x, -0.7f);
      }
    }
  }
}

// The classes' contact slots reach the tests with no travel and no partner
// record; an oriented box has no test against an oriented box or a plane.
TEST(KxGeomBoxSweep, GeometryClassesDispatchTheirContactSlots) {
  const Shapes s = cubeAndPartners({3, 0, 0});
  KxGeomAABB aabb;
  aabb.mAABB = s.boxA;
  KxGeomOBB obb;
  obb.mOBB = s.obbA;
  const KxGeometry& a = aabb;
  const KxGeometry& o = obb;
  const KxVector3 v(4, 0, 0);
  auto slot = [&](auto call) {
    KxContactInfo r = poisoned();
    const bool hit = call(&r);
    return std::pair(hit, r);
  };
  const auto check = [&](const char* name, std::pair<bool, KxContactInfo> got, std::pair<bool, KxContactInfo> want) {
    SCOPED_TRACE(name);
    EXPECT_EQ(got.first, want.first);
    EXPECT_TRUE(kxgeomtest::sameRecord(got.second, want.second));
  };
  const KxPlane wall{-1, 0, 0, 2.5f};  // x = 2.5, facing A
  check("aabb sphere", slot([&](KxContactInfo* r) { return a.getContact(s.sphere, v, r); }),
        slot([&](KxContactInfo* r) { return sweepAABBSphere(s.boxA, s.sphere, v, nullptr, r, nullptr); }));
  check("aabb capsule", slot([&](KxContactInfo* r) { return a.getContact(s.capsule, v, r); }),
        slot([&](KxContactInfo* r) { return sweepAABBCapsule(s.boxA, s.capsule, v, nullptr, r, nullptr); }));
  check("aabb aabb", slot([&](KxContactInfo* r) { return a.getContact(s.boxB, v, r); }),
        slot([&](KxContactInfo* r) { return sweepAABBAABB(s.boxA, s.boxB, v, nullptr, r, nullptr); }));
  check("aabb obb", slot([&](KxContactInfo* r) { return a.getContact(s.obbB, v, r); }),
        slot([&](KxContactInfo* r) { return sweepAABBOBB(s.boxA, s.obbB, v, nullptr, r, nullptr); }));
  check("aabb plane", slot([&](KxContactInfo* r) { return a.getContact(wall, v, r); }),
        slot([&](KxContactInfo* r) { return sweepAABBPlane(s.boxA, wall, v, nullptr, r, nullptr); }));
  check("aabb plane xz", slot([&](KxContactInfo* r) { return a.getContact(KxPlaneXZ{3}, {0, -4, 0}, r); }),
        slot([&](KxContactInfo* r) { return sweepAABBPlaneXZ(s.boxA, {3}, {0, -4, 0}, nullptr, r, nullptr); }));
  check("obb sphere", slot([&](KxContactInfo* r) { return o.getContact(s.sphere, v, r); }),
        slot([&](KxContactInfo* r) { return sweepOBBSphere(s.obbA, s.sphere, v, nullptr, r, nullptr); }));
  check("obb capsule", slot([&](KxContactInfo* r) { return o.getContact(s.capsule, v, r); }),
        slot([&](KxContactInfo* r) { return sweepOBBCapsule(s.obbA, s.capsule, v, nullptr, r, nullptr); }));
  check("obb aabb", slot([&](KxContactInfo* r) { return o.getContact(s.boxB, v, r); }),
        slot([&](KxContactInfo* r) { return sweepOBBAABB(s.obbA, s.boxB, v, nullptr, r, nullptr); }));
  EXPECT_TRUE(a.getContact(s.sphere, v, nullptr));
  // The swept sphere hands over its capsule value.
  KxGeomLineSweptSphere swept;
  swept.mCapsule = s.capsule;
  KxContactInfo r1, r2;
  EXPECT_EQ(a.getContact(swept.mCapsule, v, &r1), sweepAABBCapsule(s.boxA, s.capsule, v, nullptr, &r2, nullptr));
  EXPECT_TRUE(kxgeomtest::sameRecord(r1, r2));
  // No tests: false, the record untouched.
  for (auto got : {slot([&](KxContactInfo* r) { return o.getContact(s.obbB, v, r); }),
                   slot([&](KxContactInfo* r) { return o.getContact(wall, v, r); }),
                   slot([&](KxContactInfo* r) { return o.getContact(KxPlaneXZ{3}, {0, -4, 0}, r); })}) {
    EXPECT_FALSE(got.first);
    EXPECT_TRUE(kxgeomtest::isPoisoned(got.second));
  }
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

// A box in double: centre, unit axes, half sizes.
struct RefBox {
  V c, ax[3];
  double e[3];
};
RefBox refBox(const KxAABB& b) {
  const V lo = v(b.minpos), hi = v(b.maxpos);
  return {(lo + hi) * 0.5, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {(hi.x - lo.x) / 2, (hi.y - lo.y) / 2, (hi.z - lo.z) / 2}};
}
RefBox refBox(const KxOBB& b) {
  const KxMatrix& m = b.coord;
  return {{m.m[3][0], m.m[3][1], m.m[3][2]},
          {{m.m[0][0], m.m[0][1], m.m[0][2]}, {m.m[1][0], m.m[1][1], m.m[1][2]}, {m.m[2][0], m.m[2][1], m.m[2][2]}},
          {b.extent.x, b.extent.y, b.extent.z}};
}
V local(const RefBox& b, V p) {
  const V w = p - b.c;
  return {dot(w, b.ax[0]), dot(w, b.ax[1]), dot(w, b.ax[2])};
}
KxAABB localBox(const RefBox& b) {
  return {KxVector3(f32(-b.e[0]), f32(-b.e[1]), f32(-b.e[2])), KxVector3(f32(b.e[0]), f32(b.e[1]), f32(b.e[2]))};
}
RefBox moved(RefBox b, V s) {
  b.c = b.c + s;
  return b;
}
double pointGap(const RefBox& b, V p) { return std::sqrt(pointBox(local(b, p), localBox(b))); }
double segmentGap(const RefBox& b, V p0, V p1) {
  const V l0 = local(b, p0);
  return std::sqrt(pathBox({l0, local(b, p1) - l0, 0, 1}, localBox(b)));
}
// The largest separation over the fifteen axes: the distance across a face or
// between edges when apart, minus the least penetration when overlapping;
// convex along a motion and 0 exactly when the boxes touch.
double boxGap(const RefBox& a, const RefBox& b) {
  double best = -std::numeric_limits<double>::infinity();
  auto axis = [&](V l) {
    const double len = std::sqrt(dot(l, l));
    if (len < 1e-6) return;
    l = l * (1 / len);
    double ra = 0, rb = 0;
    for (int k = 0; k < 3; ++k) ra += a.e[k] * std::fabs(dot(a.ax[k], l)), rb += b.e[k] * std::fabs(dot(b.ax[k], l));
    best = std::max(best, std::fabs(dot(b.c - a.c, l)) - ra - rb);
  };
  for (int i = 0; i < 3; ++i) axis(a.ax[i]), axis(b.ax[i]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) axis(cross(a.ax[i], b.ax[j]));
  return best;
}

KxMatrix randomTurn(Gen& g, const KxVector3& c) {
  double q[4];
  double n = 0;
  for (double& x : q) x = g.uni(-1, 1), n += x * x;
  n = std::sqrt(n);
  const double x = q[0] / n, y = q[1] / n, z = q[2] / n, w = q[3] / n;
  // Rows are the images of the local axes.
  return KxMatrix(f32(1 - 2 * (y * y + z * z)), f32(2 * (x * y + z * w)), f32(2 * (x * z - y * w)), 0,
                  f32(2 * (x * y - z * w)), f32(1 - 2 * (x * x + z * z)), f32(2 * (y * z + x * w)), 0,
                  f32(2 * (x * z + y * w)), f32(2 * (y * z - x * w)), f32(1 - 2 * (x * x + y * y)), 0, c.x, c.y, c.z, 1);
}

struct Case {
  Pair pair;
  Shapes s;
  RefBox a, b;  // b for the box partners
  KxVector3 centreA, centreB;
};

Case randomCase(Gen& g, Pair p) {
  Case k{p, {}, {}, {}, {}, {}};
  const KxVector3 ca = g.point(1), h(g.uni(0.2f, 1.5f), g.uni(0.2f, 1.5f), g.uni(0.2f, 1.5f));
  const KxVector3 cb = ca + g.point(8);
  const bool obbA = p == Pair::OBBSphere || p == Pair::OBBCapsule || p == Pair::OBBAABB;
  k.s.boxA = {ca - h, ca + h};
  k.s.obbA = {randomTurn(g, ca), h};
  k.a = obbA ? refBox(k.s.obbA) : refBox(k.s.boxA);
  const KxVector3 hb(g.uni(0.2f, 1.5f), g.uni(0.2f, 1.5f), g.uni(0.2f, 1.5f));
  k.s.boxB = {cb - hb, cb + hb};
  k.s.obbB = {randomTurn(g, cb), hb};
  k.b = p == Pair::AABBOBB ? refBox(k.s.obbB) : refBox(k.s.boxB);
  k.s.sphere = {cb.x, cb.y, cb.z, g.uni(0.2f, 1.5f)};
  const KxVector3 half = g.point(1.2f);
  k.s.capsule = {cb - half, cb + half, g.uni(0.2f, 1)};
  k.centreA = ca;
  k.centreB = cb;
  return k;
}

// The pair's separation with A moved by s.
double gap(const Case& k, V s) {
  const RefBox a = moved(k.a, s);
  switch (k.pair) {
    case Pair::AABBSphere:
    case Pair::OBBSphere: return pointGap(a, {k.s.sphere.x, k.s.sphere.y, k.s.sphere.z}) - k.s.sphere.r;
    case Pair::AABBCapsule:
    case Pair::OBBCapsule: return segmentGap(a, v(k.s.capsule.p0), v(k.s.capsule.p1)) - k.s.capsule.r;
    default: return boxGap(a, k.b);
  }
}
// How far a point lies outside B (0 inside).
double outsideB(const Case& k, V p) {
  switch (k.pair) {
    case Pair::AABBSphere:
    case Pair::OBBSphere:
      return std::max(0.0, std::sqrt(distSq(p, {k.s.sphere.x, k.s.sphere.y, k.s.sphere.z})) - k.s.sphere.r);
    case Pair::AABBCapsule:
    case Pair::OBBCapsule:
      return std::max(0.0, std::sqrt(pointPath(p, segment({k.s.capsule.p0, k.s.capsule.p1}))) - k.s.capsule.r);
    default: return pointGap(k.b, p);
  }
}

}  // namespace

TEST(KxGeomBoxSweep, SweepsAgreeWithABisectionOnTheStaticDistance) {
  Gen gen(19724);
  int hits = 0, misses = 0, timed = 0, started = 0;
  double worstTime = 0, worstGap = 0;
  for (int n = 0; n < 7000; ++n) {
    const Pair p = kPairs[n % 7];
    const Case k = randomCase(gen, p);
    // Aimed near B, from 4 to 12 long.
    const KxVector3 aim = k.centreB + gen.point(2.5f) - k.centreA;
    const KxVector3 motion = aim * (gen.uni(4, 12) / aim.length());
    const V r = v(motion);
    auto g = [&](double t) { return gap(k, r * t); };

    const double g0 = g(0);
    if (std::fabs(g0) < 0.02) continue;  // touching at the start: the tolerances decide
    f32 travel = kxgeomtest::poisonedFloat();
    KxContactInfo ra = poisoned(), rb = poisoned();
    const bool hit = run(p, k.s, motion, &travel, &ra, &rb);
    SCOPED_TRACE(testing::Message() << "case " << n << " pair " << int(p));
    if (g0 < 0) {
      ASSERT_TRUE(hit);
      EXPECT_EQ(travel, 0);
      ++started;
      continue;
    }
    // The gap is convex along the motion: its minimum, then the first root.
    double lo = 0, hi = 1;
    for (int i = 0; i < 100; ++i) {
      const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
      if (g(m1) < g(m2)) hi = m2;
      else lo = m1;
    }
    const double tMin = (lo + hi) / 2, gMin = std::min({g(tMin), g(1.0)});
    if (std::fabs(gMin) < 0.02) continue;  // grazing
    ASSERT_EQ(hit, gMin < 0) << "min gap " << gMin;
    if (!hit) {
      ++misses;
      continue;
    }
    ++hits;
    double l = 0, h = g(1.0) < g(tMin) ? 1 : tMin;
    for (int i = 0; i < 80; ++i) {
      const double mid = (l + h) / 2;
      (g(mid) > 0 ? l : h) = mid;
    }
    const double root = h;
    const double fraction = travel / motion.length();
    ASSERT_EQ(ra.mTravel, travel);
    // Within 1e-3 of touching at the reported time.
    const double at = g(fraction);
    worstGap = std::max(worstGap, std::fabs(at));
    ASSERT_LE(std::fabs(at), 1e-3) << "fraction " << fraction << " root " << root;
    // The time follows unless the gap closes slowly there (a glancing touch,
    // where 1e-3 of distance is more than 1e-3 of the motion).
    const double closing = (g(root - 1e-4) - g(root)) / 1e-4;
    if (closing >= 1) {
      worstTime = std::max(worstTime, std::fabs(fraction - root));
      ASSERT_NEAR(fraction, root, 1e-3);
      ++timed;
    }
    // The points lie on their own shapes at that time, the normals opposite.
    const V shift = r * fraction;
    const RefBox a = moved(k.a, shift);
    EXPECT_LE(pointGap(a, v(ra.mPos)), 2e-3);
    EXPECT_LE(outsideB(k, v(rb.mPos)), 2e-3);
    kxgeomtest::expectNear(rb.mNormal, -ra.mNormal, 1e-6f);
    EXPECT_NEAR(ra.mNormal.length(), 1, 1e-4);
  }
  RecordProperty("worst_time", std::to_string(worstTime));
  RecordProperty("worst_gap", std::to_string(worstGap));
  std::printf("hits %d misses %d timed %d started %d worst time %.3g worst gap %.3g\n", hits, misses, timed, started,
              worstTime, worstGap);
  EXPECT_GT(hits, 1500);
  EXPECT_GT(misses, 1000);
  EXPECT_GT(timed, 1000);
}

// ---- NaN, infinite, huge and zero values ----

// Every member and sweep answers, finite where it reports a contact along
// the motion, whatever the values (the sanitizer builds run this table).
TEST(KxGeomBoxSweep, NaNInfiniteAndZeroValuesAnswerCleanly) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
  const f32 values[] = {nan, inf, -inf, 1e30f, -1e30f, 0};
  const KxCollisionMpr mpr;
  for (f32 bad : values) {
    for (int slot = 0; slot < 8; ++slot) {
      SCOPED_TRACE(testing::Message() << bad << " in slot " << slot);
      Shapes s = cubeAndPartners({3, 0.25f, 0.1f});
      KxVector3 motion(4, 0, 0);
      KxPlane plane{-1, 0, 0, 2.5f};
      switch (slot) {
        case 0: motion.x = bad; break;
        case 1: motion.y = bad; break;
        case 2: s.boxA.maxpos.x = bad, s.obbA.extent.x = bad; break;
        case 3: s.obbA.coord.m[0][1] = bad, s.obbB.coord.m[3][0] = bad; break;
        case 4: s.sphere.r = bad, s.capsule.r = bad; break;
        case 5: s.sphere.x = bad, s.capsule.p1.y = bad, s.boxB.minpos.x = bad; break;
        case 6: plane.nx = bad; break;
        case 7: plane.dist = bad, motion = {}; break;
      }
      for (Pair p : kPairs) {
        KxContactInfo ra, rb;
        f32 travel = 0;
        run(p, s, motion, &travel, &ra, &rb);
      }
      KxContactInfo ra, rb;
      f32 travel = 0;
      sweepAABBPlane(s.boxA, plane, motion, &travel, &ra, &rb);
      sweepAABBPlaneXZ(s.boxA, {plane.dist}, motion, &travel, &ra, &rb);
      sweepSpherePlane(s.sphere, plane, motion, &travel, &ra, &rb);
      // The sweeps alone, which the static tests no longer guard.
      const KxVector3 zero;
      const bool mprHits[] = {
          mprSweepAABBSphere(mpr, s.boxA, s.sphere, motion, zero, &ra, &rb),
          mprSweepAABBCapsule(mpr, s.boxA, s.capsule, motion, zero, &ra, &rb),
          mprSweepAABBAABB(mpr, s.boxA, s.boxB, motion, zero, &ra, &rb),
          mprSweepAABBOBB(mpr, s.boxA, s.obbB, motion, zero, &ra, &rb),
          mprSweepOBBSphere(mpr, s.obbA, s.sphere, motion, zero, &ra, &rb),
          mprSweepOBBCapsule(mpr, s.obbA, s.capsule, motion, zero, &ra, &rb),
          mprSweepOBBAABB(mpr, s.obbA, s.boxB, motion, zero, &ra, &rb),
      };
      for (bool h : mprHits) {
        if (!h) continue;
        EXPECT_TRUE(std::isfinite(ra.mTravel));
        EXPECT_GE(ra.mTravel, -1e-3f);
        EXPECT_LE(ra.mTravel, 1);
      }
    }
  }
  // A zero motion never sweeps: the guard of the box tests, and the sweep
  // itself finds the motion not approaching.
  const Shapes s = cubeAndPartners({3, 0, 0});
  KxContactInfo ra, rb;
  for (Pair p : kPairs) EXPECT_FALSE(run(p, s, {}, nullptr, &ra, &rb));
  EXPECT_FALSE(mprSweepAABBAABB(mpr, s.boxA, s.boxB, {}, {}, &ra, &rb));
  EXPECT_FALSE(mprSweepAABBSphere(mpr, s.boxA, {3, 1, 0, 0.5f}, {}, {}, &ra, &rb));
}
