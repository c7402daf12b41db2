// Vertical ray tests: hand-worked rows per shape, then seeded random rays
// against the general ray tests along (0, dir, 0).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "GeomContactSupport.h"
#include "engine/geometry/KxGeomLineHit.h"
#include "engine/geometry/KxGeomRayYHit.h"

namespace {

using kxgeomtest::Rec;
using kxgeomtest::expectRecord;

// The values t, rec1 and rec2 are read only when hit is true, so rows that miss leave them empty.
// A Rec lists position, normal, distance, travel and the hit flag in that order.
struct Row {
  const char* name;
  KxVector3 from;
  f32 dir;
  bool hit;
  f32 t;
  Rec rec1, rec2;
};

// Runs one shape's table through a callable that hides the shape. A wrong hit answer ends the
// whole table, because the assertion returns from this function; wrong values only fail their own
// row.
template <class Fn>
void runRows(const Row* rows, size_t n, Fn test) {
  for (size_t i = 0; i < n; ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    // Fresh poison for each row, so an output left unwritten on a hit cannot pass with the
    // previous row's value.
    KxContactInfo a = kxgeomtest::poisoned(), b = kxgeomtest::poisoned();
    f32 t = kxgeomtest::poisonedFloat();
    ASSERT_EQ(test(KxRayY{row.from.x, row.from.y, row.from.z, row.dir}, &t, &a, &b), row.hit);
    if (!row.hit) continue;
    EXPECT_NEAR(t, row.t, 1e-5f);
    expectRecord(a, row.rec1);
    expectRecord(b, row.rec2);
  }
}

const KxVector3 Y(0, 1, 0);
const f32 kC = std::sqrt(0.75f);  // chord half-length 0.5 off a unit sphere's centre

// Both records share the contact point and have opposite normals, rec1 towards the centre and rec2
// away from it. Only rec1 carries the ray's travel; rec2 has zero. Half a unit off centre, the ray
// from y = 5 meets the surface at y = 0.866, so t is 4.134.
TEST(GeomRayYHit, Sphere) {
  const KxSphere s{0, 0, 0, 1};
  const Row rows[] = {
      {"down", {0, 5, 0}, -1, true, 4, {{0, 1, 0}, -Y, 0, 4, true}, {{0, 1, 0}, Y, 0, 0, true}},
      {"up", {0, -5, 0}, 1, true, 4, {{0, -1, 0}, Y, 0, 4, true}, {{0, -1, 0}, -Y, 0, 0, true}},
      // From inside: the exit, rec1 still towards the centre.
      {"inside", {0, 0, 0}, -1, true, 1, {{0, -1, 0}, Y, 0, 1, true}, {{0, -1, 0}, -Y, 0, 0, true}},
      {"off centre", {0.5f, 5, 0}, -1, true, 5 - kC,
       {{0.5f, kC, 0}, {-0.5f, -kC, 0}, 0, 5 - kC, true}, {{0.5f, kC, 0}, {0.5f, kC, 0}, 0, 0, true}},
      {"beside", {1.5f, 5, 0}, -1, false, 0, {}, {}},
      {"away", {0, 5, 0}, 1, false, 0, {}, {}},
  };
  runRows(rows, std::size(rows), [&](KxRayY r, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitRayYSphere(r, s, t, a, b);
  });
}

TEST(GeomRayYHit, Capsule) {
  // Vertical: the parallel branch, the near cap from outside, the far one from inside.
  const KxCapsule upright{{0, 0, 0}, {0, 4, 0}, 1};
  // The travel in rec2 is the distance along the axis from the first end, held to the segment: 4
  // on the top cap and 0 on the bottom one. From inside at y = 2 going down, the ray leaves at y =
  // -1, so t is 3.
  const Row uprightRows[] = {
      {"near cap", {0, 10, 0}, -1, true, 5, {{0, 5, 0}, -Y, 0, 5, true}, {{0, 5, 0}, Y, 0, 4, true}},
      {"near cap up", {0.5f, -5, 0}, 1, true, 5 - kC,
       {{0.5f, -kC, 0}, {-0.5f, kC, 0}, 0, 5 - kC, true}, {{0.5f, -kC, 0}, {0.5f, -kC, 0}, 0, 0, true}},
      {"far cap", {0, 2, 0}, -1, true, 3, {{0, -1, 0}, Y, 0, 3, true}, {{0, -1, 0}, -Y, 0, 0, true}},
      {"beyond", {0, -3, 0}, -1, false, 0, {}, {}},
      {"beside", {1.2f, 10, 0}, -1, false, 0, {}, {}},
  };
  runRows(uprightRows, std::size(uprightRows), [&](KxRayY r, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitRayYCapsule(r, upright, t, a, b);
  });
  // The axis runs from x = -2 to 2, so a hit at x = 0 has an axis travel of 2. At x = 2.5 the ray
  // is past the end and meets the cap's sphere 0.5 off its centre, with the travel stopped at the
  // full length, 4.
  const KxCapsule lying{{-2, 0, 0}, {2, 0, 0}, 1};
  const Row lyingRows[] = {
      {"side", {0, 5, 0}, -1, true, 4, {{0, 1, 0}, -Y, 0, 4, true}, {{0, 1, 0}, Y, 0, 2, true}},
      {"cap", {2.5f, 5, 0}, -1, true, 5 - kC,
       {{2.5f, kC, 0}, {-0.5f, -kC, 0}, 0, 5 - kC, true}, {{2.5f, kC, 0}, {0.5f, kC, 0}, 0, 4, true}},
      {"inside", {0, 0, 0}, 1, true, 1, {{0, 1, 0}, -Y, 0, 1, true}, {{0, 1, 0}, Y, 0, 2, true}},
      {"away", {0, 5, 0}, 1, false, 0, {}, {}},
  };
  runRows(lyingRows, std::size(lyingRows), [&](KxRayY r, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitRayYCapsule(r, lying, t, a, b);
  });
}

TEST(GeomRayYHit, Box) {
  // In each hit row rec1's normal points into the box, whether the ray starts above, below or
  // inside; rec2's points out. A zero direction has to miss even with x and z within the sides.
  const KxAABB box{{-1, 0, -1}, {1, 2, 1}};
  const Row rows[] = {
      {"above", {0, 5, 0}, -1, true, 3, {{0, 2, 0}, -Y, 0, 3, true}, {{0, 2, 0}, Y, 0, 0, true}},
      // From inside: the bottom face, rec1's normal back into the box.
      {"inside", {0, 1, 0}, -1, true, 1, {{0, 0, 0}, Y, 0, 1, true}, {{0, 0, 0}, -Y, 0, 0, true}},
      {"below", {0.5f, -3, 0.5f}, 1, true, 3, {{0.5f, 0, 0.5f}, Y, 0, 3, true}, {{0.5f, 0, 0.5f}, -Y, 0, 0, true}},
      // The sides are inclusive.
      {"on side x", {1, 5, 0}, -1, true, 3, {{1, 2, 0}, -Y, 0, 3, true}, {{1, 2, 0}, Y, 0, 0, true}},
      {"on side z", {0, 5, -1}, -1, true, 3, {{0, 2, -1}, -Y, 0, 3, true}, {{0, 2, -1}, Y, 0, 0, true}},
      {"just outside x", {1.0001f, 5, 0}, -1, false, 0, {}, {}},
      {"just outside z", {0, 5, -1.0001f}, -1, false, 0, {}, {}},
      {"away", {0, 5, 0}, 1, false, 0, {}, {}},
      {"no direction", {0, 5, 0}, 0, false, 0, {}, {}},
  };
  runRows(rows, std::size(rows), [&](KxRayY r, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitRayYAABB(r, box, t, a, b);
  });
}

TEST(GeomRayYHit, OrientedBox) {
  // A quarter turn about z: the box's y axis lies along world -x, so the
  // vertical ray meets the faces of its x axis (extent 2 along world y).
  const KxOBB obb{KxMatrix(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1), {2, 1, 3}};
  // Turned like this the box spans x -1 to 1, y 3 to 7 and z -3 to 3 in the world. From y = 10 the
  // ray therefore travels 3 to the top, and from y = 5 it travels 2 to the bottom, while x = 1.5
  // is outside.
  const Row rows[] = {
      {"above", {0.5f, 10, 1}, -1, true, 3, {{0.5f, 7, 1}, -Y, 0, 3, true}, {{0.5f, 7, 1}, Y, 0, 0, true}},
      {"inside", {0.5f, 5, 1}, -1, true, 2, {{0.5f, 3, 1}, Y, 0, 2, true}, {{0.5f, 3, 1}, -Y, 0, 0, true}},
      {"beside", {1.5f, 10, 1}, -1, false, 0, {}, {}},
  };
  runRows(rows, std::size(rows), [&](KxRayY r, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitRayYOBB(r, obb, t, a, b);
  });
}

TEST(GeomRayYHit, PlaneXZ) {
  // The member is the plane's offset, not its height: -2 puts the plane at y = 2. Here rec2
  // carries the ray's travel as well, unlike the sphere and box records.
  const KxPlaneXZ plane{-2};
  const Row rows[] = {
      {"down", {1, 5, 1}, -1, true, 3, {{1, 2, 1}, -Y, 0, 3, true}, {{1, 2, 1}, Y, 0, 3, true}},
      {"up", {1, -1, 1}, 1, true, 3, {{1, 2, 1}, Y, 0, 3, true}, {{1, 2, 1}, -Y, 0, 3, true}},
      {"on it", {1, 2, 1}, 1, true, 0, {{1, 2, 1}, -Y, 0, 0, true}, {{1, 2, 1}, Y, 0, 0, true}},
      {"away", {1, 5, 1}, 1, false, 0, {}, {}},
      // Below 0.001 in magnitude the direction never arrives.
      {"slow down", {1, 5, 1}, -0.0009f, false, 0, {}, {}},
      {"slow up", {1, -1, 1}, 0.0009f, false, 0, {}, {}},
  };
  runRows(rows, std::size(rows), [&](KxRayY r, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitRayYPlaneXZ(r, plane, t, a, b);
  });
}

// Every ray here hits, so the calls get as far as having results to store; a miss would not show
// that null outputs are accepted.
TEST(GeomRayYHit, NullOutputs) {
  const KxRayY down{0, 5, 0, -1};
  EXPECT_TRUE(getHitRayYSphere(down, {0, 0, 0, 1}, nullptr, nullptr, nullptr));
  EXPECT_TRUE(getHitRayYCapsule(down, {{0, 0, 0}, {0, 4, 0}, 1}, nullptr, nullptr, nullptr));
  EXPECT_TRUE(getHitRayYAABB(down, {{-1, 0, -1}, {1, 2, 1}}, nullptr, nullptr, nullptr));
  EXPECT_TRUE(getHitRayYPlaneXZ(down, {0}, nullptr, nullptr, nullptr));
}

// ---- The general ray tests along (0, dir, 0) on seeded random cases: the
// same answer, values within 1e-6 of each other (relative to the larger of
// the value and 1).

void expectSameRecord(const KxContactInfo& got, const KxContactInfo& want) {
  // Steps from x to y and z by pointer, which needs the three floats to lie next to each other in
  // the vector.
  const f32* g = &got.mPos.x;
  const f32* w = &want.mPos.x;
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(kxgeomtest::nearRel(g[k], w[k], 1e-6)) << g[k] << " vs " << w[k];
    EXPECT_TRUE(kxgeomtest::nearRel((&got.mNormal.x)[k], (&want.mNormal.x)[k], 1e-6));
  }
  EXPECT_TRUE(kxgeomtest::nearRel(got.mDistance, want.mDistance, 1e-6));
  EXPECT_TRUE(kxgeomtest::nearRel(got.mTravel, want.mTravel, 1e-6)) << got.mTravel << " vs " << want.mTravel;
  EXPECT_EQ(got.mHit, want.mHit);
}

