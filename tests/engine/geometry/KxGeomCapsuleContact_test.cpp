// Capsule contact tests: rows worked out by hand, the sphere forms of a
// zero-length capsule, and random capsules against double-precision axis
// distances.
#include "engine/geometry/KxGeomCapsuleContact.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "engine/geometry/KxGeomSphereContact.h"
#include "tests/engine/geometry/GeomContactSupport.h"
#include "tests/engine/geometry/GeomDistanceReference.h"

namespace {

using kxgeomtest::Rec;

// Radius 1 around an axis from y 0 to 4, so the side lies at distance 1 from the y axis and the
// caps end at y = -1 and y = 5. The expected values in the rows below rest on these numbers, so
// changing them means reworking the rows.
const KxCapsule kAlongY{{0, 0, 0}, {0, 4, 0}, 1};
// A second axis direction is needed because a point on the axis gives no direction to push along.
// The normal is then picked from the axis itself, +x for the capsule along y and +y for this one.
const KxCapsule kAlongX{{0, 0, 0}, {3, 0, 0}, 1};

// One record and one parameter: the point, line, ray and segment tests.
struct PathRow {
  const char* what;
  // Called twice per row, the second time with null pointers, so a row has to pass its arguments
  // straight on without reading them.
  std::function<bool(KxContactInfo*, f32*)> run;
  Rec want;
  // Distance along the partner in length units, not a fraction: the segment from (-2, 2, 0) to (2,
  // 2, 0) meets the axis at 2, half of its length 4. The point rows ignore the argument, so there
  // the poison value itself is compared and has to lie within 1e-5 of the 0 given.
  f32 param;
};

TEST(GeomCapsuleContact, PointsLinesRaysAndSegments) {
  // Length of (3, 0, 5), the offset from the axis point (0, 2, 0) to the origin of the ray that
  // points away. The ray is held at its origin, parameter 0, and the gap is sqrt(34) - 1, about
  // 4.83.
  const f32 s34 = std::sqrt(34.0f);
  // The line parallel to the axis has no single closest point, and its row fixes the choice:
  // starting at y = -10 it is measured at parameter 10, level with the capsule's p0 at y = 0. The
  // grazing segment pins the limit case, where a distance of exactly 0 counts as a hit.
  const PathRow rows[] = {
      {"point on the Y axis gets +x",
       [](KxContactInfo* r, f32*) { return isHitCapsulePointContact(kAlongY, {0, 2, 0}, r); },
       {{1, 2, 0}, {1, 0, 0}, -1, 0, true}, 0},
      {"point on the X axis gets +y",
       [](KxContactInfo* r, f32*) { return isHitCapsulePointContact(kAlongX, {1, 0, 0}, r); },
       {{1, 1, 0}, {0, 1, 0}, -1, 0, true}, 0},
      {"point on the cap's surface",
       [](KxContactInfo* r, f32*) { return isHitCapsulePointContact(kAlongY, {0, 5, 0}, r); },
       {{0, 5, 0}, {0, 1, 0}, 0, 0, true}, 0},
      {"point beside the axis",
       [](KxContactInfo* r, f32*) { return isHitCapsulePointContact(kAlongY, {0, 3, -3}, r); },
       {{0, 3, -1}, {0, 0, -1}, 2, 0, false}, 0},
      {"line passing beside",
       [](KxContactInfo* r, f32* t) { return isHitCapsuleLineContact(kAlongY, {{3, 2, -5}, {0, 0, 1}}, r, t); },
       {{1, 2, 0}, {1, 0, 0}, 2, 0, false}, 5},
      {"line through the axis",
       [](KxContactInfo* r, f32* t) { return isHitCapsuleLineContact(kAlongY, {{0, 1, -5}, {0, 0, 1}}, r, t); },
       {{1, 1, 0}, {1, 0, 0}, -1, 0, true}, 5},
      {"line parallel to the axis",
       [](KxContactInfo* r, f32* t) { return isHitCapsuleLineContact(kAlongY, {{2, -10, 0}, {0, 1, 0}}, r, t); },
       {{1, 0, 0}, {1, 0, 0}, 1, 0, false}, 10},
      {"ray towards the axis",
       [](KxContactInfo* r, f32* t) { return isHitCapsuleRayContact(kAlongY, {{3, 2, 5}, {0, 0, -1}}, r, t); },
       {{1, 2, 0}, {1, 0, 0}, 2, 0, false}, 5},
      {"ray away from the axis",
       [](KxContactInfo* r, f32* t) { return isHitCapsuleRayContact(kAlongY, {{3, 2, 5}, {0, 0, 1}}, r, t); },
       {KxVector3(3, 0, 5) * (1 / s34) + KxVector3(0, 2, 0), KxVector3(3, 0, 5) * (1 / s34), s34 - 1, 0, false},
       0},
      {"segment across the axis",
       [](KxContactInfo* r, f32* t) { return isHitCapsuleSegmentContact(kAlongY, {{-2, 2, 0}, {2, 2, 0}}, r, t); },
       {{1, 2, 0}, {1, 0, 0}, -1, 0, true}, 2},
      {"segment grazing the surface",
       [](KxContactInfo* r, f32* t) { return isHitCapsuleSegmentContact(kAlongY, {{1, 3, 4}, {1, 3, -4}}, r, t); },
       {{1, 3, 0}, {1, 0, 0}, 0, 0, true}, 4},
      {"point-like segment",
       [](KxContactInfo* r, f32* t) { return isHitCapsuleSegmentContact(kAlongY, {{3, 2, 0}, {3, 2, 0}}, r, t); },
       {{1, 2, 0}, {1, 0, 0}, 2, 0, false}, 0},
  };
  for (const PathRow& r : rows) {
    SCOPED_TRACE(r.what);
    // Output starts from a known pattern, so a field the test forgets to write shows up as a
    // mismatch instead of passing on leftover zeros.
    KxContactInfo rec = kxgeomtest::poisoned();
    f32 t = kxgeomtest::poisonedFloat();
    EXPECT_EQ(r.run(&rec, &t), r.want.hit);
    kxgeomtest::expectRecord(rec, r.want);
    EXPECT_NEAR(t, r.param, 1e-5f);
    // Both outputs are optional, and the answer must not depend on whether they were asked for.
    EXPECT_EQ(r.run(nullptr, nullptr), r.want.hit);
  }
}

// Every height from y = 1 to y = 3 is equally close here, so the test does not fix which one is
// returned. It checks what holds for each of them: the normal, the distance, and that the reported
// points agree with each other.
TEST(GeomCapsuleContact, ParallelSegmentsFollowTheClosestPointsReturned) {
  // A segment beside the axis and parallel to it, and a parallel capsule.
  KxContactInfo rec = kxgeomtest::poisoned();
  f32 t = -1;
  EXPECT_FALSE(isHitCapsuleSegmentContact(kAlongY, {{3, 1, 0}, {3, 3, 0}}, &rec, &t));
  kxgeomtest::expectNear(rec.mNormal, {1, 0, 0});
  EXPECT_NEAR(rec.mDistance, 2, 1e-6f);
  EXPECT_FLOAT_EQ(rec.mPos.x, 1);
  EXPECT_NEAR(rec.mPos.y, 1 + t, 1e-5f);  // the partner's point lies level with the axis's
  KxContactInfo a = kxgeomtest::poisoned(), b = kxgeomtest::poisoned();
  EXPECT_FALSE(isHitCapsuleCapsuleContact(kAlongY, {{3, 1, 0}, {3, 3, 0}, 0.5f}, &a, &b));
  kxgeomtest::expectNear(a.mNormal, {1, 0, 0});
  kxgeomtest::expectNear(b.mNormal, {-1, 0, 0});
  EXPECT_NEAR(a.mDistance, 1.5f, 1e-6f);
  // A's point lies at x = 0 + 1 and B's at x = 3 - 0.5 = 2.5, so the points are as far apart as
  // the distance reported.
  EXPECT_NEAR(b.mPos.x - a.mPos.x, 1.5f, 1e-6f);
  EXPECT_NEAR(b.mPos.y, a.mPos.y, 1e-6f);
}

// Two records: the sphere, capsule and plane tests.
struct PairRow {
  const char* what;
  // The first pointer receives the capsule's record and the second the partner's; for two capsules
  // they follow the argument order.
  std::function<bool(KxContactInfo*, KxContactInfo*)> run;
  Rec a, b;
};

TEST(GeomCapsuleContact, SpheresCapsulesAndPlanes) {
  // The lower end at y = 1 with radius 1 just reaches the ground at y = 0. The expected distance
  // is 0 with no hit, unlike the sphere touching the cap, which hits at 0: the plane test needs a
  // real overlap.
  const KxCapsule lifted{{0, 1, 0}, {0, 4, 0}, 1};
  const KxPlane ground{0, 1, 0, 0};
  // Each normal points from its own shape towards the other, and each point lies one radius out
  // along it. For the sphere at x = 0.01 the distance is 0.01 - 1 - 0.5 = -1.49, A's point is at x
  // = 1 and B's at 0.01 - 0.5 = -0.49. A sphere centred on the axis is the exception: its normals
  // are zero and both points stay at the centre.
  const PairRow rows[] = {
      {"sphere centred on the axis keeps a zero normal",
       [](KxContactInfo* a, KxContactInfo* b) { return isHitCapsuleSphereContact(kAlongY, {0, 2, 0, 0.5f}, a, b); },
       {{0, 2, 0}, {0, 0, 0}, -1.5f, 0, true}, {{0, 2, 0}, {0, 0, 0}, -1.5f, 0, true}},
      {"sphere near the axis takes the part across it",
       [](KxContactInfo* a, KxContactInfo* b) { return isHitCapsuleSphereContact(kAlongY, {0.01f, 2, 0, 0.5f}, a, b); },
       {{1, 2, 0}, {1, 0, 0}, 0.01f - 1.5f, 0, true}, {{-0.49f, 2, 0}, {-1, 0, 0}, 0.01f - 1.5f, 0, true}},
      {"sphere beside the axis",
       [](KxContactInfo* a, KxContactInfo* b) { return isHitCapsuleSphereContact(kAlongY, {3, 2, 0, 1}, a, b); },
       {{1, 2, 0}, {1, 0, 0}, 1, 0, false}, {{2, 2, 0}, {-1, 0, 0}, 1, 0, false}},
      {"sphere touching the cap",
       [](KxContactInfo* a, KxContactInfo* b) { return isHitCapsuleSphereContact(kAlongY, {0, 6, 0, 1}, a, b); },
       {{0, 5, 0}, {0, 1, 0}, 0, 0, true}, {{0, 5, 0}, {0, -1, 0}, 0, 0, true}},
      {"capsules across each other",
       [](KxContactInfo* a, KxContactInfo* b) {
         // The axes pass 3 apart along z at (0, 2), which less both radii leaves 1, between the
         // surface points at z = 1 and z = 2.
         return isHitCapsuleCapsuleContact(kAlongY, {{-2, 2, 3}, {2, 2, 3}, 1}, a, b);
       },
       {{0, 2, 1}, {0, 0, 1}, 1, 0, false}, {{0, 2, 2}, {0, 0, -1}, 1, 0, false}},
      {"axes crossing take A's reference normal",
       [](KxContactInfo* a, KxContactInfo* b) {
         // The axes meet at (0, 2, 0), so the distance is 0 - 1 - 1 = -2. Unlike the sphere
         // centred on the axis, this pair must still give a usable normal, the same +x that a
         // point on this axis gets.
         return isHitCapsuleCapsuleContact(kAlongY, {{-2, 2, 0}, {2, 2, 0}, 1}, a, b);
       },
       {{1, 2, 0}, {1, 0, 0}, -2, 0, true}, {{-1, 2, 0}, {-1, 0, 0}, -2, 0, true}},
      {"capsule resting on a plane does not hit",
       [&](KxContactInfo* a, KxContactInfo* b) { return isHitCapsulePlaneContact(lifted, ground, a, b); },
       {{0, 0, 0}, {0, -1, 0}, 0, 0, false}, {{0, 0, 0}, {0, 1, 0}, 0, 0, false}},
      {"axis crossing a plane",
       [&](KxContactInfo* a, KxContactInfo* b) {
         // The end nearer the plane decides when the axis crosses it: y = -1 is 1 deep, the radius
         // adds 1, so the distance is -2 and the capsule's point is at y = -2. The far end at y =
         // 4 plays no part.
         return isHitCapsulePlaneContact({{0, -1, 0}, {0, 4, 0}, 1}, ground, a, b);
       },
       {{0, -2, 0}, {0, -1, 0}, -2, 0, true}, {{0, 0, 0}, {0, 1, 0}, -2, 0, true}},
      {"axis crossing, deeper end below",
       [&](KxContactInfo* a, KxContactInfo* b) {
         // Here the end above the plane is the nearer one, so both normals turn round compared
         // with the row before, and the capsule's point is at y = 1 + 1 = 2.
         return isHitCapsulePlaneContact({{0, 1, 0}, {0, -3, 0}, 1}, ground, a, b);
       },
       {{0, 2, 0}, {0, 1, 0}, -2, 0, true}, {{0, 0, 0}, {0, -1, 0}, -2, 0, true}},
      {"axis parallel to a plane within the radius",
       [&](KxContactInfo* a, KxContactInfo* b) {
         // Both ends are 0.5 above the plane, a tie that goes to p0, hence x = 0 in both points.
         // The distance is 0.5 - 1 = -0.5.
         return isHitCapsulePlaneContact({{0, 0.5f, 0}, {3, 0.5f, 0}, 1}, ground, a, b);
       },
       {{0, -0.5f, 0}, {0, -1, 0}, -0.5f, 0, true}, {{0, 0, 0}, {0, 1, 0}, -0.5f, 0, true}},
      {"capsule under a plane",
       [&](KxContactInfo* a, KxContactInfo* b) {
         // The plane works from both sides: the nearer end at y = -3 leaves 3 - 1 = 2, and the
         // capsule's normal points up to the plane.
         return isHitCapsulePlaneContact({{2, -6, 0}, {2, -3, 0}, 1}, ground, a, b);
       },
       {{2, -2, 0}, {0, 1, 0}, 2, 0, false}, {{2, 0, 0}, {0, -1, 0}, 2, 0, false}},
  };
  for (const PairRow& r : rows) {
    SCOPED_TRACE(r.what);
    KxContactInfo a = kxgeomtest::poisoned(), b = kxgeomtest::poisoned();
    EXPECT_EQ(r.run(&a, &b), r.a.hit);
    kxgeomtest::expectRecord(a, r.a);
    kxgeomtest::expectRecord(b, r.b);
    EXPECT_EQ(r.run(nullptr, nullptr), r.a.hit);
    // Asking for the second record alone must give the same bits as asking for both, so B's values
    // may not be derived from an A record that was not supplied.
    KxContactInfo only = kxgeomtest::poisoned();
    r.run(nullptr, &only);
    EXPECT_TRUE(kxgeomtest::sameRecord(only, b));
  }
}

// A zero-length capsule answers exactly as the sphere (p0, r), records and
// parameters byte for byte, the sphere tests' thresholds included.
TEST(GeomCapsuleContact, ZeroLengthCapsulesAreSpheres) {
  const KxVector3 c{1, 2, 3};
  // The ends are 1e-4 apart rather than equal, so this also covers an axis that is short but not
  // zero. The matching sphere is centred on p0, not on the midpoint; the bitwise comparison would
  // show the difference.
  const KxCapsule k{c, c + KxVector3(1e-4f, 0, 0), 0.75f};
  const KxSphere s{c.x, c.y, c.z, 0.75f};
  using Two = std::function<bool(KxContactInfo*, KxContactInfo*, f32*)>;
  struct Row {
    const char* what;
    Two capsule, sphere;
  };
  const KxVector3 near{1.01f, 2, 3};  // within the point threshold of the centre
  const KxLine line{{0, 2.5f, 3}, {1, 0, 0}};
  const KxRay ray{{4, 2, 3.5f}, {-1, 0, 0}};
  // Runs 1 away from the centre, outside the radius 0.75, so this partner covers a miss, while the
  // line and the ray above pass at 0.5 and hit.
  const KxLineSegment seg{{1, 0, 2}, {1, 5, 2}};
  const KxSphere other{1.5f, 2.2f, 3, 0.5f};
  const KxCapsule longer{{3, 0, 3}, {3, 4, 3}, 0.5f};
  const KxPlane plane{0, 0, 1, -3.5f};
  // Each row pairs a capsule call with the sphere call it must equal. In the "first capsule" row
  // the sphere form takes the longer capsule first, so the records are passed as b, a to keep the
  // record of k in a.
  const Row rows[] = {
      {"point", [&](auto a, auto, auto) { return isHitCapsulePointContact(k, near, a); },
       [&](auto a, auto, auto) { return isHitSpherePointContact(s, near, a); }},
      {"line", [&](auto a, auto, auto t) { return isHitCapsuleLineContact(k, line, a, t); },
       [&](auto a, auto, auto t) { return isHitSphereLineContact(s, line, a, t); }},
      {"ray", [&](auto a, auto, auto t) { return isHitCapsuleRayContact(k, ray, a, t); },
       [&](auto a, auto, auto t) { return isHitSphereRayContact(s, ray, a, t); }},
      {"segment", [&](auto a, auto, auto t) { return isHitCapsuleSegmentContact(k, seg, a, t); },
       [&](auto a, auto, auto t) { return isHitSphereSegmentContact(s, seg, a, t); }},
      {"sphere", [&](auto a, auto b, auto) { return isHitCapsuleSphereContact(k, other, a, b); },
       [&](auto a, auto b, auto) { return isHitSphereSphereContact(s, other, a, b); }},
      {"plane", [&](auto a, auto b, auto) { return isHitCapsulePlaneContact(k, plane, a, b); },
       [&](auto a, auto b, auto) { return isHitSpherePlaneContact(s, plane, a, b); }},
      {"both capsules", [&](auto a, auto b, auto) { return isHitCapsuleCapsuleContact(k, k, a, b); },
       [&](auto a, auto b, auto) { return isHitSphereSphereContact(s, s, a, b); }},
      {"first capsule", [&](auto a, auto b, auto) { return isHitCapsuleCapsuleContact(k, longer, a, b); },
       [&](auto a, auto b, auto) { return isHitCapsuleSphereContact(longer, s, b, a); }},
      {"second capsule", [&](auto a, auto b, auto) { return isHitCapsuleCapsuleContact(longer, k, a, b); },
       [&](auto a, auto b, auto) { return isHitCapsuleSphereContact(longer, s, a, b); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    KxContactInfo a1 = kxgeomtest::poisoned(), b1 = kxgeomtest::poisoned();
    KxContactInfo a2 = kxgeomtest::poisoned(), b2 = kxgeomtest::poisoned();
    f32 t1 = kxgeomtest::poisonedFloat(), t2 = kxgeomtest::poisonedFloat();
    // Outputs a row does not use keep the same poison on both sides and still compare equal, so a
    // value written by only one of the two calls is caught as well.
    EXPECT_EQ(r.capsule(&a1, &b1, &t1), r.sphere(&a2, &b2, &t2));
    EXPECT_TRUE(kxgeomtest::sameRecord(a1, a2));
    EXPECT_TRUE(kxgeomtest::sameRecord(b1, b2));
    EXPECT_TRUE(kxgeomtest::samebits(t1, t2));
  }
}

// Random capsules against partners: the distance is the double-precision
// distance from the axis minus the radii, the records are opposite and lie
// on their shapes, and the answer follows the distance's sign.
TEST(GeomCapsuleContact, RandomCapsulesMatchTheAxisDistance) {
  using namespace kxgeomref;
  // A fixed seed makes a failure repeatable. The engine's sequence is set by the C++ standard but
  // the distribution's is not, so another standard library may draw other cases.
  std::mt19937 rng(191);
  auto uni = [&](f32 a, f32 b) { return std::uniform_real_distribution<f32>(a, b)(rng); };
  auto point = [&] { return KxVector3{uni(-4, 4), uni(-4, 4), uni(-4, 4)}; };
  // Draws from the cube until the point falls inside the unit ball, which favours no direction.
  // Lengths up to 0.1 are rejected too, so the division does not magnify rounding.
  auto unit = [&] {
    for (;;) {
      const KxVector3 p{uni(-1, 1), uni(-1, 1), uni(-1, 1)};
      const f32 l = p.length();
      if (l > 0.1f && l <= 1) return p * (1.0f / l);
    }
  };
  // Away from the 0.001 parallel band, where near-parallel pairs are measured
  // as parallel by design.
  auto clear = [](const KxVector3& u, const KxVector3& v) {
    // w is the cosine of the angle between two unit vectors, so 1 - w * w is its squared sine. The
    // limit 0.002 drops pairs within about 2.6 degrees of parallel, twice the band in squared
    // sine.
    const f32 w = u.dot(v);
    return 1 - w * w >= 0.002f;
  };
  auto capsule = [&] {
    const KxVector3 p0 = point();
    // A length of at least 0.2 keeps these capsules well away from the zero-length sphere path
    // tested above.
    return KxCapsule{p0, p0 + unit() * uni(0.2f, 5), uni(0.1f, 2)};
  };
  auto near = [](double got, double want) { return kxgeomtest::nearRel(got, want); };
  u32 failures = 0, checked = 0;
  auto expect = [&](bool ok, const char* what) {
    ++checked;
    // Every failure is counted but only the first five are reported, so one broken formula does
    // not print up to 100000 messages.
    if (!ok && failures++ < 5) ADD_FAILURE() << what;
  };
  auto opposite = [](const KxContactInfo& a, const KxContactInfo& b) {
    const KxVector3 s = a.mNormal + b.mNormal;
    // The distance and the hit flag must match exactly, while the normals may differ by rounding.
    // Two zero normals pass as well.
    return s.length() < 1e-5f && a.mDistance == b.mDistance && a.mHit == b.mHit;
  };
  for (u32 i = 0; i < 100000; ++i) {
    const KxCapsule a = capsule(), b = capsule();
    const KxVector3 ua = (a.p1 - a.p0).normalized(), ub = (b.p1 - b.p0).normalized();
    const Path axisA = segment({a.p0, a.p1});
    KxContactInfo ra, rb;
    f32 t = 0;

    const KxVector3 p = point();
    bool hit = isHitCapsulePointContact(a, p, &ra);
    // The reference returns squared distances, hence the root. The hit is compared with the
    // distance the test itself reported, so rounding around 0 cannot cause a false failure.
    expect(near(ra.mDistance, std::sqrt(pointPath(v(p), axisA)) - a.r) && hit == (ra.mDistance <= 0), "point");

    const KxSphere s{p.x, p.y, p.z, uni(0.1f, 2)};
    hit = isHitCapsuleSphereContact(a, s, &ra, &rb);
    expect(near(ra.mDistance, std::sqrt(pointPath(v(p), axisA)) - a.r - s.r) && hit == (ra.mDistance <= 0) &&
               opposite(ra, rb),
           "sphere");

    // The point and sphere checks come before this because they have no second axis; the partners
    // below all run along b's axis.
    if (!clear(ua, ub)) continue;
    const KxLine line{b.p0, ub};
    hit = isHitCapsuleLineContact(a, line, &ra, &t);
    expect(near(ra.mDistance, std::sqrt(pathPath(axisA, kxgeomref::line(line))) - a.r) &&
               hit == (ra.mDistance <= 0),
           "line");
    // Starts at b.p0 like the line but must not reach behind it, so its parameter is also checked
    // to be at least 0.
    const KxRay ray{b.p0, ub};
    hit = isHitCapsuleRayContact(a, ray, &ra, &t);
    expect(near(ra.mDistance, std::sqrt(pathPath(axisA, kxgeomref::ray(ray))) - a.r) && t >= 0 &&
               hit == (ra.mDistance <= 0),
           "ray");
    const KxLineSegment seg{b.p0, b.p1};
    hit = isHitCapsuleSegmentContact(a, seg, &ra, &t);
    expect(near(ra.mDistance, std::sqrt(pathPath(axisA, segment(seg))) - a.r) && hit == (ra.mDistance <= 0),
           "segment");

    hit = isHitCapsuleCapsuleContact(a, b, &ra, &rb);
    const double want = std::sqrt(pathPath(axisA, segment({b.p0, b.p1}))) - a.r - b.r;
    expect(near(ra.mDistance, want) && hit == (want <= 0 || ra.mDistance <= 0) && opposite(ra, rb) &&
               near(std::sqrt(pointPath(v(ra.mPos), axisA)), a.r),
           "capsule");
    // Axes that (nearly) meet take A's reference normal, which need not stand
    // across B's axis; apart, the points lie on their surfaces, the distance
    // apart, and the pair answers alike both ways round.
    if (want + a.r + b.r < 0.04) continue;
    // B's point must lie one radius from its own axis, and the step from A's point to B's, taken
    // along A's normal, must equal the signed distance, which is negative when the capsules
    // overlap.
    expect(near(std::sqrt(pointPath(v(rb.mPos), segment({b.p0, b.p1}))), b.r) &&
               near((rb.mPos - ra.mPos).dot(ra.mNormal), ra.mDistance),
           "capsule points");
    KxContactInfo sa, sb;
    // The records are swapped along with the capsules, so sa still describes capsule a and can be
    // compared directly with ra.
    isHitCapsuleCapsuleContact(b, a, &sb, &sa);
    expect(near(sa.mDistance, ra.mDistance) && (sa.mNormal - ra.mNormal).length() < 1e-4f, "swapped capsules");
  }
  EXPECT_EQ(failures, 0u) << "of " << checked;
}

}  // namespace
