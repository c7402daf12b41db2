// The plane contact tests: hand-worked rows (the bounds at 0.001, the two
// answers of a crossing segment, the zero-length segment), the line where two
// planes meet, and seeded random segments against a double reference.
#include "engine/geometry/KxGeomPlaneContact.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/engine/geometry/GeomContactSupport.h"

namespace {

using namespace kxgeomtest;

// Checks the contact tests of points, lines, rays, segments and a moving sphere against planes,
// including the records they fill in. Outputs are first filled with a poison pattern, so a test
// can tell a written value from an untouched one. The tables call a function with its outputs and
// again with some of them null, and require the same answer and the same record. A seeded random
// run then compares segments with arithmetic in double, and the last test pins which misses leave
// their outputs alone.
constexpr KxVector3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
// The offset is added to n . p, so the plane y = 1 has dist -1. The horizontal plane type follows
// the same sign: {1} stands for y = -1.
constexpr KxPlane kGround{0, 1, 0, 0};

// One signature for all the functions in the table, so a single loop can pass or withhold either
// output. Rows whose function has no parameter ignore the second pointer and leave hasParam false.
struct Row {
  const char* name;
  std::function<bool(KxContactInfo*, f32*)> run;
  bool hit;
  Rec rec;
  bool hasParam = false;
  f32 param = 0;
};

TEST(PlaneContact, RowsWorkedByHand) {
  // The tilted row shows how a foot is found: the height of (0, -1.5, 0) is -1.2 - 1 = -2.2, and
  // going 2.2 along the normal gives (1.32, 0.26, 0). Lines and rays differ at the bound: parallel
  // at exactly 0.001 hits for a line and misses for a ray. In the row ending on the plane,
  // position and parameter 5 belong to p1, while the distance -3 is the height of p0.
  const Row rows[] = {
      {"a point within 0.001 hits", [](KxContactInfo* r, f32*) { return isHitPlanePointContact(kGround, {1, 0.0005f, 2}, r); },
       true, {{1, 0, 2}, Y, 0.0005f, 0, true}},
      {"a point on the plane faces -n", [](KxContactInfo* r, f32*) { return isHitPlanePointContact(kGround, {1, 0, 2}, r); },
       true, {{1, 0, 2}, -Y, 0, 0, true}},
      {"a point below", [](KxContactInfo* r, f32*) { return isHitPlanePointContact({0.6f, 0.8f, 0, -1}, {0, -1.5f, 0}, r); },
       false, {{1.32f, 0.26f, 0}, {-0.6f, -0.8f, 0}, 2.2f, 0, false}},
      {"a point above y = -1", [](KxContactInfo* r, f32*) { return isHitPlaneXZPointContact({1}, {3, -0.9995f, 1}, r); },
       true, {{3, -1, 1}, Y, 0.0005f, 0, true}},
      {"a point below y = -1", [](KxContactInfo* r, f32*) { return isHitPlaneXZPointContact({1}, {0, -3, 0}, r); }, false,
       {{0, -1, 0}, -Y, 2, 0, false}},
      {"a line crossing z = 2",
       [](KxContactInfo* r, f32* t) { return isHitLinePlaneContact({{1, 1, 0}, Z}, {0, 0, 1, -2}, t, r); }, true,
       {{1, 1, 2}, Z, 0, 2, true}, true, 2},
      {"a line crossing behind its origin still hits",
       [](KxContactInfo* r, f32* t) { return isHitLinePlaneContact({{0, 3, 0}, {0, 0.6f, 0.8f}}, kGround, t, r); }, true,
       {{0, 0, -4}, Y, 0, -5, true}, true, -5},
      {"a parallel line at exactly 0.001 lies in the plane",
       [](KxContactInfo* r, f32* t) { return isHitLinePlaneContact({{0, 0.001f, 0}, X}, kGround, t, r); }, true,
       {{0, 0.001f, 0}, Y, 0, 0, true}, true, 0},
      {"a parallel line apart", [](KxContactInfo* r, f32* t) { return isHitLinePlaneContact({{0, 2, 0}, X}, kGround, t, r); },
       false, {{0, 0, 0}, Y, 2, 0, false}, true, 0},
      {"a ray reaching the plane",
       [](KxContactInfo* r, f32* t) { return isHitRayPlaneContact({{0, 3, 0}, {0, -0.6f, 0.8f}}, kGround, t, r); }, true,
       {{0, 0, 4}, Y, 0, 5, true}, true, 5},
      {"a ray pointing away reports its origin's foot",
       [](KxContactInfo* r, f32* t) { return isHitRayPlaneContact({{0, 1, 0}, Y}, kGround, t, r); }, false,
       {{0, 0, 0}, Y, 1, 0, false}, true, 0},
      {"a ray lying in the plane hits at 0",
       [](KxContactInfo* r, f32* t) { return isHitRayPlaneContact({{1, 0, 1}, X}, kGround, t, r); }, true,
       {{1, 0, 1}, Y, 0, 0, true}, true, 0},
      {"a parallel ray at exactly 0.001 misses",
       [](KxContactInfo* r, f32* t) { return isHitRayPlaneContact({{0, 0.001f, 0}, X}, kGround, t, r); }, false,
       {{0, 0, 0}, Y, 0.001f, 0, false}, true, 0},
      {"the horizontal crossing reports the shallower end p0",
       [](KxContactInfo* r, f32* t) { return isHitSegmentPlaneXZContact({{0, -1, 0}, {0, 3, 0}}, {0}, t, r); }, true,
       {{0, 0, 0}, Y, -1, 0, true}, true, 0},
      {"the horizontal crossing reports the shallower end p1",
       [](KxContactInfo* r, f32* t) { return isHitSegmentPlaneXZContact({{0, 3, 0}, {3, -1, 0}}, {0}, t, r); }, true,
       {{3, 0, 0}, Y, -1, 0, true}, true, 5},
      {"a level segment in the horizontal plane",
       [](KxContactInfo* r, f32* t) { return isHitSegmentPlaneXZContact({{0, 0.0005f, 0}, {3, 0.0008f, 0}}, {0}, t, r); },
       true, {{0, 0.0005f, 0}, Y, 0, 0, true}, true, 0},
      {"a level segment above",
       [](KxContactInfo* r, f32* t) { return isHitSegmentPlaneXZContact({{0, 2, 0}, {5, 2.0005f, 0}}, {0}, t, r); }, false,
       {{0, 0, 0}, Y, 2, 0, false}, true, 0},
      {"a segment above, rising",
       [](KxContactInfo* r, f32* t) { return isHitSegmentPlaneXZContact({{0, 1, 0}, {0, 2, 0}}, {0}, t, r); }, false,
       {{0, 0, 0}, Y, 1, 0, false}, true, 0},
      {"a segment below, rising short of it",
       [](KxContactInfo* r, f32* t) { return isHitSegmentPlaneXZContact({{0, -4, 0}, {0, -2, 0}}, {0}, t, r); }, false,
       {{0, 0, 0}, -Y, 2, 0, false}, true, 2},
      {"a segment ending on the plane",
       [](KxContactInfo* r, f32* t) { return isHitSegmentPlaneXZContact({{0, -3, 0}, {4, 0, 0}}, {0}, t, r); }, true,
       {{4, 0, 0}, Y, -3, 0, true}, true, 5},
      {"a zero-length segment is the point test of p0",
       [](KxContactInfo* r, f32* t) { return isHitSegmentPlaneXZContact({{1, 0.0002f, 1}, {1, 0.0002f, 1}}, {0}, t, r); },
       true, {{1, 0, 1}, Y, 0.0002f, 0, true}, true, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Starting from poison makes a field the function forgot to write differ from the expected
    // record, where a zeroed record could match by luck.
    KxContactInfo rec = poisoned();
    f32 t = poisonedFloat();
    EXPECT_EQ(r.run(&rec, &t), r.hit);
    expectRecord(rec, r.rec);
    if (r.hasParam) {
      EXPECT_NEAR(t, r.param, 1e-5f);
    }
    // Withholding the parameter must change neither the answer nor the record.
    KxContactInfo alone = poisoned();
    EXPECT_EQ(r.run(&alone, nullptr), r.hit);
    EXPECT_TRUE(sameRecord(alone, rec));
    f32 t2 = poisonedFloat();
    // Now the record is withheld. Rows without a parameter pass null for both outputs, which the
    // point tests have to accept.
    EXPECT_EQ(r.run(nullptr, r.hasParam ? &t2 : nullptr), r.hit);
    if (r.hasParam) {
      // Compared bit for bit, not within a tolerance: the same input has to take the same
      // arithmetic whichever outputs are wanted.
      EXPECT_TRUE(samebits(t2, t));
    }
  }
}

TEST(PlaneContact, SegmentsReportEndDistancesAndEitherCrossingAnswer) {
  // Length of the segment from (0, -1, 0) to (4, 3, 0). The plane is met after 1 of the 4 units it
  // rises, so the flagged row expects a quarter of this, about 1.414.
  const f32 diag = std::sqrt(32.0f);
  const struct {
    const char* name;
    KxPlane plane;
    KxLineSegment seg;
    // The flag only chooses which point of a crossing is reported: the crossing itself, or the end
    // nearer the plane. In the first two rows the distance stays -1 either way, while the position
    // moves from x = 0 to x = 1.
    bool crossingPoint, hit;
    // Signed heights of p0 and p1 over the plane, expected for misses too.
    f32 h0, h1;
    Rec rec;
    // Length from p0 to the reported point. On a miss it belongs to the nearer end: the segment
    // from y = -3 to y = -1 gives 2, its whole length.
    f32 along;
  } rows[] = {
      {"h0 -1 to h1 3 without the flag: the p0 end's depth", kGround, {{0, -1, 0}, {4, 3, 0}}, false, true, -1, 3,
       {{0, 0, 0}, Y, -1, 0, true}, 0},
      {"h0 -1 to h1 3 with the flag: the crossing at a quarter", kGround, {{0, -1, 0}, {4, 3, 0}}, true, true, -1, 3,
       {{1, 0, 0}, Y, -1, 0, true}, diag / 4},
      {"h0 3 to h1 -1 without the flag: the p1 end, facing p0", kGround, {{0, 3, 0}, {0, -1, 0}}, false, true, 3, -1,
       {{0, 0, 0}, Y, -1, 0, true}, 4},
      {"wholly above, the crossing before p0", kGround, {{0, 1, 0}, {0, 2, 0}}, false, false, 1, 2,
       {{0, 0, 0}, Y, 1, 0, false}, 0},
      {"wholly below, the crossing beyond p1", kGround, {{0, -3, 0}, {0, -1, 0}}, true, false, -3, -1,
       {{0, 0, 0}, -Y, 1, 0, false}, 2},
      {"an end on the plane is a touch, not a crossing", kGround, {{2, 0, 0}, {2, 2, 0}}, false, true, 0, 2,
       {{2, 0, 0}, Y, 0, 0, true}, 0},
      {"lying in the plane", kGround, {{0, 0.0005f, 0}, {5, 0.0005f, 0}}, false, true, 0.0005f, 0.0005f,
       {{0, 0.0005f, 0}, Y, 0, 0, true}, 0},
      {"parallel below", kGround, {{0, -2, 0}, {5, -2, 0}}, false, false, -2, -2, {{0, 0, 0}, -Y, 2, 0, false}, 0},
      {"zero length near the plane: the point test", kGround, {{0, 0.0005f, 0}, {0, 0.0005f, 0}}, false, true,
       0.0005f, 0.0005f, {{0, 0, 0}, Y, 0.0005f, 0, true}, 0},
      {"zero length away: the point test", {0, 0, 1, 0}, {{1, 1, -2}, {1, 1, -2}}, true, false, -2, -2,
       {{1, 1, 0}, -Z, 2, 0, false}, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    f32 h0 = poisonedFloat(), h1 = poisonedFloat(), along = poisonedFloat();
    KxContactInfo rec = poisoned();
    // The two rows at height 0.0005 differ only in length. The segment lying in the plane reports
    // p0 itself with distance 0, and the one without length reports the foot on the plane with
    // distance 0.0005.
    EXPECT_EQ(isHitPlaneSegmentContact(r.plane, r.seg, &h0, &h1, &rec, &along, r.crossingPoint), r.hit);
    EXPECT_NEAR(h0, r.h0, 1e-6f);
    EXPECT_NEAR(h1, r.h1, 1e-6f);
    EXPECT_NEAR(along, r.along, 1e-5f);
    expectRecord(rec, r.rec);
    KxContactInfo alone = poisoned();
    // All optional outputs but the record are null here, and the record must still come out the
    // same.
    EXPECT_EQ(isHitPlaneSegmentContact(r.plane, r.seg, nullptr, nullptr, &alone, nullptr, r.crossingPoint), r.hit);
    EXPECT_TRUE(sameRecord(alone, rec));
  }
}

TEST(PlaneContact, TwoPlanesMeetInALineThroughItsPointNearestTheOrigin) {
  // The direction is the cross product of the normals, a's first: (0, 1, 0) x (1, 0, 0) = (0, 0,
  // -1). Swapping the planes would turn the line round. Opposite normals answer true with a zero
  // direction, so true alone does not promise a direction that can be used.
  const struct {
    const char* name;
    KxPlane a, b;
    bool met;
    KxVector3 from, dir;
  } rows[] = {
      {"y = 1 and x = 2", {0, 1, 0, -1}, {1, 0, 0, -2}, true, {2, 1, 0}, -Z},
      {"a tilted plane and z = 3", {0.6f, 0.8f, 0, -5}, {0, 0, 1, -3}, true, {3, 4, 3}, {0.8f, -0.6f, 0}},
      {"opposite normals: a zero direction", {0, 1, 0, 0}, {0, -1, 0, -1}, true, {0, 0, 0}, {0, 0, 0}},
      {"facing the same way", {0, 1, 0, 0}, {0, 1, 0, -1}, false, {}, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    KxLine line;
    // Poison covers the padding as well, so the zero checks on pad below prove that the function
    // writes it.
    std::memset(static_cast<void*>(&line), kPoison, sizeof line);
    EXPECT_EQ(getPlanePlaneIntersection(r.a, r.b, &line), r.met);
    EXPECT_EQ(getPlanePlaneIntersection(r.a, r.b, nullptr), r.met);
    if (!r.met) {
      // When no line is reported, the caller's line must be left untouched.
      EXPECT_TRUE(isPoisoned(line));
      continue;
    }
    expectNear(line.from, r.from);
    expectNear(line.dir, r.dir);
    EXPECT_EQ(line.from.pad, 0.0f);
    EXPECT_EQ(line.dir.pad, 0.0f);
  }
}

// Random segments and planes: the record's point on the plane or the
// segment's own foot, h0 and h1 and the crossing length against double
// arithmetic, the distance's sign against the result.
TEST(PlaneContact, RandomSegmentsAgreeWithADoubleReference) {
  // The fixed seed makes a failing index reproducible with the same standard library.
  std::mt19937 rng(1107);
  auto uni = [&](f32 lo, f32 hi) { return std::uniform_real_distribution<f32>(lo, hi)(rng); };
  for (int i = 0; i < 20000; ++i) {
    KxVector3 n(uni(-1, 1), uni(-1, 1), uni(-1, 1));
    // Skips vectors shorter than 0.1, whose normalisation would magnify rounding errors or divide
    // by nearly zero.
    if (n.dot(n) < 0.01f) continue;
    n = n.normalized();
    const KxPlane plane{n.x, n.y, n.z, uni(-3, 3)};
    const KxLineSegment seg{{uni(-5, 5), uni(-5, 5), uni(-5, 5)}, {uni(-5, 5), uni(-5, 5), uni(-5, 5)}};
    // Odd rounds ask for the crossing point and even ones for the nearer end, so both answers get
    // about half the samples.
    const bool flag = i & 1;
    f32 h0, h1, along;
    KxContactInfo rec;
    const bool hit = isHitPlaneSegmentContact(plane, seg, &h0, &h1, &rec, &along, flag);
    // Worked out from the same f32 inputs, widened before multiplying, so only the rounding inside
    // the tested function can make a difference.
    const double H0 = double(n.x) * seg.p0.x + double(n.y) * seg.p0.y + double(n.z) * seg.p0.z + plane.dist;
    const double H1 = double(n.x) * seg.p1.x + double(n.y) * seg.p1.y + double(n.z) * seg.p1.z + plane.dist;
    ASSERT_TRUE(nearRel(h0, H0) && nearRel(h1, H1)) << i;
    const double dx = double(seg.p1.x) - seg.p0.x, dy = double(seg.p1.y) - seg.p0.y, dz = double(seg.p1.z) - seg.p0.z;
    const double L = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Nearly parallel segments and ends almost on the plane fall under the function's tolerances,
    // where a plain comparison of signs is no reference. The heights were already checked above
    // for these samples too.
    if (std::fabs(H1 - H0) < 0.01 * L || std::fabs(H0) < 1e-4 || std::fabs(H1) < 1e-4) continue;  // near the bounds
    const bool crosses = (H0 < 0) != (H1 < 0);
    ASSERT_EQ(hit, crosses) << i;
    ASSERT_EQ(rec.mHit, hit);
    // The sign of the distance carries the answer: negative when the segment crosses, positive
    // when it stays on one side.
    ASSERT_EQ(hit, rec.mDistance < 0) << i;
    // The foot or the crossing lies on the plane.
    const double onPlane = double(n.x) * rec.mPos.x + double(n.y) * rec.mPos.y + double(n.z) * rec.mPos.z + plane.dist;
    ASSERT_LE(std::fabs(onPlane), 1e-5 * 10) << i;
    double want;
    // For H0 = -1 and H1 = 3 this gives L * -1 / -4 = L / 4. The other two branches choose the end
    // with the smaller height, as a length of 0 or L.
    if (crosses && flag) want = L * H0 / (H0 - H1);
    else if (crosses) want = std::fabs(H1) < std::fabs(H0) ? L : 0;
    else want = std::fabs(H0) < std::fabs(H1) ? 0 : L;
    ASSERT_TRUE(nearRel(along, want, 1e-4)) << i;
    // The normal is unit and along the plane's.
    ASSERT_NEAR(std::fabs(rec.mNormal.dot(n)), 1.0f, 1e-6f) << i;
  }
}

// What the floor's rows (nGeometry_test) leave out: the static answer, and
// the misses that write nothing.
TEST(PlaneContact, SweepsAgainstTheHorizontalPlaneWriteNothingOnAnEarlyMiss) {
  {
    KxContactInfo mover = poisoned(), floor = poisoned();
    f32 travel = poisonedFloat();
    // No movement, so this is the overlap at rest: the sphere's lowest point is at 0.5 - 1 = -0.5.
    // The plane's record has the foot at y = 0, the mover's has that lowest point, and the normals
    // are opposite. The travel stays unwritten even though the answer is true, so a caller must
    // not read it for a sphere that did not move.
    EXPECT_TRUE(sweepSpherePlaneXZ({1, 0.5f, 2, 1}, {0}, {0, 0, 0}, &travel, &mover, &floor));
    EXPECT_TRUE(isPoisoned(travel));
    expectRecord(floor, {{1, 0, 2}, Y, -0.5f, 0, true});
    expectRecord(mover, {{1, -0.5f, 2}, -Y, -0.5f, 0, true});
  }
  {
    KxContactInfo mover = poisoned(), floor = poisoned();
    f32 travel = poisonedFloat();
    // The sphere's lowest point is 2 above the plane and the movement changes its height by only
    // 0.0005, so it counts as level however long it is.
    EXPECT_FALSE(sweepSpherePlaneXZ({0, 3, 0, 1}, {0}, {100, 0.0005f, 0}, &travel, &mover, &floor));
    EXPECT_TRUE(isPoisoned(travel) && isPoisoned(mover) && isPoisoned(floor));
  }
  // One segment stops above the plane, one is nearly level and one has no length. The level one
  // does pass from 0.0002 above to 0.0002 below, yet it is a miss here, whereas the contact test
  // above reports a level segment within tolerance as a hit.
  for (const KxLineSegment& miss : {KxLineSegment{{0, 3, 0}, {0, 1, 0}}, KxLineSegment{{0, 0.0002f, 0}, {5, -0.0002f, 0}},
                                    KxLineSegment{{1, 1, 1}, {1, 1, 1}}}) {
    KxContactInfo mover = poisoned(), floor = poisoned();
    f32 along = poisonedFloat();
    EXPECT_FALSE(getHitSegmentPlaneXZ(miss, {0}, &along, &mover, &floor));
    EXPECT_TRUE(isPoisoned(along) && isPoisoned(mover) && isPoisoned(floor));
  }
}

}  // namespace
