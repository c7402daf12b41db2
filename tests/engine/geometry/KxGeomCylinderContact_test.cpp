// Cylinder contact tests: hand-worked rows per partner, the cylinder without
// length, and seeded random points and segments against a double-precision
// reference of the solid cylinder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "GeomContactSupport.h"
#include "engine/geometry/KxGeomCylinderContact.h"

namespace {

using kxgeomtest::Rec;
using kxgeomtest::expectRecord;

const KxVector3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1), O(0, 0, 0);
// Radius 1 around the z axis from 0 to 4.
const KxCylinder kCyl{{0, 0, 0}, {0, 0, 4}, 1};
const f32 kS = std::sqrt(0.5f);

struct PointRow {
  const char* name;
  KxVector3 p;
  bool hit;
  Rec rec;
};

TEST(GeomCylinderContact, Point) {
  const PointRow rows[] = {
      // On the axis at H / 2: the side (depth 1) is shallower than a cap (2);
      // the direction off the axis is the unscaled zero vector.
      {"axis middle", {0, 0, 2}, true, {{0, 0, 2}, O, -1, 0, true}},
      {"near side", {0.8f, 0, 2}, true, {{1, 0, 2}, X, -0.2f, 0, true}},
      {"near p0 cap", {0, 0.3f, 0.1f}, true, {{0, 0.3f, 0}, -Z, -0.1f, 0, true}},
      {"near p1 cap", {0.2f, 0, 3.5f}, true, {{0.2f, 0, 4}, Z, -0.5f, 0, true}},
      // Within 0.001 of the p1 cap plane: the cap region, no hit.
      {"inside the cap band", {0.1f, 0, 3.9995f}, false, {{0.1f, 0, 4}, -Z, 0.0005f, 0, false}},
      {"beyond p0 cap outside", {3, 0, -2}, false, {{1, 0, 0}, {kS, 0, -kS}, 2 * std::sqrt(2.0f), 0, false}},
      {"beyond p0 cap within", {0.5f, 0, -2}, false, {{0.5f, 0, 0}, -Z, 2, 0, false}},
      {"beyond p1 cap", {0, -0.5f, 7}, false, {{0, -0.5f, 4}, Z, 3, 0, false}},
      {"beside", {0, 3, 2}, false, {{0, 1, 2}, Y, 2, 0, false}},
      {"on the side", {1, 0, 2}, false, {{1, 0, 2}, X, 0, 0, false}},
  };
  for (const PointRow& row : rows) {
    SCOPED_TRACE(row.name);
    KxContactInfo rec = kxgeomtest::poisoned();
    EXPECT_EQ(isHitCylinderPointContact(kCyl, row.p, rec), row.hit);
    expectRecord(rec, row.rec);
  }
}

struct PathRow {
  const char* name;
  KxVector3 a, b;  // from and dir, or p0 and p1
  bool hit;
  f32 t;
  Rec rec;
};

template <class Fn>
void runPaths(const PathRow* rows, size_t n, Fn test) {
  for (size_t i = 0; i < n; ++i) {
    const PathRow& row = rows[i];
    SCOPED_TRACE(row.name);
    KxContactInfo rec = kxgeomtest::poisoned();
    f32 t = kxgeomtest::poisonedFloat();
    EXPECT_EQ(test(row.a, row.b, &rec, &t), row.hit);
    EXPECT_NEAR(t, row.t, 1e-5f);
    expectRecord(rec, row.rec);
  }
}

TEST(GeomCylinderContact, Line) {
  const PathRow rows[] = {
      // Across the axis in a disc plane: the point test of its nearest point.
      {"across the axis", {-5, 0, 2}, X, true, 5, {{0, 0, 2}, O, -1, 0, true}},
      {"across off axis", {-5, 0.5f, 2}, X, true, 5, {{0, 1, 2}, Y, -0.5f, 0, true}},
      {"across beside", {-5, 2, 2}, X, false, 5, {{0, 1, 2}, Y, 1, 0, false}},
      // Along the axis: its crossing of the disc at p0.
      {"along inside", {0.5f, 0, -5}, Z, true, 5, {{1, 0, 0}, X, -0.5f, 0, true}},
      {"along outside", {2, 0, -5}, Z, false, 5, {{1, 0, 0}, X, 1, 0, false}},
  };
  runPaths(rows, std::size(rows), [](KxVector3 a, KxVector3 b, KxContactInfo* rec, f32* t) {
    return isHitCylinderLineContact(kCyl, {a, b}, rec, t);
  });
}