// Feeds the same random ray to the vertical test and the general one and compares the answers.
// Each test gets a new fixture, so the generator restarts from its fixed seed and the counters
// from zero; a test's cases do not depend on which others ran.
class VerticalAgainstGeneral : public ::testing::Test {
 protected:
  std::mt19937 rng{196};
  f32 uni(f32 a, f32 b) { return std::uniform_real_distribution<f32>(a, b)(rng); }
  // Braces make the three draws happen left to right; as function arguments their order would be
  // unspecified.
  KxVector3 point(f32 s) { return {uni(-s, s), uni(-s, s), uni(-s, s)}; }
  KxRayY ray() { return {uni(-5, 5), uni(-10, 10), uni(-5, 5), rng() & 1 ? 1.0f : -1.0f}; }
  // A point near the ray's line, so that about half the cases hit.
  KxVector3 near(const KxRayY& r, f32 spread) {
    // Only x and z are kept close to the ray. The height is free, so a shape may also lie behind
    // the start or around it.
    return {r.x + uni(-spread, spread), uni(-8, 8), r.z + uni(-spread, spread)};
  }

  template <class Vertical, class General>
  void compare(const KxRayY& r, Vertical vertical, General general) {
    KxContactInfo a, b, wa, wb;
    f32 t = 0, wt = 0;
    const KxRay g{{r.x, r.y, r.z}, {0, r.dir, 0}};
    const bool got = vertical(r, &t, &a, &b), want = general(g, &wt, &wa, &wb);
    // Counted before the assertion, so the number in a failure message is the failing comparison,
    // starting from 1. The assertion leaves only this function, and the caller's loop goes on.
    ++cases;
    ASSERT_EQ(got, want) << cases;
    // When both report a miss, the outputs are not compared.
    if (!got) return;
    ++hits;
    EXPECT_TRUE(kxgeomtest::nearRel(t, wt, 1e-6)) << t << " vs " << wt;
    expectSameRecord(a, wa);
    expectSameRecord(b, wb);
  }
  int cases = 0, hits = 0;
};

