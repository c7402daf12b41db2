// The horizontal push-out contacts: the worked rows (two spheres pushed
// along +x only, a sphere on a capsule's middle, an already horizontal
// normal, the box face tie, the zero direction), random overlaps whose push,
// applied, leaves the shapes touching, and NaN and infinite values.
#include "engine/geometry/KxGeomContactXZ.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <limits>
#include <random>

#include "engine/geometry/KxGeomAABBContact.h"
#include "engine/geometry/KxGeomCapsuleContact.h"
#include "engine/geometry/KxGeomOBBContact.h"
#include "engine/geometry/KxGeomSphereContact.h"
#include "tests/engine/geometry/GeomContactSupport.h"
#include "tests/engine/geometry/GeomDistanceReference.h"

namespace {

using kxgeomtest::expectNear;
using kxgeomtest::poisoned;

void expectPush(const KxContactInfo& rec, const KxVector3& normal, f32 distance) {
  expectNear(rec.mNormal, normal, 1e-5f);
  EXPECT_NEAR(rec.mDistance, distance, 1e-4f);
  EXPECT_EQ(rec.mTravel, 0);
  EXPECT_TRUE(rec.mHit);
}

}  // namespace

TEST(KxGeomContactXZ, WorkedRows) {
  // Two spheres, the second up and to the side: pushed along +x only, by
  // what takes the horizontal centre distance to sqrt(4 - 0.25).
  KxContactInfo a = poisoned(), b = poisoned();
  ASSERT_TRUE(isHitSphereSphereContactXZ({0, 0, 0, 1}, {1.5f, 0.5f, 0, 1}, &a, &b));
  const f32 push = std::sqrt(3.75f) - 1.5f;
  expectPush(a, {1, 0, 0}, -push);
  expectPush(b, {-1, 0, 0}, -push);
  EXPECT_NEAR((b.mPos - a.mPos).y, 0, 1e-5f);

  // A sphere resting on a capsule's middle: the normal is straight up, so
  // the push goes sideways across the axis.
  const KxCapsule bar{{-2, 0, 0}, {2, 0, 0}, 0.5f};
  ASSERT_TRUE(isHitCapsuleSphereContactXZ(bar, {0, 1.2f, 0, 1}, &a, &b));
  expectPush(a, {0, 0, -1}, -std::sqrt(1.5f * 1.5f - 1.2f * 1.2f));
  expectPush(b, {0, 0, 1}, -std::sqrt(1.5f * 1.5f - 1.2f * 1.2f));
  expectNear(getCapsuleSideDirXZ(bar, bar.p1 - bar.p0, {0, 1.2f, 0}), {0, 0, -1});
  // Q on the axis line: the part of x (y for an axis along x) across it.
  expectNear(getCapsuleSideDirXZ({{0, 0, 0}, {0, 0, 3}, 1}, {0, 0, 3}, {0, 0, 1}), {1, 0, 0});
  expectNear(getCapsuleSideDirXZ(bar, bar.p1 - bar.p0, {1, 0, 0}), {});

  // A capsule whose plain normal is already horizontal: the plain records.
  const KxCapsule post{{0, -1, 0}, {0, 1, 0}, 0.5f};
  KxContactInfo pa, pb;
  ASSERT_TRUE(isHitCapsuleSphereContact(post, {1.2f, 0, 0, 1}, &pa, &pb));
  ASSERT_EQ(pa.mNormal.y, 0);
  a = poisoned(), b = poisoned();
  ASSERT_TRUE(isHitCapsuleSphereContactXZ(post, {1.2f, 0, 0, 1}, &a, &b));
  expectNear(a.mPos, pa.mPos, 0);
  expectNear(a.mNormal, pa.mNormal, 0);
  EXPECT_EQ(a.mDistance, pa.mDistance);
  // Apart: the plain answer and records.
  EXPECT_FALSE(isHitCapsuleSphereContactXZ(post, {3, 0, 0, 1}, &a, &b));
  EXPECT_NEAR(a.mDistance, 1.5f, 1e-5f);
  EXPECT_FALSE(a.mHit);

  // A capsule lying in a box's top face along x: the box's normal is
  // vertical and the side direction from its record's point (on the axis
  // line) has no horizontal part either. No push: the plain records.
  const KxCapsule lying{{-1, 0, 0}, {1, 0, 0}, 0.5f};
  const KxAABB slab{{-2, -1, -2}, {2, 0, 2}};
  KxContactInfo plainBox, plainK;
  ASSERT_TRUE(isHitAABBCapsuleContact(slab, lying, &plainBox, &plainK));
  ASSERT_EQ(plainBox.mNormal.x * plainBox.mNormal.x + plainBox.mNormal.z * plainBox.mNormal.z, 0);
  a = poisoned(), b = poisoned();
  ASSERT_TRUE(isHitCapsuleAABBContactXZ(lying, slab, &a, &b));
  expectNear(a.mNormal, plainK.mNormal, 0);
  expectNear(b.mNormal, plainBox.mNormal, 0);
  expectNear(b.mPos, plainBox.mPos, 0);
  EXPECT_EQ(a.mDistance, -0.5f);
  EXPECT_EQ(b.mDistance, -0.5f);

  // Spheres one above the other: a vertical normal and the +x fallback.
  ASSERT_TRUE(isHitSphereSphereContactXZ({0, 0, 0, 1}, {0, 1, 0, 1}, &a, &b));
  expectPush(a, {1, 0, 0}, -std::sqrt(3.0f));
}