TEST(GeomCylinderContact, Ray) {
  // Short and wide: the ray along the axis starts on the disc plane's foot.
  const KxCylinder flat{{0, 0, 0}, {0, 0, 0.5f}, 1};
  const PathRow rows[] = {
      {"across off axis", {-5, 0.5f, 2}, X, true, 5, {{0, 1, 2}, Y, -0.5f, 0, true}},
      {"across beside", {-5, 2, 2}, X, false, 5, {{0, 1, 2}, Y, 1, 0, false}},
      {"from inside", {0.5f, 0, 2}, X, true, 0, {{1, 0, 2}, X, -0.5f, 0, true}},
  };
  runPaths(rows, std::size(rows), [](KxVector3 a, KxVector3 b, KxContactInfo* rec, f32* t) {
    return isHitCylinderRayContact(kCyl, {a, b}, rec, t);
  });
  // Along the axis the origin's foot is the crossing point itself: the
  // origin stands for the entry instead of a division by zero.
  const PathRow flatRows[] = {
      {"along the axis", {0.2f, 0, -0.1f}, Z, true, 0, {{0.2f, 0, 0.5f}, Z, -0.6f, 0, true}},
  };
  runPaths(flatRows, std::size(flatRows), [&](KxVector3 a, KxVector3 b, KxContactInfo* rec, f32* t) {
    return isHitCylinderRayContact(flat, {a, b}, rec, t);
  });
}

TEST(GeomCylinderContact, Segment) {
  const KxCylinder fat{{0, 0, 0}, {0, 0, 4}, 2};
  const PathRow rows[] = {
      // Across the axis through the middle: the point test of its nearest point.
      {"perpendicular", {-5, 0, 2}, {5, 0, 2}, true, 5, {{0, 0, 2}, O, -1, 0, true}},
      {"perpendicular beside", {-5, 2, 2}, {5, 2, 2}, false, 5, {{0, 1, 2}, Y, 1, 0, false}},
      // Beyond the p0 cap: p1's foot on the cap is nearer than the rim.
      {"below the cap", {-0.5f, 0, -2}, {0.5f, 0, -1}, false, std::sqrt(2.0f), {{0.5f, 0, 0}, -Z, 1, 0, false}},
      // Beyond the cap and the rim: the rim point nearest the segment.
      {"below the rim", {2, 0, -1}, {3, 0, -1}, false, 0, {{1, 0, 0}, {kS, 0, -kS}, std::sqrt(2.0f), 0, false}},
  };
  runPaths(rows, std::size(rows), [](KxVector3 a, KxVector3 b, KxContactInfo* rec, f32* t) {
    return isHitCylinderSegmentContact(kCyl, {a, b}, rec, t);
  });
  // Along the axis inside: the cap ahead of p0 (depth 1) beats the side (1.5).
  const PathRow fatRows[] = {
      {"axial near a cap", {0.5f, 0, 3}, {0.5f, 0, 3.8f}, true, 0, {{0.5f, 0, 4}, Z, -1, 0, true}},
      {"axial near the side", {1.8f, 0, 1}, {1.8f, 0, 3}, true, 0, {{2, 0, 0}, X, -0.2f, 0, true}},
  };
  for (const PathRow& row : fatRows) {
    SCOPED_TRACE(row.name);
    KxContactInfo rec = kxgeomtest::poisoned();
    f32 along = kxgeomtest::poisonedFloat();
    EXPECT_EQ(isHitCylinderSegmentContact(fat, {row.a, row.b}, &rec, &along), row.hit);
    if (row.rec.normal.z != 0) {
      EXPECT_NEAR(along, row.t, 1e-5f);
      expectRecord(rec, row.rec);
    } else {
      // The side is met at the disc through the axis point nearest the
      // segment, somewhere along it: the height and the length agree.
      EXPECT_NEAR(rec.mPos.z - row.a.z, along, 1e-5f);
      expectRecord(rec, {{2, 0, rec.mPos.z}, X, -0.2f, 0, true});
    }
  }
  // On the axis with both ends inside: each end's cap ahead lies 3 away, so
  // the side depth r wins, with the zero direction off the axis.
  for (const KxCylinder& c : {kCyl, fat}) {
    KxContactInfo rec;
    EXPECT_TRUE(isHitCylinderSegmentContact(c, {{0, 0, 1}, {0, 0, 3}}, &rec, nullptr));
    expectRecord(rec, {{0, 0, rec.mPos.z}, O, -c.r, 0, true});
  }
}

