// The axis-aligned box contact tests: rows worked out by hand, and random
// crossing segments checked for a push-out that really leaves the box.
#include "engine/geometry/KxGeomAABBContact.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/geometry/KxGeomDistance.h"
#include "tests/engine/geometry/GeomContactSupport.h"

namespace {

using kxgeomtest::Rec;

// Runs the box contact functions against points, spheres, lines, rays, segments, capsules and
// planes. Table rows hold the shapes and the wanted records; the loops poison fresh records, make
// the call, then compare the return value and the fields. Distance is the gap between the surfaces
// and goes negative by the depth on overlap, while the box's normal points out of the box. The
// random segments have no wanted records: properties of the answer are checked there, with the
// entry and closest-point functions as judges.
const KxAABB kCube{{-1, -1, -1}, {1, 1, 1}};
const KxAABB kBox{{0, 0, 0}, {2, 4, 6}};
// Components of unit vectors that lean equally on two or three axes, about 0.7071 and 0.5774. An
// offset of (1, 1, 1) from a corner has length sqrt(3), so its normal is kR3 on each axis.
const f32 kR2 = std::sqrt(0.5f), kR3 = 1 / std::sqrt(3.0f);

TEST(GeomAABBContact, PointRows) {
  struct Row {
    const char* what;
    KxAABB box;
    KxVector3 p;
    Rec want;
  };
  // Inside the box the least deep face wins: at (1.5, 2, 3) in kBox the x maximum is 0.5 away, y
  // is 2 away and z is 3 away, giving -0.5. The last two rows pin the ties, z at the centre and y
  // over x, so reordering the face comparisons changes these answers.
  const Row rows[] = {
      {"outside a face", kBox, {3, 2, 3}, {{2, 2, 3}, {1, 0, 0}, 1, 0, false}},
      {"outside a corner", kBox, {3, 5, 7}, {{2, 4, 6}, {kR3, kR3, kR3}, std::sqrt(3.0f), 0, false}},
      {"on a face: that face, distance 0", kBox, {2, 1, 1}, {{2, 1, 1}, {1, 0, 0}, 0, 0, true}},
      {"inside, nearest the x maximum face", kBox, {1.5f, 2, 3}, {{2, 2, 3}, {1, 0, 0}, -0.5f, 0, true}},
      {"inside, nearest a minimum face", kCube, {-0.8f, 0.1f, 0.2f}, {{-1, 0.1f, 0.2f}, {-1, 0, 0}, -0.2f, 0, true}},
      {"cube centre: the z maximum face", kCube, {0, 0, 0}, {{0, 0, 1}, {0, 0, 1}, -1, 0, true}},
      {"x and y equally deep: y", kCube, {0.5f, 0.5f, 0}, {{0.5f, 1, 0}, {0, 1, 0}, -0.5f, 0, true}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    KxContactInfo rec = kxgeomtest::poisoned();
    EXPECT_EQ(isHitAABBPointContact(r.box, r.p, &rec), r.want.hit);
    kxgeomtest::expectRecord(rec, r.want);
    // The record is optional, and leaving it out must not change the answer.
    EXPECT_EQ(isHitAABBPointContact(r.box, r.p, nullptr), r.want.hit);
  }
}

TEST(GeomAABBContact, PointOutsideLeavesTheRecordForAPointInside) {
  KxContactInfo rec = kxgeomtest::poisoned();
  // z = 1 lies exactly on the top face, which counts as inside: the call returns true and the
  // record must stay as it was.
  EXPECT_TRUE(isHitAABBPointOutsideContact(kCube, {0.2f, 0.3f, 1}, &rec));
  EXPECT_TRUE(kxgeomtest::isPoisoned(rec));
  // The record is still poisoned from the call above, so the fields compared next come from this
  // call alone. The point is 2 above the y = 1 face.
  EXPECT_FALSE(isHitAABBPointOutsideContact(kCube, {0, 3, 0}, &rec));
  kxgeomtest::expectRecord(rec, {{0, 1, 0}, {0, 1, 0}, 2, 0, false});
}

TEST(GeomAABBContact, SphereRows) {
  struct Row {
    const char* what;
    KxSphere s;
    Rec sphere, box;
  };
  // The distance is the centre's distance to the box minus the radius. With the centre at z = 0.5
  // the top face is 0.5 away, so a radius of 0.25 gives -0.5 - 0.25 = -0.75, and the sphere's
  // point lies at 0.5 - 0.25 = 0.25, on the side away from that face.
  const Row rows[] = {
      {"apart", {2.5f, 0, 0, 1}, {{1.5f, 0, 0}, {-1, 0, 0}, 0.5f, 0, false}, {{1, 0, 0}, {1, 0, 0}, 0.5f, 0, false}},
      {"touching hits", {2, 0, 0, 1}, {{1, 0, 0}, {-1, 0, 0}, 0, 0, true}, {{1, 0, 0}, {1, 0, 0}, 0, 0, true}},
      {"centre inside: nearest face", {0, 0, 0.5f, 0.25f}, {{0, 0, 0.25f}, {0, 0, -1}, -0.75f, 0, true},
       {{0, 0, 1}, {0, 0, 1}, -0.75f, 0, true}},
      {"beyond a corner", {2, 2, 1, 1}, {{2 - kR2, 2 - kR2, 1}, {-kR2, -kR2, 0}, std::sqrt(2.0f) - 1, 0, false},
       {{1, 1, 1}, {kR2, kR2, 0}, std::sqrt(2.0f) - 1, 0, false}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    KxContactInfo a = kxgeomtest::poisoned(), b = kxgeomtest::poisoned();
    // The sphere's record comes first and the box's second, following the order of the shapes.
    EXPECT_EQ(isHitSphereAABBContact(r.s, kCube, &a, &b), r.sphere.hit);
    kxgeomtest::expectRecord(a, r.sphere);
    kxgeomtest::expectRecord(b, r.box);
  }
}

TEST(GeomAABBContact, LineAndRayRows) {
  KxContactInfo rec = kxgeomtest::poisoned();
  f32 t = kxgeomtest::poisonedFloat();
  // Past the z edge at (1, 1): the closest point is sqrt(2) along the line.
  EXPECT_FALSE(isHitAABBLineContact(kCube, {{3, 1, 0}, {-kR2, kR2, 0}}, &rec, &t));
  // The line x + y = 4 passes nearest the edge at (2, 2), which is sqrt(2) from its start at (3,
  // 1).
  EXPECT_NEAR(t, std::sqrt(2.0f), 1e-5f);
  kxgeomtest::expectRecord(rec, {{1, 1, 0}, {kR2, kR2, 0}, std::sqrt(2.0f), 0, false});
  // Through the box: the entry point, on the face it enters by.
  rec = kxgeomtest::poisoned();
  EXPECT_TRUE(isHitAABBLineContact(kCube, {{-5, 0.5f, 0}, {1, 0, 0}}, &rec, &t));
  // The entry at x = -1 is 4 from the origin at x = -5; the direction has unit length, so t is a
  // distance.
  EXPECT_NEAR(t, 4, 1e-5f);
  kxgeomtest::expectRecord(rec, {{-1, 0.5f, 0}, {-1, 0, 0}, 0, 0, true});
  EXPECT_TRUE(isHitAABBLineContact(kCube, {{-5, 0.5f, 0}, {1, 0, 0}}, nullptr, nullptr));
  // A ray pointing away is measured from its origin.
  rec = kxgeomtest::poisoned();
  EXPECT_FALSE(isHitAABBRayContact(kCube, {{3, 0.5f, 0}, {1, 0, 0}}, &rec, &t));
  // Extended backwards, this line would cross the cube. The ray has to stop at its origin, so t is
  // exactly 0 and the distance is 3 - 1 = 2.
  EXPECT_EQ(t, 0);
  kxgeomtest::expectRecord(rec, {{1, 0.5f, 0}, {1, 0, 0}, 2, 0, false});
  rec = kxgeomtest::poisoned();
  EXPECT_TRUE(isHitAABBRayContact(kCube, {{5, 0, 0}, {-1, 0, 0}}, &rec, &t));
  EXPECT_NEAR(t, 4, 1e-5f);
  kxgeomtest::expectRecord(rec, {{1, 0, 0}, {1, 0, 0}, 0, 0, true});
}

TEST(GeomAABBContact, SegmentRows) {
  KxContactInfo rec = kxgeomtest::poisoned();
  f32 t = kxgeomtest::poisonedFloat();
  // Apart: the point contact at the segment's closest point.
  EXPECT_FALSE(isHitAABBSegmentContact(kCube, {{3, 1, 0}, {1, 3, 0}}, &rec, &t));
  // The closest point is the segment's midpoint (2, 2, 0). Half the length of 2 * sqrt(2) is
  // expected, so t is a distance along the segment and not a fraction of it.
  EXPECT_NEAR(t, std::sqrt(2.0f), 1e-5f);
  kxgeomtest::expectRecord(rec, {{1, 1, 0}, {kR2, kR2, 0}, std::sqrt(2.0f), 0, false});
  // Zero length: the point test of p0.
  rec = kxgeomtest::poisoned();
  // Poisoned again so that the 0 expected below has to be written by this call.
  t = kxgeomtest::poisonedFloat();
  EXPECT_TRUE(isHitAABBSegmentContact(kCube, {{0.5f, 0, 0}, {0.5f, 0, 0}}, &rec, &t));
  EXPECT_EQ(t, 0);
  kxgeomtest::expectRecord(rec, {{1, 0, 0}, {1, 0, 0}, -0.5f, 0, true});
  // Passing within sqrt(FLT_EPSILON) of an edge: a hit only with a record.
  const KxLineSegment near{{2.0001f, 0, 0}, {0, 2.0001f, 0}};
  EXPECT_FALSE(isHitAABBSegmentContact(kCube, near, nullptr, &t));
  EXPECT_TRUE(isHitAABBSegmentContact(kCube, near, &rec, &t));
  EXPECT_NEAR(t, std::sqrt(2.0f), 1e-4f);
  EXPECT_TRUE(rec.mHit);
  // Along the x axis at y = 0.5: that axis's cross product is skipped; the
  // way out is +y (0.5 deep), pushed 1.1 times that far.
  rec = kxgeomtest::poisoned();
  EXPECT_TRUE(isHitAABBSegmentContact(kCube, {{-3, 0.5f, 0}, {3, 0.5f, 0}}, &rec, &t));
  // The segment is inside the cube for x from -1 to 1, which is t from 2 to 4. The contact may sit
  // anywhere on that stretch, so the record is compared using its own x.
  EXPECT_GE(t, 2 - 1e-5f);
  EXPECT_LE(t, 4 + 1e-5f);
  EXPECT_NEAR(rec.mPos.x, t - 3, 1e-5f);
  kxgeomtest::expectRecord(rec, {{rec.mPos.x, 1, 0}, {0, 1, 0}, -0.5f, 0, true});
  // Along z through the middle of the cube: the box check gives the
  // shallower way out.
  rec = kxgeomtest::poisoned();
  EXPECT_TRUE(isHitAABBSegmentContact(kCube, {{0.7f, 0, -3}, {0.7f, 0, 3}}, &rec, nullptr));
  // The x maximum face is 1 - 0.7 = 0.3 away, nearer than the y faces at 1.
  EXPECT_NEAR(rec.mDistance, -0.3f, 1e-5f);
  kxgeomtest::expectNear(rec.mNormal, {1, 0, 0});
  EXPECT_NEAR(rec.mPos.x, 1, 1e-5f);
}

// A crossing segment moved out along -normal by 1.1 times the depth no
// longer meets the box, and the record's point lies on the box's surface.
TEST(GeomAABBContact, RandomCrossingSegmentsArePushedOut) {
  std::mt19937 rng(192);
  auto uni = [&](f32 lo, f32 hi) { return std::uniform_real_distribution<f32>(lo, hi)(rng); };
  // Unequal half sizes and an off-centre x range, so mixing up axes or assuming symmetry would
  // show.
  const KxAABB box{{-1, -2, -0.5f}, {1.5f, 2, 0.5f}};
  u32 crossing = 0;
  for (int i = 0; i < 20000; ++i) {
    const KxLineSegment seg{{uni(-3, 3), uni(-3, 3), uni(-3, 3)}, {uni(-3, 3), uni(-3, 3), uni(-3, 3)}};
    KxContactInfo rec;
    f32 t = -1;
    const bool hit = isHitAABBSegmentContact(box, seg, &rec, &t);
    // A one-way check: a segment that enters the box must be a hit. The reverse is not asked,
    // since the contact test also accepts segments that pass just outside an edge.
    ASSERT_EQ(hit || getEntrySegmentAABB(box, seg, nullptr), hit) << i;
    if (!getEntrySegmentAABB(box, seg, nullptr)) continue;
    ++crossing;
    ASSERT_TRUE(hit);
    ASSERT_LE(rec.mDistance, 0) << i;
    ASSERT_NEAR(rec.mNormal.length(), 1, 1e-5f) << i;
    KxVector3 closest;
    ASSERT_LT(getClosestPointAABB(box, rec.mPos, closest), 1e-6f) << i;
    // The distance is zero or negative here, so the factor is positive: a depth of 0.5 moves the
    // segment 0.55 along the normal.
    const KxVector3 push = rec.mNormal * (-1.1f * rec.mDistance);
    const KxLineSegment moved{seg.p0 + push, seg.p1 + push};
    // The extra tenth leaves under 0.0001 of clearance for depths below 0.001, too little to tell
    // from rounding, so those are not checked.
    if (rec.mDistance < -1e-3f) {
      ASSERT_GT(getClosestPointsAABBSegment(box, moved, nullptr), 0) << i;
    }
    ASSERT_GE(t, 0);
    ASSERT_LE(t, (seg.p1 - seg.p0).length() + 1e-4f);
  }
  // Keeps the loop from passing with hardly any crossing segments to check.
  EXPECT_GT(crossing, 1000u);
}

TEST(GeomAABBContact, CapsuleRows) {
  struct Row {
    const char* what;
    KxCapsule c;
    Rec box, capsule;
  };
  // Touching is not a hit for a capsule, though it is for a sphere. In the first row the axis is
  // 0.02 long, under sqrt(0.001), about 0.032: p0 at x = 2 gives 2 - 1 - 0.5 = 0.5, where the
  // other end would give 0.48.
  const Row rows[] = {
      // Shorter than sqrt(0.001): the sphere at p0, not the axis end at 1.98.
      {"short axis is the sphere at p0", {{2, 0, 0}, {1.98f, 0, 0}, 0.5f},
       {{1, 0, 0}, {1, 0, 0}, 0.5f, 0, false}, {{1.5f, 0, 0}, {-1, 0, 0}, 0.5f, 0, false}},
      {"touching does not hit", {{3, 0, 0}, {2, 0, 0}, 1}, {{1, 0, 0}, {1, 0, 0}, 0, 0, false},
       {{1, 0, 0}, {-1, 0, 0}, 0, 0, false}},
      {"overlapping", {{3, 0, 0}, {2, 0, 0}, 1.5f}, {{1, 0, 0}, {1, 0, 0}, -0.5f, 0, true},
       {{0.5f, 0, 0}, {-1, 0, 0}, -0.5f, 0, true}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    KxContactInfo a = kxgeomtest::poisoned(), b = kxgeomtest::poisoned();
    EXPECT_EQ(isHitAABBCapsuleContact(kCube, r.c, &a, &b), r.box.hit);
    kxgeomtest::expectRecord(a, r.box);
    kxgeomtest::expectRecord(b, r.capsule);
  }
}

TEST(GeomAABBContact, PlaneRows) {
  struct Row {
    const char* what;
    KxPlane p;
    Rec box, plane;
  };
  // Half extent of the cube along the tilted normal, 0.6 + 0.8, and so the depth on both sides of
  // a plane through its centre.
  const f32 a = 1.4f;
  // The plane is n.p + dist = 0 and counts from both sides: with dist = -3 it stands at y = 3, and
  // the box below it is 2 away without a hit.
  const Row rows[] = {
      {"resting on the plane does not hit", {0, 1, 0, 1}, {{-1, -1, -1}, {0, -1, 0}, 0, 0, false},
       {{-1, -1, -1}, {0, 1, 0}, 0, 0, false}},
      {"crossing, shallower above", {0, 1, 0, -0.5f}, {{-1, 1, -1}, {0, 1, 0}, -0.5f, 0, true},
       {{-1, 0.5f, -1}, {0, -1, 0}, -0.5f, 0, true}},
      {"crossing, shallower below", {0, 1, 0, 0.5f}, {{-1, -1, -1}, {0, -1, 0}, -0.5f, 0, true},
       {{-1, -0.5f, -1}, {0, 1, 0}, -0.5f, 0, true}},
      {"wholly behind", {0, 1, 0, -3}, {{-1, 1, -1}, {0, 1, 0}, 2, 0, false}, {{-1, 3, -1}, {0, -1, 0}, 2, 0, false}},
      {"tilted through the centre: equal sides take the lower corner", {0.6f, 0.8f, 0, 0},
       {{-1, -1, -1}, {-0.6f, -0.8f, 0}, -a, 0, true},
       {{-1 + 0.6f * a, -1 + 0.8f * a, -1}, {0.6f, 0.8f, 0}, -a, 0, true}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    KxContactInfo b = kxgeomtest::poisoned(), p = kxgeomtest::poisoned();
    EXPECT_EQ(isHitAABBPlaneContact(kCube, r.p, &b, &p), r.box.hit);
    kxgeomtest::expectRecord(b, r.box);
    kxgeomtest::expectRecord(p, r.plane);
    // The XZ plane carries only dist, so its normal is taken as +y. A horizontal row added to the
    // table needs ny = 1 for the two answers to agree.
    if (r.p.nx == 0 && r.p.nz == 0) {
      // The horizontal plane answers the same over the same corners.
      KxContactInfo bx = kxgeomtest::poisoned(), px = kxgeomtest::poisoned();
      EXPECT_EQ(isHitAABBPlaneXZContact(kCube, {r.p.dist}, &bx, &px), r.box.hit);
      kxgeomtest::expectRecord(bx, r.box);
      kxgeomtest::expectRecord(px, r.plane);
    }
  }
}

}  // namespace
