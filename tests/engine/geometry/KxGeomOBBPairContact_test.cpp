// Two oriented boxes over the fifteen separating axes: rows worked out by
// hand for face, corner and edge contacts, the boolean mode against a
// double-precision fifteen-axis reference on seeded random pairs, and the
// polygon clip at its worst case.
#include "engine/geometry/KxGeomOBBPairContact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/geometry/KxGeomDistance.h"
#include "tests/engine/geometry/GeomContactSupport.h"

namespace {

using kxgeomtest::Rec;

const f32 kR2 = std::sqrt(0.5f), kS2 = std::sqrt(2.0f);

KxOBB box(const KxVector3& c, const KxVector3& e) {
  return {KxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, c.x, c.y, c.z, 1), e};
}
const KxOBB kUnit = box({0, 0, 0}, {1, 1, 1});

void expectPair(const KxOBB& a, const KxOBB& b, bool hit, const Rec& ra, const Rec& rb) {
  KxContactInfo x = kxgeomtest::poisoned(), y = kxgeomtest::poisoned();
  EXPECT_EQ(isHitOBBOBBContact(a, b, &x, &y), hit);
  kxgeomtest::expectRecord(x, ra);
  kxgeomtest::expectRecord(y, rb);
  KxContactInfo p = kxgeomtest::poisoned(), q = kxgeomtest::poisoned();
  EXPECT_EQ(testOBBSeparatingAxes(a, b, p, q, KxOBBAxisMode::Boolean), hit);
  EXPECT_FALSE(p.mHit);
  EXPECT_FALSE(q.mHit);
}