TEST_F(VerticalAgainstGeneral, Spheres) {
  for (int i = 0; i < 20000; ++i) {
    const KxRayY r = ray();
    const KxVector3 c = near(r, 1.5f);
    const KxSphere s{c.x, c.y, c.z, uni(0.3f, 3)};
    // Away from the tangent and the surface, where the summing order of the
    // squared distance may flip the answer.
    const f32 dx = c.x - r.x, dz = c.z - r.z, dy = c.y - r.y;
    const f32 across = dx * dx + dz * dz, r2 = s.r * s.r;
    // The first difference is the squared half chord, zero at a tangent; the second is zero when
    // the ray starts on the surface. With r = 1 and across = 0.9995 the first is 0.0005, so the
    // case is skipped and not counted.
    if (std::fabs(r2 - across) < 1e-3f || std::fabs(r2 - across - dy * dy) < 1e-3f) continue;
    compare(r, [&](const KxRayY& v, f32* t, KxContactInfo* a, KxContactInfo* b) { return getHitRayYSphere(v, s, t, a, b); },
            [&](const KxRay& v, f32* t, KxContactInfo* a, KxContactInfo* b) { return getHitRaySphere(v, s, t, a, b); });
  }
  // Two tests that both always miss would agree on everything, so more than a fifth of the cases
  // must be hits.
  EXPECT_GT(hits, cases / 5);
}