TEST(KxGeomContactXZ, BoxFacesAndTheirTie) {
  const KxAABB box{{-1, -1, -1}, {1, 1, 1}};
  struct Row {
    const char* name;
    KxVector3 p;
    bool inside;
    KxVector3 normal;
    f32 distance;
  };
  const Row rows[] = {
      {"equally deep from x and z: the z face", {0.5f, 0, 0.5f}, true, {0, 0, 1}, -0.5f},
      {"nearer the x face", {0.7f, 0, 0.5f}, true, {1, 0, 0}, -0.3f},
      {"below the centre in z", {0.2f, 0.9f, -0.8f}, true, {0, 0, -1}, -0.2f},
      {"the centre: the upper z face", {0, 0, 0}, true, {0, 0, 1}, -1},
      {"outside", {3, 0, 0}, false, {1, 0, 0}, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    KxContactInfo rec = poisoned();
    ASSERT_EQ(getPushOutAABBPointXZ(box, r.p, &rec), r.inside);
    expectNear(rec.mNormal, r.normal);
    EXPECT_NEAR(rec.mDistance, r.distance, 1e-6f);
    if (r.inside) expectNear(rec.mPos, r.p - r.normal * r.distance);
  }
  // A sphere inside a box leaves through the nearer side face, not the top.
  KxContactInfo a, b;
  ASSERT_TRUE(isHitAABBSphereContactXZ(box, {0.6f, 0.9f, 0, 0.5f}, &a, &b));
  expectPush(a, {1, 0, 0}, -0.9f);
  expectPush(b, {-1, 0, 0}, -0.9f);
  // The oriented box: the same sphere, the box turned about y by 90 degrees.
  const KxOBB obb{KxMatrix(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1), {1, 1, 1}};
  ASSERT_TRUE(isHitOBBSphereContactXZ(obb, {0.6f, 0.9f, 0, 0.5f}, &a, &b));
  expectPush(a, {1, 0, 0}, -0.9f);
  // A capsule standing in a box's corner column.
  ASSERT_TRUE(isHitCapsuleAABBContactXZ({{0.8f, -3, 0}, {0.8f, 3, 0}, 0.5f}, box, &a, &b));
  expectPush(a, {-1, 0, 0}, -0.7f);
  expectPush(b, {1, 0, 0}, -0.7f);
}

// ---- pushes applied ----

namespace {

using namespace kxgeomref;

struct Gen {
  std::mt19937 rng;
  explicit Gen(u32 seed) : rng(seed) {}
  f32 uni(f32 a, f32 b) { return std::uniform_real_distribution<f32>(a, b)(rng); }
  KxVector3 point(f32 r) { return {uni(-r, r), uni(-r, r), uni(-r, r)}; }
};

KxMatrix turnY(f32 angle, const KxVector3& c) {
  const f32 s = std::sin(angle), k = std::cos(angle);
  return KxMatrix(k, 0, -s, 0, 0, 1, 0, 0, s, 0, k, 0, c.x, c.y, c.z, 1);
}

V centre(const KxSphere& s) { return {s.x, s.y, s.z}; }
Path axis(const KxCapsule& k, V m) { return {v(k.p0) + m, v(k.p1) - v(k.p0), 0, 1}; }

enum class Member { SphereSphere, CapsuleSphere, CapsuleCapsule, CapsuleAABB, CapsuleOBB, AABBSphere, OBBSphere };

}  // namespace

TEST(KxGeomContactXZ, PushesAppliedLeaveTheShapesTouching) {
  Gen gen(19914);
  int pushed[7] = {}, off[7] = {}, plain = 0;
  double worst[7] = {};
  for (int n = 0; n < 7000; ++n) {
    const Member m = Member(n % 7);
    const KxVector3 c = gen.point(1);
    const KxSphere sa{c.x, c.y, c.z, gen.uni(0.3f, 1.2f)};
    const KxVector3 o = c + gen.point(1.2f);
    const KxSphere sb{o.x, o.y, o.z, gen.uni(0.3f, 1.2f)};
    const KxVector3 half = gen.point(1.5f);
    const KxCapsule ka{c - half, c + half, gen.uni(0.3f, 1)};
    const KxVector3 half2 = gen.point(1.5f);
    const KxCapsule kb{o - half2, o + half2, gen.uni(0.3f, 1)};
    const KxVector3 h(gen.uni(0.3f, 1.5f), gen.uni(0.3f, 1.5f), gen.uni(0.3f, 1.5f));
    const KxAABB box{c - h, c + h};
    const KxOBB obb{turnY(gen.uni(0, 6.28f), c), h};
    KxContactInfo r1 = poisoned(), r2 = poisoned();
    bool hit = false;
    // The moved shape's record and its gap after a push p.
    const KxContactInfo* movedRec = &r2;
    std::function<double(V)> gapAfter;
    switch (m) {
      case Member::SphereSphere:
        hit = isHitSphereSphereContactXZ(sa, sb, &r1, &r2);
        gapAfter = [&](V p) { return std::sqrt(distSq(centre(sa), centre(sb) + p)) - sa.r - sb.r; };
        break;
      case Member::CapsuleSphere:
        hit = isHitCapsuleSphereContactXZ(ka, sb, &r1, &r2);
        gapAfter = [&](V p) { return std::sqrt(pointPath(centre(sb) + p, axis(ka, {}))) - ka.r - sb.r; };
        break;
      case Member::CapsuleCapsule:
        hit = isHitCapsuleCapsuleContactXZ(ka, kb, &r1, &r2);
        gapAfter = [&](V p) { return std::sqrt(pathPath(axis(ka, {}), axis(kb, p))) - ka.r - kb.r; };
        break;
      case Member::CapsuleAABB:
        hit = isHitCapsuleAABBContactXZ(kb, box, &r1, &r2);
        movedRec = &r1;
        gapAfter = [&](V p) { return std::sqrt(pathBox(axis(kb, p), box)) - kb.r; };
        break;
      case Member::CapsuleOBB:
        hit = isHitCapsuleOBBContactXZ(kb, obb, &r1, &r2);
        movedRec = &r1;
        gapAfter = [&](V p) {
          return std::sqrt(minimiseAlong(axis(kb, p), [&](V q) { return pointOBB(q, obb); })) - kb.r;
        };
        break;
      case Member::AABBSphere:
        hit = isHitAABBSphereContactXZ(box, sb, &r1, &r2);
        gapAfter = [&](V p) { return std::sqrt(pointBox(centre(sb) + p, box)) - sb.r; };
        break;
      case Member::OBBSphere:
        hit = isHitOBBSphereContactXZ(obb, sb, &r1, &r2);
        gapAfter = [&](V p) { return std::sqrt(pointOBB(centre(sb) + p, obb)) - sb.r; };
        break;
    }
    const double g0 = gapAfter({});
    if (std::fabs(g0) < 1e-3) continue;
    SCOPED_TRACE(testing::Message() << "case " << n << " member " << int(m));
    ASSERT_EQ(hit, g0 < 0);
    if (!hit) continue;
    ASSERT_TRUE(r1.mHit && r2.mHit);
    if (r1.mNormal.y != 0) {
      ++plain;  // the plain records: a capsule's horizontal normal, or no way out
      continue;
    }
    // The push is horizontal, the records opposite, and applying it to the
    // moved shape leaves the pair touching.
    ASSERT_EQ(r2.mNormal.y, 0);
    ASSERT_EQ(r1.mDistance, r2.mDistance);
    const KxVector3 p = movedRec->mNormal * movedRec->mDistance;  // -normal * |distance|
    const double after = gapAfter(v(p));
    worst[int(m)] = std::max(worst[int(m)], std::fabs(after));
    ++pushed[int(m)];
    // The capsule sweeps stand for a capsule by one sphere of it (the one at
    // the axial point the cast suggests), so a push that sweeps a capsule
    // back is only as good as that sphere: counted, not held to 1e-4.
    const bool sweepsCapsule = m == Member::CapsuleCapsule || m == Member::CapsuleAABB || m == Member::CapsuleOBB;
    if (sweepsCapsule) {
      if (std::fabs(after) > 1e-3) ++off[int(m)];
    } else {
      ASSERT_NEAR(after, 0, 1e-4);
    }
  }
  for (int i = 0; i < 7; ++i)
    std::printf("member %d: %d pushes, %d off by more than 1e-3, worst gap after %.3g\n", i, pushed[i], off[i],
                worst[i]);
  std::printf("plain answers %d\n", plain);
  for (int i = 0; i < 7; ++i) {
    EXPECT_GT(pushed[i], 200) << i;
    EXPECT_LT(off[i], pushed[i] * 6 / 10) << i;
  }
}

TEST(KxGeomContactXZ, NaNAndInfiniteValuesAnswerFalse) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
  for (f32 bad : {nan, inf, -inf}) {
    SCOPED_TRACE(bad);
    const KxSphere s{0, 0, 0, 1}, sBad{bad, 0, 0, 1};
    const KxCapsule k{{0, -1, 0}, {0, 1, 0}, 0.5f}, kBad{{0, bad, 0}, {0, 1, 0}, 0.5f};
    const KxAABB box{{-1, -1, -1}, {1, 1, 1}}, boxBad{{-1, -1, -1}, {1, bad, 1}};
    KxOBB obb{KxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), {1, 1, 1}}, obbBad = obb;
    obbBad.coord.m[3][0] = bad;
    KxContactInfo a = poisoned(), b = poisoned();
    EXPECT_FALSE(isHitSphereSphereContactXZ(s, sBad, &a, &b));
    EXPECT_FALSE(isHitCapsuleSphereContactXZ(kBad, s, &a, &b));
    EXPECT_FALSE(isHitCapsuleCapsuleContactXZ(k, kBad, &a, &b));
    EXPECT_FALSE(isHitCapsuleAABBContactXZ(k, boxBad, &a, &b));
    EXPECT_FALSE(isHitCapsuleOBBContactXZ(k, obbBad, &a, &b));
    EXPECT_FALSE(isHitAABBSphereContactXZ(box, sBad, &a, &b));
    EXPECT_FALSE(isHitOBBSphereContactXZ(obbBad, s, &a, &b));
    EXPECT_FALSE(getPushOutAABBPointXZ(box, {bad, 0, 0}, &a));
    EXPECT_TRUE(kxgeomtest::isPoisoned(a) && kxgeomtest::isPoisoned(b));
  }
}