// Parallel boxes along x: the same-index cross axes are skipped as parallel
// and the others repeat the face values in equal pairs, which clears the
// cross choice, so a face decides (also when apart, where a cross axis would
// otherwise beat a positive face value). Swapping the boxes swaps the records.
TEST(GeomOBBPairContact, ParallelBoxRows) {
  struct Row {
    const char* what;
    KxVector3 centre;
    bool hit;
    Rec ra, rb;
  };
  const Row rows[] = {
      {"touching face to face", {2, 0, 0}, true, {{1, 1, -1}, {1, 0, 0}, 0, 0, true},
       {{1, 1, -1}, {-1, 0, 0}, 0, 0, true}},
      {"overlapping by 0.5", {1.5f, 0, 0}, true, {{1, 1, -1}, {1, 0, 0}, -0.5f, 0, true},
       {{0.5f, 1, -1}, {-1, 0, 0}, -0.5f, 0, true}},
      // Apart: the incident corner closest to A, a later corner on ties.
      {"apart by 1", {3, 0.5f, 0}, false, {{1, -0.5f, -1}, {1, 0, 0}, 1, 0, false},
       {{2, -0.5f, -1}, {-1, 0, 0}, 1, 0, false}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const KxOBB b = box(r.centre, {1, 1, 1});
    expectPair(kUnit, b, r.hit, r.ra, r.rb);
    if (r.hit) expectPair(b, kUnit, r.hit, r.rb, r.ra);
  }
}

// A ridge of A (turned 45 degrees about x) under a ridge of B (turned about
// z) crossing it, penetrating by d: the cross axis y measures -d, the best
// face -(1 + d) / sqrt 2. The cross axis is taken only while the face value
// is below 1.05 times it, that is for d below about 2.06.
TEST(GeomOBBPairContact, CrossedRidgesPreferAFaceUnlessClearlyWorse) {
  const KxMatrix turnX(1, 0, 0, 0, 0, kR2, kR2, 0, 0, -kR2, kR2, 0, 0, 0, 0, 1);
  const KxOBB a{turnX, {1, 1, 1}};
  for (f32 d : {0.25f, 2.0f, 2.12f}) {
    SCOPED_TRACE(d);
    const f32 h = 2 * kS2 - d;
    const KxOBB b{KxMatrix(kR2, kR2, 0, 0, -kR2, kR2, 0, 0, 0, 0, 1, 0, 0, h, 0, 1), {1, 1, 1}};
    KxContactInfo x = kxgeomtest::poisoned(), y = kxgeomtest::poisoned();
    EXPECT_TRUE(isHitOBBOBBContact(a, b, &x, &y));
    const f32 face = -kR2 * (1 + d);
    if (face < 1.05f * -d) {
      kxgeomtest::expectRecord(x, {{0, kS2, 0}, {0, 1, 0}, -d, 0, true});
      kxgeomtest::expectRecord(y, {{0, kS2 - d, 0}, {0, -1, 0}, -d, 0, true});
    } else {
      EXPECT_NEAR(x.mDistance, face, 1e-5f);
      // A's last face axis (equal to the one before it), turned towards B.
      kxgeomtest::expectNear(x.mNormal, {0, kR2, -kR2});
      kxgeomtest::expectNear(y.mNormal, {0, -kR2, kR2});
    }
  }
}

// Separated by a cross axis: the records hold the closest points of A's
// ridge edge and of B's box.
TEST(GeomOBBPairContact, CrossedRidgesApartGiveTheClosestEdgePoints) {
  const KxMatrix turnX(1, 0, 0, 0, 0, kR2, kR2, 0, 0, -kR2, kR2, 0, 0, 0, 0, 1);
  const KxOBB a{turnX, {1, 1, 1}};
  const KxOBB b{KxMatrix(kR2, kR2, 0, 0, -kR2, kR2, 0, 0, 0, 0, 1, 0, 0, 2 * kS2 + 0.5f, 0, 1), {1, 1, 1}};
  KxContactInfo x = kxgeomtest::poisoned(), y = kxgeomtest::poisoned();
  EXPECT_FALSE(isHitOBBOBBContact(a, b, &x, &y));
  kxgeomtest::expectRecord(x, {{0, kS2, 0}, {0, 1, 0}, 0.5f, 0, false});
  kxgeomtest::expectRecord(y, {{0, kS2 + 0.5f, 0}, {0, -1, 0}, 0.5f, 0, false});
}

// A's axis x twice as long and B's y four times (exact inverses): B's face x
// decides, but the clip against B's side slabs, which read the scaled axis,
// keeps none of A's face. The closest-corner method then finds a corner of
// A's face inside B: distance 0 and a zero normal, and still a hit.
TEST(GeomOBBPairContact, IncidentCornerInsideAfterAFailedClip) {
  const KxOBB a{KxMatrix(2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), {1, 1, 1}};
  const KxOBB b{KxMatrix(1, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1, 0, 3, -1.5f, 0.75f, 1), {2, 1, 1.5f}};
  expectPair(a, b, true, {{2, -1, 1}, {0, 0, 0}, 0, 0, true}, {{2, -1, 1}, {0, 0, 0}, 0, 0, true});
}

TEST(GeomOBBPairContact, AxisAlignedBoxIsAnUnturnedOrientedBox) {
  KxContactInfo x = kxgeomtest::poisoned(), y = kxgeomtest::poisoned();
  EXPECT_TRUE(isHitAABBOBBContact({{0, -1, -1}, {2, 1, 1}}, box({2.5f, 0, 0}, {1, 1, 1}), &x, &y));
  kxgeomtest::expectRecord(x, {{2, 1, -1}, {1, 0, 0}, -0.5f, 0, true});
  kxgeomtest::expectRecord(y, {{1.5f, 1, -1}, {-1, 0, 0}, -0.5f, 0, true});
  EXPECT_TRUE(isHitAABBOBBContact({{0, -1, -1}, {2, 1, 1}}, box({2.5f, 0, 0}, {1, 1, 1}), nullptr, nullptr));
}

// --- random pairs against a double-precision reference ---

struct D3 {
  double x, y, z;
};
D3 d3(const KxVector3& v) { return {v.x, v.y, v.z}; }
double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// The largest separation over the fifteen axes, each made unit; parallel
// cross products are left out.
double referenceSeparation(const KxOBB& a, const KxOBB& b) {
  D3 ax[3], bx[3];
  const double ea[3] = {a.extent.x, a.extent.y, a.extent.z}, eb[3] = {b.extent.x, b.extent.y, b.extent.z};
  for (int k = 0; k < 3; ++k) {
    ax[k] = {a.coord.m[k][0], a.coord.m[k][1], a.coord.m[k][2]};
    bx[k] = {b.coord.m[k][0], b.coord.m[k][1], b.coord.m[k][2]};
  }
  const D3 t{double(b.coord.m[3][0]) - a.coord.m[3][0], double(b.coord.m[3][1]) - a.coord.m[3][1],
             double(b.coord.m[3][2]) - a.coord.m[3][2]};
  double best = -1e300;
  auto axis = [&](D3 l) {
    const double len = std::sqrt(dot(l, l));
    if (len < 1e-6) return;
    double r = 0;
    for (int k = 0; k < 3; ++k) r += ea[k] * std::fabs(dot(ax[k], l)) + eb[k] * std::fabs(dot(bx[k], l));
    best = std::fmax(best, (std::fabs(dot(t, l)) - r) / len);
  };
  for (int k = 0; k < 3; ++k) {
    axis(ax[k]);
    axis(bx[k]);
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) axis(cross(ax[i], bx[j]));
  return best;
}

KxOBB randomBox(std::mt19937& rng) {
  auto uni = [&](f32 lo, f32 hi) { return std::uniform_real_distribution<f32>(lo, hi)(rng); };
  double q[4], n = 0;
  do {
    n = 0;
    for (double& v : q) {
      v = uni(-1, 1);
      n += v * v;
    }
  } while (n < 0.01 || n > 1);
  n = std::sqrt(n);
  const double x = q[0] / n, y = q[1] / n, z = q[2] / n, w = q[3] / n;
  const KxMatrix m(f32(1 - 2 * (y * y + z * z)), f32(2 * (x * y + w * z)), f32(2 * (x * z - w * y)), 0,
                   f32(2 * (x * y - w * z)), f32(1 - 2 * (x * x + z * z)), f32(2 * (y * z + w * x)), 0,
                   f32(2 * (x * z + w * y)), f32(2 * (y * z - w * x)), f32(1 - 2 * (x * x + y * y)), 0,
                   uni(-3, 3), uni(-3, 3), uni(-3, 3), 1);
  return {m, {uni(0.1f, 2), uni(0.1f, 2), uni(0.1f, 2)}};
}

TEST(GeomOBBPairContact, RandomPairsAgreeWithTheReference) {
  std::mt19937 rng(19200);
  u32 hits = 0, misses = 0;
  for (int i = 0; i < 100000; ++i) {
    const KxOBB a = randomBox(rng), b = randomBox(rng);
    KxContactInfo x, y, bx, by;
    const bool boolean = testOBBSeparatingAxes(a, b, x, y, KxOBBAxisMode::Boolean);
    const bool contact = isHitOBBOBBContact(a, b, &x, &y);
    const bool swapped = isHitOBBOBBContact(b, a, &bx, &by);
    ASSERT_EQ(contact, x.mHit) << i;
    ASSERT_EQ(contact, y.mHit) << i;
    ASSERT_NEAR(x.mNormal.length(), 1, 1e-4f) << i;
    ASSERT_NEAR(x.mNormal.dot(y.mNormal), -1, 1e-4f) << i;
    const double s = referenceSeparation(a, b);
    if (std::fabs(s) < 1e-5) continue;
    const bool want = s <= 0;
    ASSERT_EQ(boolean, want) << i << " separation " << s;
    ASSERT_EQ(contact, want) << i;
    ASSERT_EQ(swapped, want) << i;
    // Apart, the records hold points on their own boxes.
    if (!want) {
      KxVector3 c;
      ASSERT_LT(getClosestPointOBB(a, x.mPos, c), 1e-6f) << i;
      ASSERT_LT(getClosestPointOBB(b, y.mPos, c), 1e-6f) << i;
      ASSERT_GT(x.mDistance, 0) << i;
    }
    // Swapping the boxes swaps the records. (Apart, two axes whose values
    // differ by a rounding can each win, and they give different closest
    // points, so only crossing pairs are compared.)
    if (want) {
      EXPECT_NEAR(bx.mDistance, y.mDistance, 1e-4f) << i;
      EXPECT_NEAR((bx.mPos - y.mPos).length(), 0, 1e-3f) << i;
      EXPECT_NEAR((by.mPos - x.mPos).length(), 0, 1e-3f) << i;
      EXPECT_NEAR((bx.mNormal - y.mNormal).length(), 0, 1e-3f) << i;
    }
    (want ? hits : misses) += 1;
  }
  EXPECT_GT(hits, 10000u);
  EXPECT_GT(misses, 10000u);
}

// --- the clip ---

TEST(GeomOBBPairContact, ClipKeepsThePositiveSide) {
  const KxVector3 square[4] = {{1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
  KxVector3 out[9];
  f32 val[9];
  u32 n = 99;
  // x <= 0.5: each edge starts at its first point, the first edge being
  // the closing one from the last point.
  EXPECT_TRUE(clipPolygonByPlane({-1, 0, 0, 0.5f}, square, 4, out, val, 9, n));
  ASSERT_EQ(n, 4u);
  const KxVector3 want[4] = {{0.5f, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {0.5f, -1, 0}};
  const f32 wantVal[4] = {0, 1.5f, 1.5f, 0};
  for (u32 i = 0; i < 4; ++i) {
    kxgeomtest::expectNear(out[i], want[i]);
    EXPECT_EQ(val[i], wantVal[i]);
  }
  EXPECT_FALSE(clipPolygonByPlane({-1, 0, 0, -2}, square, 4, out, val, 9, n));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(clipPolygonByPlane({-1, 0, 0, 2}, square, 0, out, val, 9, n));
  EXPECT_EQ(n, 0u);
}

// Five clips that each cut one corner grow four points to nine; a buffer of
// eight is refused instead of overrun.
TEST(GeomOBBPairContact, ClipWorstCaseFitsNineAndRefusesEight) {
  const KxPlane cuts[5] = {
      {-1, -1, 0, 1.5f}, {-1, 1, 0, 1.5f}, {1, 1, 0, 1.5f}, {1, -1, 0, 1.5f}, {-1, -0.2f, 0, 1.05f}};
  KxVector3 buf[2][10];
  f32 val[10];
  const KxVector3 square[4] = {{1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
  const KxVector3* in = square;
  u32 n = 4;
  for (u32 c = 0; c < 5; ++c) {
    ASSERT_TRUE(clipPolygonByPlane(cuts[c], in, n, buf[c & 1], val, 9, n));
    EXPECT_EQ(n, 5 + c);
    in = buf[c & 1];
  }
  // Again into eight places with a guard behind them.
  in = square;
  n = 4;
  for (u32 c = 0; c < 4; ++c) {
    ASSERT_TRUE(clipPolygonByPlane(cuts[c], in, n, buf[c & 1], val, 9, n));
    in = buf[c & 1];
  }
  KxVector3 out[9];
  f32 outVal[9];
  out[8] = {7, 7, 7};
  outVal[8] = 7;
  EXPECT_FALSE(clipPolygonByPlane(cuts[4], in, n, out, outVal, 8, n));
  EXPECT_EQ(out[8], KxVector3(7, 7, 7));
  EXPECT_EQ(outVal[8], 7);
  EXPECT_LE(n, 8u);
}

}  // namespace