TEST_F(VerticalAgainstGeneral, Capsules) {
  for (int i = 0; i < 20000; ++i) {
    const KxRayY r = ray();
    const KxVector3 p0 = near(r, 1.5f);
    // Every fourth one upright (the parallel branch), every tenth a point.
    KxVector3 p1 = i % 4 == 0 ? p0 + KxVector3(0, uni(-4, 4), 0) : p0 + point(4);
    // Gives the axis zero length. These indices are odd, so they never replace an upright capsule,
    // whose index is a multiple of four.
    if (i % 10 == 1) p1 = p0;
    const KxCapsule k{p0, p1, uni(0.3f, 2)};
    compare(r, [&](const KxRayY& v, f32* t, KxContactInfo* a, KxContactInfo* b) { return getHitRayYCapsule(v, k, t, a, b); },
            [&](const KxRay& v, f32* t, KxContactInfo* a, KxContactInfo* b) { return getHitRayCapsule(v, k, t, a, b); });
  }
  EXPECT_GT(hits, cases / 5);
}

TEST_F(VerticalAgainstGeneral, Boxes) {
  for (int i = 0; i < 20000; ++i) {
    const KxRayY r = ray();
    // The half sizes stay positive, so the corners c - e and c + e are in order on each axis.
    const KxVector3 c = near(r, 1.5f), e(uni(0.1f, 3), uni(0.1f, 3), uni(0.1f, 3));
    const KxAABB box{c - e, c + e};
    compare(r, [&](const KxRayY& v, f32* t, KxContactInfo* a, KxContactInfo* b) { return getHitRayYAABB(v, box, t, a, b); },
            [&](const KxRay& v, f32* t, KxContactInfo* a, KxContactInfo* b) { return getHitRayAABB(v, box, t, a, b); });
  }
  EXPECT_GT(hits, cases / 5);
}