// A segment nearly across the axis whose nearest point to it, p0, lies well
// inside: the crossing of the disc through the nearest axis point divides by
// u . v = -0.00015 and lands 0.003 behind p0, yet the segment starts inside.
TEST(GeomCylinderContact, SegmentStartingInsideNearlyAcrossTheAxis) {
  const KxCylinder c{{-0.1387486457824707f, -2.3415157794952393f, -0.9059910774230957f},
                     {-0.88312149047851562f, -4.4116358757019043f, -3.7486028671264648f}, 1.9540920257568359f};
  const KxLineSegment seg{{0.65740132331848145f, -4.5647544860839844f, -3.0991048812866211f},
                          {0.47064375877380371f, -5.4586014747619629f, -2.3990397453308105f}};
  KxContactInfo rec = kxgeomtest::poisoned();
  f32 along = kxgeomtest::poisonedFloat();
  EXPECT_TRUE(isHitCylinderSegmentContact(c, seg, &rec, &along));
  EXPECT_TRUE(rec.mHit);
  EXPECT_LT(rec.mDistance, -0.4f);
  EXPECT_EQ(along, 0.0f);
}

TEST(GeomCylinderContact, Sphere) {
  struct Row {
    const char* name;
    KxSphere s;
    bool hit;
    Rec recC, recS;
  } rows[] = {
      // Touching the side exactly: a hit with distance 0.
      {"touching", {1.5f, 0, 2, 0.5f}, true, {{1, 0, 2}, X, 0, 0, true}, {{1, 0, 2}, -X, 0, 0, true}},
      {"apart", {3, 0, 2, 0.5f}, false, {{1, 0, 2}, X, 1.5f, 0, false}, {{2.5f, 0, 2}, -X, 1.5f, 0, false}},
      {"inside", {0.5f, 0, 2, 0.2f}, true, {{1, 0, 2}, X, -0.7f, 0, true}, {{0.3f, 0, 2}, -X, -0.7f, 0, true}},
      {"over the cap", {0, 0, 5, 1.5f}, true, {{0, 0, 4}, Z, -0.5f, 0, true}, {{0, 0, 3.5f}, -Z, -0.5f, 0, true}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    KxContactInfo a = kxgeomtest::poisoned(), b = kxgeomtest::poisoned();
    EXPECT_EQ(isHitCylinderSphereContact(kCyl, row.s, &a, &b), row.hit);
    expectRecord(a, row.recC);
    expectRecord(b, row.recS);
  }
}

TEST(GeomCylinderContact, Capsule) {
  struct Row {
    const char* name;
    KxCapsule k;
    bool hit;
    Rec recC, recK;
  } rows[] = {
      {"across", {{3, 0, 2}, {5, 0, 2}, 2.5f}, true, {{1, 0, 2}, X, -0.5f, 0, true}, {{0.5f, 0, 2}, -X, -0.5f, 0, true}},
      {"apart", {{3, 0, 2}, {5, 0, 2}, 1}, false, {{1, 0, 2}, X, 1, 0, false}, {{2, 0, 2}, -X, 1, 0, false}},
      {"touching", {{3, 0, 2}, {5, 0, 2}, 2}, true, {{1, 0, 2}, X, 0, 0, true}, {{1, 0, 2}, -X, 0, 0, true}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    KxContactInfo a = kxgeomtest::poisoned(), b = kxgeomtest::poisoned();
    EXPECT_EQ(isHitCylinderCapsuleContact(kCyl, row.k, &a, &b), row.hit);
    expectRecord(a, row.recC);
    expectRecord(b, row.recK);
  }
}

// Without length the cylinder has no axis to divide by and no volume: every
// test misses, measured from p0 to the partner's nearest point.
TEST(GeomCylinderContact, ZeroLengthCylinderMissesEverything) {
  const KxCylinder none{{1, 2, 3}, {1, 2, 3}, 1};
  const KxVector3 p0(1, 2, 3);
  KxContactInfo a = kxgeomtest::poisoned(), b = kxgeomtest::poisoned();
  f32 t = kxgeomtest::poisonedFloat();
  EXPECT_FALSE(isHitCylinderPointContact(none, {1, 2, 5}, a));
  expectRecord(a, {p0, Z, 2, 0, false});
  EXPECT_FALSE(isHitCylinderPointContact(none, p0, a));
  expectRecord(a, {p0, O, 0, 0, false});
  EXPECT_FALSE(isHitCylinderLineContact(none, {{0, 2, 5}, X}, &a, &t));
  EXPECT_NEAR(t, 1, 1e-6f);
  expectRecord(a, {p0, Z, 2, 0, false});
  EXPECT_FALSE(isHitCylinderRayContact(none, {{3, 2, 5}, X}, &a, &t));
  EXPECT_NEAR(t, 0, 1e-6f);
  expectRecord(a, {p0, {kS, 0, kS}, 2 * std::sqrt(2.0f), 0, false});
  EXPECT_FALSE(isHitCylinderSegmentContact(none, {{0, 2, 5}, {4, 2, 5}}, &a, &t));
  EXPECT_NEAR(t, 1, 1e-6f);
  expectRecord(a, {p0, Z, 2, 0, false});
  // A sphere around p0 does not hit a cylinder without volume either.
  EXPECT_FALSE(isHitCylinderSphereContact(none, {1, 2, 3.5f, 1}, &a, &b));
  expectRecord(a, {p0, Z, -0.5f, 0, false});
  expectRecord(b, {{1, 2, 2.5f}, -Z, -0.5f, 0, false});
  EXPECT_FALSE(isHitCylinderCapsuleContact(none, {{0, 2, 5}, {4, 2, 5}, 1}, &a, &b));
  expectRecord(a, {p0, Z, 1, 0, false});
  expectRecord(b, {{1, 2, 4}, -Z, 1, 0, false});
  // Just below FLT_EPSILON squared, still none; null outputs are left alone.
  const KxCylinder tiny{{0, 0, 0}, {0, 0, 3e-4f}, 1};
  EXPECT_FALSE(isHitCylinderSegmentContact(tiny, {{0, 0, -1}, {0, 0, 1}}, nullptr, nullptr));
  EXPECT_FALSE(isHitCylinderSphereContact(tiny, {0, 0, 0, 1}, nullptr, nullptr));
}

// ---- Seeded random cylinders, points and segments against the solid in
// double precision.

struct D {
  double x, y, z;
};
D d(const KxVector3& v) { return {v.x, v.y, v.z}; }
D operator-(D a, D b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D operator+(D a, D b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D operator*(D a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(D a, D b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Signed distance to the solid (negative inside: the shallowest exit) with
// the axial coordinate a and the distance l from the axis line.
struct SolidRef {
  double dist, a, l;
};
SolidRef solid(const KxCylinder& c, D p) {
  const D p0 = d(c.p0), A = d(c.p1) - p0;
  const double H = std::sqrt(dot(A, A));
  const D u = A * (1 / H);
  const double a = dot(p - p0, u);
  const D radial = p - p0 - u * a;
  const double l = std::sqrt(dot(radial, radial));
  if (a >= 0 && a <= H && l <= c.r) return {-std::min(c.r - l, std::min(a, H - a)), a, l};
  const double da = a < 0 ? -a : (a > H ? a - H : 0), dl = std::max(0.0, l - c.r);
  return {std::sqrt(da * da + dl * dl), a, l};
}

class RandomCylinders : public ::testing::Test {
 protected:
  std::mt19937 rng{1112};
  f32 uni(f32 a, f32 b) { return std::uniform_real_distribution<f32>(a, b)(rng); }
  KxVector3 point(f32 s) { return {uni(-s, s), uni(-s, s), uni(-s, s)}; }
  KxCylinder cylinder() {
    const KxVector3 p0 = point(3);
    KxVector3 axis = point(3);
    if (axis.dot(axis) < 0.25f) axis = {0, 1, 0};
    return {p0, p0 + axis, uni(0.3f, 2)};
  }
  int cases = 0, hits = 0;
};

TEST_F(RandomCylinders, Points) {
  for (int i = 0; i < 50000; ++i) {
    const KxCylinder c = cylinder();
    const KxVector3 p = (c.p0 + c.p1) * 0.5f + point(1.5f);
    const SolidRef ref = solid(c, d(p));
    const double H = (c.p1 - c.p0).length();
    // Clear of the surface and of the band under the p1 cap that counts as the cap.
    if (std::fabs(ref.dist) < 2e-3 || std::fabs(ref.a - H) < 3e-3 || std::fabs(ref.l - c.r) < 1e-3) continue;
    KxContactInfo rec;
    const bool hit = isHitCylinderPointContact(c, p, rec);
    ++cases;
    ASSERT_EQ(hit, ref.dist < 0) << i;
    hits += hit;
    EXPECT_EQ(rec.mHit, hit);
    EXPECT_TRUE(kxgeomtest::nearRel(rec.mDistance, ref.dist, 1e-4)) << i << ": " << rec.mDistance << " vs " << ref.dist;
    // The record's point lies on the surface, |distance| from p.
    EXPECT_NEAR(std::fabs(solid(c, d(rec.mPos)).dist), 0, 1e-4) << i;
    EXPECT_NEAR((rec.mPos - p).length(), std::fabs(rec.mDistance), 1e-4f) << i;
  }
  EXPECT_GT(hits, cases / 5);
}

TEST_F(RandomCylinders, Segments) {
  for (int i = 0; i < 20000; ++i) {
    const KxCylinder c = cylinder();
    const KxVector3 mid = (c.p0 + c.p1) * 0.5f;
    const KxLineSegment seg{mid + point(4), mid + point(4)};
    // The deepest point of the segment by dense sampling, with a margin for
    // the sampling step and the crossing tolerance of the disc test.
    double deepest = 1e300;
    for (int k = 0; k <= 400; ++k) {
      const double f = k / 400.0;
      deepest = std::min(deepest, solid(c, d(seg.p0) + (d(seg.p1) - d(seg.p0)) * f).dist);
    }
    if (std::fabs(deepest) < 0.15) continue;
    KxContactInfo rec;
    f32 along = -1;
    const bool hit = isHitCylinderSegmentContact(c, seg, &rec, &along);
    ++cases;
    ASSERT_EQ(hit, deepest < 0) << i << ": " << deepest << " cyl " << c.p0.x << " " << c.p0.y << " " << c.p0.z << " / "
                                << c.p1.x << " " << c.p1.y << " " << c.p1.z << " r " << c.r << " seg " << seg.p0.x << " "
                                << seg.p0.y << " " << seg.p0.z << " / " << seg.p1.x << " " << seg.p1.y << " " << seg.p1.z
                                << " d " << rec.mDistance << " along " << along;
    hits += hit;
    EXPECT_EQ(rec.mHit, hit);
    EXPECT_EQ(hit, rec.mDistance <= 0) << i << ": " << rec.mDistance;
    EXPECT_GE(along, 0.0f);
    EXPECT_LE(along, (seg.p1 - seg.p0).length() + 1e-4f);
  }
  EXPECT_GT(hits, cases / 5);
}

}  // namespace