TEST_F(VerticalAgainstGeneral, OrientedBoxes) {
  for (int i = 0; i < 20000; ++i) {
    const KxRayY r = ray();
    // A turn from a random unit quaternion.
    const KxVector3 q = point(1);
    // All four parts are divided by the common length, because the matrix below is a pure rotation
    // only for a unit quaternion.
    const f32 w = uni(-1, 1), n = std::sqrt(q.dot(q) + w * w);
    const f32 x = q.x / n, y = q.y / n, z = q.z / n, s = w / n;
    const KxVector3 c = near(r, 1.5f);
    // The rows are the box's axes in the world and the last row its centre. With z = s = 0.707 and
    // x = y = 0 the first two rows become (0, 1, 0) and (-1, 0, 0), the quarter turn used in the
    // OrientedBox test.
    const KxOBB obb{KxMatrix(1 - 2 * (y * y + z * z), 2 * (x * y + s * z), 2 * (x * z - s * y), 0, 2 * (x * y - s * z),
                             1 - 2 * (x * x + z * z), 2 * (y * z + s * x), 0, 2 * (x * z + s * y), 2 * (y * z - s * x),
                             1 - 2 * (x * x + y * y), 0, c.x, c.y, c.z, 1),
                    {uni(0.1f, 3), uni(0.1f, 3), uni(0.1f, 3)}};
    compare(r, [&](const KxRayY& v, f32* t, KxContactInfo* a, KxContactInfo* b) { return getHitRayYOBB(v, obb, t, a, b); },
            [&](const KxRay& v, f32* t, KxContactInfo* a, KxContactInfo* b) { return getHitRayOBB(v, obb, t, a, b); });
  }
  EXPECT_GT(hits, cases / 5);
}

TEST_F(VerticalAgainstGeneral, PlanesXZ) {
  for (int i = 0; i < 20000; ++i) {
    KxRayY r = ray();
    // The range reaches both sides of the 0.001 limit, so the two tests must agree on which slow
    // rays never arrive as well as on those that do.
    if (i % 8 == 0) r.dir = uni(-0.002f, 0.002f);  // the slow band
    const KxPlaneXZ plane{uni(-10, 10)};
    compare(r, [&](const KxRayY& v, f32* t, KxContactInfo* a, KxContactInfo* b) { return getHitRayYPlaneXZ(v, plane, t, a, b); },
            [&](const KxRay& v, f32* t, KxContactInfo* a, KxContactInfo* b) { return getHitRayPlaneXZ(v, plane, t, a, b); });
  }
  // Start and plane heights come from the same range, so about half of the full-speed rays head
  // towards the plane, well over the fifth asked for.
  EXPECT_GT(hits, cases / 5);
}

}  // namespace
