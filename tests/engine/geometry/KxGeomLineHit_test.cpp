// Line and ray hit tests: hand-worked rows per shape, then seeded random rays
// against double-precision sphere, capsule, slab and barycentric references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "GeomContactSupport.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomLineHit.h"

namespace {

using kxgeomtest::Rec;
using kxgeomtest::expectRecord;

// One row of a two-record test: the result, the parameter and both records
// (the records are read only on a hit).
struct Row {
  // Shown by SCOPED_TRACE, so a failed check names its row.
  const char* name;
  KxVector3 from, dir;
  bool hit;
  // Compared with an absolute tolerance of 1e-5; miss rows leave it at 0 because it is not read
  // for them.
  f32 t;
  // Field order is position, normal, separation, travel, hit flag.
  Rec rec1, rec2;
};

// The callable takes start, direction and three output pointers, so one loop serves every shape
// and a lambda packs the start and direction into the line or ray type. A failed ASSERT_EQ returns
// from this function alone: the remaining rows of that table are dropped, but the calling test
// goes on to its next table.
template <class Fn>
void runRows(const Row* rows, size_t n, Fn test) {
  for (size_t i = 0; i < n; ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    // Filled with marker values before each call, so an output that a hit forgets to write is not
    // mistaken for a right answer left over from the row before.
    KxContactInfo a = kxgeomtest::poisoned(), b = kxgeomtest::poisoned();
    f32 t = kxgeomtest::poisonedFloat();
    ASSERT_EQ(test(row.from, row.dir, &t, &a, &b), row.hit);
    // After a miss the outputs are not looked at, neither for being written nor for being left
    // alone.
    if (!row.hit) continue;
    EXPECT_NEAR(t, row.t, 1e-5f);
    expectRecord(a, row.rec1);
    expectRecord(b, row.rec2);
  }
}

// Centre (0, 0, 5) and radius 1, so the z axis crosses the surface at z = 4 and z = 6. The plain
// sphere tables and the zero-length capsule test all rest on these two numbers.
const KxSphere kSphere{0, 0, 5, 1};
// The axis runs from z = 0 to z = 4 with radius 1, so the surface spans z = -1 to 5 and the
// straight side lies 1 from the z axis.
const KxCapsule kCapsule{{0, 0, 0}, {0, 0, 4}, 1};
// Given by its corners: x from 1 to 3, y and z from -1 to 1.
const KxAABB kBox{{1, -1, -1}, {3, 1, 1}};
const f32 kC = std::sqrt(0.75f);  // chord half-length 0.5 off a unit sphere's centre

// A line has no start, so t is signed and a hit behind `from` still counts. rec1's normal points
// to the centre and its travel equals t; rec2 has the opposite normal and travel 0. The tangent
// row has offset (1, 0, -5) from the centre: 5 * 5 - (26 - 1) = 0, and a zero discriminant must
// count as a hit, at t = 5.
TEST(GeomLineHit, LineSphere) {
  const Row rows[] = {
      {"entry", {0, 0, 0}, {0, 0, 1}, true, 4, {{0, 0, 4}, {0, 0, 1}, 0, 4, true}, {{0, 0, 4}, {0, 0, -1}, 0, 0, true}},
      // From beyond the sphere: the entry along dir, behind `from`.
      {"beyond", {0, 0, 10}, {0, 0, 1}, true, -6, {{0, 0, 4}, {0, 0, 1}, 0, -6, true}, {{0, 0, 4}, {0, 0, -1}, 0, 0, true}},
      {"tangent", {1, 0, 0}, {0, 0, 1}, true, 5, {{1, 0, 5}, {-1, 0, 0}, 0, 5, true}, {{1, 0, 5}, {1, 0, 0}, 0, 0, true}},
      {"miss", {1.5f, 0, 0}, {0, 0, 1}, false, 0, {}, {}},
  };
  runRows(rows, std::size(rows), [](KxVector3 f, KxVector3 d, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitLineSphere({f, d}, kSphere, t, a, b);
  });
}

// The "beyond" start that gives t = -6 for the line is a miss for the ray, since both crossings
// lie behind it.
TEST(GeomLineHit, RaySphere) {
  const Row rows[] = {
      {"entry", {0, 0, 0}, {0, 0, 1}, true, 4, {{0, 0, 4}, {0, 0, 1}, 0, 4, true}, {{0, 0, 4}, {0, 0, -1}, 0, 0, true}},
      // From inside: the exit point, rec1 still towards the centre.
      {"inside", {0, 0, 5}, {0, 0, 1}, true, 1, {{0, 0, 6}, {0, 0, -1}, 0, 1, true}, {{0, 0, 6}, {0, 0, 1}, 0, 0, true}},
      {"away", {0, 0, 0}, {0, 0, -1}, false, 0, {}, {}},
      {"beyond", {0, 0, 10}, {0, 0, 1}, false, 0, {}, {}},
  };
  runRows(rows, std::size(rows), [](KxVector3 f, KxVector3 d, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitRaySphere({f, d}, kSphere, t, a, b);
  });
}

// The flag picks the crossing: false gives the near one at t = 4, true the far one at t = 6. The
// normals are turned round from getHitRaySphere: here rec1's points away from the centre and
// rec2's towards it, at both crossings. A caller that swaps one function for the other must flip
// them.
TEST(GeomLineHit, RayCapSphereTakesEitherCrossing) {
  const Row nearRows[] = {
      {"near", {0, 0, 0}, {0, 0, 1}, true, 4, {{0, 0, 4}, {0, 0, -1}, 0, 4, true}, {{0, 0, 4}, {0, 0, 1}, 0, 0, true}},
      // No sign test: the crossing behind the start.
      {"behind", {0, 0, 10}, {0, 0, 1}, true, -6, {{0, 0, 4}, {0, 0, -1}, 0, -6, true}, {{0, 0, 4}, {0, 0, 1}, 0, 0, true}},
  };
  runRows(nearRows, std::size(nearRows), [](KxVector3 f, KxVector3 d, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitRayCapSphere({f, d}, kSphere, false, t, a, b);
  });
  const Row farRows[] = {
      {"far", {0, 0, 0}, {0, 0, 1}, true, 6, {{0, 0, 6}, {0, 0, 1}, 0, 6, true}, {{0, 0, 6}, {0, 0, -1}, 0, 0, true}},
  };
  runRows(farRows, std::size(farRows), [](KxVector3 f, KxVector3 d, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitRayCapSphere({f, d}, kSphere, true, t, a, b);
  });
}

TEST(GeomLineHit, RayCapsule) {
  const Row rows[] = {
      {"side", {-5, 0, 2}, {1, 0, 0}, true, 4, {{-1, 0, 2}, {1, 0, 0}, 0, 4, true}, {{-1, 0, 2}, {-1, 0, 0}, 0, 2, true}},
      {"inside across", {0, 0, 2}, {1, 0, 0}, true, 1, {{1, 0, 2}, {-1, 0, 0}, 0, 1, true}, {{1, 0, 2}, {1, 0, 0}, 0, 2, true}},
      // Across the cap sphere of p1, 0.5 above the axis end.
      {"cap", {-5, 0, 4.5f}, {1, 0, 0}, true, 5 - kC,
       {{-kC, 0, 4.5f}, {kC, 0, -0.5f}, 0, 5 - kC, true}, {{-kC, 0, 4.5f}, {-kC, 0, 0.5f}, 0, 4, true}},
      // Along the axis: from inside the far cap, from outside the near one.
      {"axis inside", {0, 0, 2}, {0, 0, 1}, true, 3, {{0, 0, 5}, {0, 0, -1}, 0, 3, true}, {{0, 0, 5}, {0, 0, 1}, 0, 4, true}},
      {"axis inside back", {0, 0, 2}, {0, 0, -1}, true, 3, {{0, 0, -1}, {0, 0, 1}, 0, 3, true}, {{0, 0, -1}, {0, 0, -1}, 0, 0, true}},
      {"axis outside", {0, 0, -3}, {0, 0, 1}, true, 2, {{0, 0, -1}, {0, 0, 1}, 0, 2, true}, {{0, 0, -1}, {0, 0, -1}, 0, 0, true}},
      {"axis beyond", {0, 0, 8}, {0, 0, 1}, false, 0, {}, {}},
      {"miss", {-5, 2, 2}, {1, 0, 0}, false, 0, {}, {}},
      {"away", {-5, 0, 2}, {-1, 0, 0}, false, 0, {}, {}},
  };
  runRows(rows, std::size(rows), [](KxVector3 f, KxVector3 d, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitRayCapsule({f, d}, kCapsule, t, a, b);
  });
}

// The answer is the point where the line enters along dir, wherever `from` lies. In "axis
// backwards" the line runs down the z axis, so it enters at the top, z = 5, which is 3 behind the
// start at z = 2, hence t = -3.
TEST(GeomLineHit, LineCapsule) {
  const Row rows[] = {
      {"side", {-5, 0, 2}, {1, 0, 0}, true, 4, {{-1, 0, 2}, {1, 0, 0}, 0, 4, true}, {{-1, 0, 2}, {-1, 0, 0}, 0, 2, true}},
      // The near side behind `from`: a negative signed distance.
      {"side behind", {5, 0, 2}, {1, 0, 0}, true, -6, {{-1, 0, 2}, {1, 0, 0}, 0, -6, true}, {{-1, 0, 2}, {-1, 0, 0}, 0, 2, true}},
      {"cap", {-5, 0, 4.5f}, {1, 0, 0}, true, 5 - kC,
       {{-kC, 0, 4.5f}, {kC, 0, -0.5f}, 0, 5 - kC, true}, {{-kC, 0, 4.5f}, {-kC, 0, 0.5f}, 0, 4, true}},
      {"axis", {0, 0, -3}, {0, 0, 1}, true, 2, {{0, 0, -1}, {0, 0, 1}, 0, 2, true}, {{0, 0, -1}, {0, 0, -1}, 0, 0, true}},
      // Along the axis from past the capsule: still the entry cap, behind `from`
      // (taking the cap by the shifted start's k would land inside, on the axis).
      {"axis beyond", {0, 0, 10}, {0, 0, 1}, true, -11, {{0, 0, -1}, {0, 0, 1}, 0, -11, true}, {{0, 0, -1}, {0, 0, -1}, 0, 0, true}},
      {"axis backwards", {0, 0, 2}, {0, 0, -1}, true, -3, {{0, 0, 5}, {0, 0, -1}, 0, -3, true}, {{0, 0, 5}, {0, 0, 1}, 0, 4, true}},
      {"miss", {-5, 2, 2}, {1, 0, 0}, false, 0, {}, {}},
  };
  runRows(rows, std::size(rows), [](KxVector3 f, KxVector3 d, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitLineCapsule({f, d}, kCapsule, t, a, b);
  });
}

// Coincident end points: the sphere test's answer byte for byte.
TEST(GeomLineHit, ZeroLengthCapsuleIsItsSphere) {
  // Same centre and radius as kSphere. The axis has length 0 and thus no direction, so the capsule
  // tests can't divide by its length here.
  const KxCapsule point{{0, 0, 5}, {0, 0, 5}, 1};
  const KxVector3 dirs[] = {{0, 0, 1}, {0, 0, -1}, {0.6f, 0, 0.8f}};
  // One start outside, one at the centre and one beyond the sphere and off the z axis, so hits
  // from outside, hits from inside and misses are all compared.
  const KxVector3 froms[] = {{0, 0, 0}, {0, 0, 5}, {0.5f, 0, 10}};
  for (const KxVector3& f : froms)
    for (const KxVector3& d : dirs) {
      for (int line = 0; line < 2; ++line) {
        // All four records start from the same marker values. Misses are compared too, so an
        // output that one function writes and the other leaves alone shows up as a difference.
        KxContactInfo a = kxgeomtest::poisoned(), b = a, wa = a, wb = a;
        f32 t = kxgeomtest::poisonedFloat(), wt = t;
        const bool got = line ? getHitLineCapsule({f, d}, point, &t, &a, &b) : getHitRayCapsule({f, d}, point, &t, &a, &b);
        const bool want = line ? getHitLineSphere({f, d}, kSphere, &wt, &wa, &wb) : getHitRaySphere({f, d}, kSphere, &wt, &wa, &wb);
        EXPECT_EQ(got, want);
        // Compared bit for bit, without a tolerance: the two calls must give the same float, and
        // an untouched t must match an untouched wt.
        EXPECT_TRUE(kxgeomtest::samebits(t, wt));
        EXPECT_TRUE(kxgeomtest::sameRecord(a, wa) && kxgeomtest::sameRecord(b, wb));
      }
    }
}

// A hit's travel in rec1 repeats t, also when dir is not of unit length: "long dir" covers the 3
// units to the face x = 1 in 1.5 steps of length 2. A start on a face leaves through the exit
// face, so from x = 1 the answer is 0 going out but 2 going in, at x = 3. Touching just an edge of
// the box is a hit.
TEST(GeomLineHit, RayAABB) {
  const Row rows[] = {
      {"entry", {-2, 0, 0}, {1, 0, 0}, true, 3, {{1, 0, 0}, {1, 0, 0}, 0, 3, true}, {{1, 0, 0}, {-1, 0, 0}, 0, 0, true}},
      // From inside: the exit face, rec1's normal back into the box.
      {"inside", {2, 0, 0}, {1, 0, 0}, true, 1, {{3, 0, 0}, {-1, 0, 0}, 0, 1, true}, {{3, 0, 0}, {1, 0, 0}, 0, 0, true}},
      // On a face counts as inside.
      {"on face out", {1, 0, 0}, {-1, 0, 0}, true, 0, {{1, 0, 0}, {1, 0, 0}, 0, 0, true}, {{1, 0, 0}, {-1, 0, 0}, 0, 0, true}},
      {"on face in", {1, 0, 0}, {1, 0, 0}, true, 2, {{3, 0, 0}, {-1, 0, 0}, 0, 2, true}, {{3, 0, 0}, {1, 0, 0}, 0, 0, true}},
      {"grazing edge", {-2, 1, 1}, {1, 0, 0}, true, 3, {{1, 1, 1}, {1, 0, 0}, 0, 3, true}, {{1, 1, 1}, {-1, 0, 0}, 0, 0, true}},
      // Zero x component: the x face is passed by the plane test's parallel rule.
      {"zero component", {-2, -3, 0}, {0, 1, 0}, false, 0, {}, {}},
      {"zero component hit", {2, -3, 0}, {0, 1, 0}, true, 2, {{2, -1, 0}, {0, 1, 0}, 0, 2, true}, {{2, -1, 0}, {0, -1, 0}, 0, 0, true}},
      {"away", {-2, 0, 0}, {-1, 0, 0}, false, 0, {}, {}},
      // Not of unit length: the parameter is in units of dir.
      {"long dir", {-2, 0, 0}, {2, 0, 0}, true, 1.5f, {{1, 0, 0}, {1, 0, 0}, 0, 1.5f, true}, {{1, 0, 0}, {-1, 0, 0}, 0, 0, true}},
  };
  runRows(rows, std::size(rows), [](KxVector3 f, KxVector3 d, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitRayAABB({f, d}, kBox, t, a, b);
  });
}

// The line test writes no parameter; rec1's travel is the signed distance.
TEST(GeomLineHit, LineAABBReportsTheEntryAlsoBehind) {
  // The entry face for a line along +x is x = 1, so the signed distance is 1 - from.x: 3, -1 and
  // -4.
  struct {
    KxVector3 from;
    f32 toi;
  } rows[] = {{{-2, 0, 0}, 3}, {{2, 0, 0}, -1}, {{5, 0, 0}, -4}};
  for (const auto& row : rows) {
    KxContactInfo a = kxgeomtest::poisoned(), b = a;
    f32 t = kxgeomtest::poisonedFloat();
    ASSERT_TRUE(getHitLineAABB({row.from, {1, 0, 0}}, kBox, &t, &a, &b));
    // The marker must survive even though a pointer was passed: callers read the distance from
    // rec1.
    EXPECT_TRUE(kxgeomtest::isPoisoned(t));
    expectRecord(a, {{1, 0, 0}, {1, 0, 0}, 0, row.toi, true});
    expectRecord(b, {{1, 0, 0}, {-1, 0, 0}, 0, 0, true});
  }
}

// A box turned a quarter about z answers as the world box it covers.
TEST(GeomLineHit, OrientedBoxAsItsWorldBox) {
  // The first matrix row sends the box's x axis to world y and the second sends its y axis to
  // world -x, so the half sizes 1, 2, 3 become 2 in x, 1 in y and 3 in z. With the translation to
  // z = 5 in the last row this gives the corners of `world`.
  const KxOBB obb{KxMatrix(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1), {1, 2, 3}};
  const KxAABB world{{-2, -1, 2}, {2, 1, 8}};
  // The third ray starts inside the box. The last two miss as rays and as lines: one stays at y =
  // 3, the other reaches z = 2 only after 7.5 units, when y is already 5.
  const KxRay rays[] = {{{-5, 0, 5}, {1, 0, 0}}, {{0, -5, 5}, {0, 1, 0}}, {{0.5f, 0.5f, 5}, {0, 0, -1}},
                        {{-5, 3, 5}, {1, 0, 0}}, {{1, 0.5f, -4}, {0, 0.6f, 0.8f}}};
  for (const KxRay& r : rays) {
    for (int line = 0; line < 2; ++line) {
      KxContactInfo a, b, wa, wb;
      // Both start at 0 because the box line test leaves its parameter unwritten. In the line pass
      // wt therefore stays 0, and t has to be 0 as well.
      f32 t = 0, wt = 0;
      const bool got = line ? getHitLineOBB({r.from, r.dir}, obb, &t, &a, &b) : getHitRayOBB(r, obb, &t, &a, &b);
      const bool want = line ? getHitLineAABB({r.from, r.dir}, world, &wt, &wa, &wb) : getHitRayAABB(r, world, &wt, &wa, &wb);
      ASSERT_EQ(got, want);
      if (!got) continue;
      EXPECT_NEAR(t, wt, 1e-5f);
      // Checked with a tolerance and not by bits, because turning the ray into the box's frame and
      // back may round.
      expectRecord(a, {wa.mPos, wa.mNormal, 0, wa.mTravel, true});
      expectRecord(b, {wb.mPos, wb.mNormal, 0, wb.mTravel, true});
    }
  }
}

TEST(GeomLineHit, Planes) {
  // The plane is n.p + d = 0, so a fourth value of -4 puts it at z = 4.
  const KxPlane plane{0, 0, 1, -4};
  // For a line, rec2 carries the plane's own normal from either side and has travel 0. The ray
  // table below differs in both points: its normals depend on the side the ray comes from, and
  // both records carry t.
  const Row lineRows[] = {
      {"entry", {0, 0, 0}, {0, 0, 1}, true, 4, {{0, 0, 4}, {0, 0, -1}, 0, 4, true}, {{0, 0, 4}, {0, 0, 1}, 0, 0, true}},
      {"behind", {0, 0, 10}, {0, 0, 1}, true, -6, {{0, 0, 4}, {0, 0, -1}, 0, -6, true}, {{0, 0, 4}, {0, 0, 1}, 0, 0, true}},
      {"in plane", {0, 0, 4}, {1, 0, 0}, false, 0, {}, {}},
  };
  runRows(lineRows, std::size(lineRows), [&](KxVector3 f, KxVector3 d, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitLinePlane({f, d}, plane, t, a, b);
  });
  // Starts at 1 so that the 0 must have been written by the call.
  f32 t = 1;
  // The start is 1e-8 above the plane z = 0, so plain division would give -1e-8 / 0.8 = -1.25e-8.
  // The exact comparison below requires such a tiny value to come out as 0.
  EXPECT_TRUE(getHitLinePlane({{0, 0, 1e-8f}, {0, 0.6f, 0.8f}}, {0, 0, 1, 0}, &t, nullptr, nullptr));
  EXPECT_EQ(t, 0.0f);

  // rec1's normal points the way the ray is going and rec2's back towards the start, whichever
  // side that is.
  const Row rayRows[] = {
      {"below", {0, 0, 0}, {0, 0, 1}, true, 4, {{0, 0, 4}, {0, 0, 1}, 0, 4, true}, {{0, 0, 4}, {0, 0, -1}, 0, 4, true}},
      {"above", {0, 0, 10}, {0, 0, -1}, true, 6, {{0, 0, 4}, {0, 0, -1}, 0, 6, true}, {{0, 0, 4}, {0, 0, 1}, 0, 6, true}},
      {"away", {0, 0, 0}, {0, 0, -1}, false, 0, {}, {}},
      {"parallel", {0, 0, 0}, {1, 0, 0}, false, 0, {}, {}},
      // Not of unit length: half the distance.
      {"long dir", {0, 0, 0}, {0, 0, 2}, true, 2, {{0, 0, 4}, {0, 0, 1}, 0, 2, true}, {{0, 0, 4}, {0, 0, -1}, 0, 2, true}},
  };
  runRows(rayRows, std::size(rayRows), [&](KxVector3 f, KxVector3 d, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitRayPlane({f, d}, plane, t, a, b);
  });

  // This plane has just an offset, and -2 puts it at y = 2. The "flat" ray climbs 0.0005 per unit
  // and would meet it at t = 4000; so small a slope counts as parallel, hence a miss.
  const Row xzRows[] = {
      {"below", {1, 0, 1}, {0, 1, 0}, true, 2, {{1, 2, 1}, {0, 1, 0}, 0, 2, true}, {{1, 2, 1}, {0, -1, 0}, 0, 2, true}},
      {"flat", {1, 0, 1}, {1, 0.0005f, 0}, false, 0, {}, {}},
  };
  runRows(xzRows, std::size(xzRows), [&](KxVector3 f, KxVector3 d, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitRayPlaneXZ({f, d}, {-2}, t, a, b);
  });
}

TEST(GeomLineHit, Triangles) {
  // A right triangle in the plane z = 0 with legs of 4. An edge product is the distance to the
  // edge times the edge's length, so the tolerance of 0.01 allows 0.0025 outside a leg: 0.002 * 4
  // = 0.008 is in, 0.003 * 4 = 0.012 is out.
  const KxTriangle tri{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
  const Row rayRows[] = {
      {"face", {1, 1, 5}, {0, 0, -1}, true, 5, {{1, 1, 0}, {0, 0, -1}, 0, 5, true}, {{1, 1, 0}, {0, 0, 1}, 0, 5, true}},
      // 0.002 outside the edge p0-p1 is 0.008 in edge-product units: inside.
      {"tolerance in", {1, -0.002f, 5}, {0, 0, -1}, true, 5, {{1, -0.002f, 0}, {0, 0, -1}, 0, 5, true}, {{1, -0.002f, 0}, {0, 0, 1}, 0, 5, true}},
      {"tolerance out", {1, -0.003f, 5}, {0, 0, -1}, false, 0, {}, {}},
      {"away", {1, 1, 5}, {0, 0, 1}, false, 0, {}, {}},
  };
  runRows(rayRows, std::size(rayRows), [&](KxVector3 f, KxVector3 d, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitRayTriangle({f, d}, tri, t, a, b);
  });
  // Unlike the ray test, the line test accepts a triangle behind `from` and gives rec2 a travel of
  // 0. The "outside" row meets the plane at (3, 3), beyond the slanted edge x + y = 4.
  const Row lineRows[] = {
      {"behind", {1, 1, -5}, {0, 0, -1}, true, -5, {{1, 1, 0}, {0, 0, -1}, 0, -5, true}, {{1, 1, 0}, {0, 0, 1}, 0, 0, true}},
      {"outside", {3, 3, 5}, {0, 0, -1}, false, 0, {}, {}},
  };
  runRows(lineRows, std::size(lineRows), [&](KxVector3 f, KxVector3 d, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitLineTriangle({f, d}, tri, t, a, b);
  });
}

// A null output is never written; with every output null the answer stands.
TEST(GeomLineHit, NullOutputs) {
  // These inputs hit in the tables above. The capsule calls go through a cap and along the axis,
  // so the null checks are exercised away from the plain side hit.
  EXPECT_TRUE(getHitRayAABB({{-2, 0, 0}, {1, 0, 0}}, kBox, nullptr, nullptr, nullptr));
  EXPECT_TRUE(getHitRayCapsule({{-5, 0, 4.5f}, {1, 0, 0}}, kCapsule, nullptr, nullptr, nullptr));
  EXPECT_TRUE(getHitLineCapsule({{0, 0, -3}, {0, 0, 1}}, kCapsule, nullptr, nullptr, nullptr));
  EXPECT_TRUE(getHitRayTriangle({{1, 1, 5}, {0, 0, -1}}, {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, nullptr, nullptr, nullptr));
}

// ---- Seeded random rays against double-precision references, away from
// tangency and from starts on the surface.

struct D {
  // The references work in double so that their rounding errors stay far below those of the f32
  // code they judge.
  double x, y, z;
};
// Widening f32 to double is exact, so the reference sees the very same ray and shape as the
// engine.
D d(const KxVector3& v) { return {v.x, v.y, v.z}; }
D operator-(D a, D b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D operator+(D a, D b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D operator*(D a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(D a, D b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D cross(D a, D b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// A reference answer: hit, parameter, or skip (too close to call).
struct Ref {
  // The order of the fields matters to the returns below: {true} means skip, {false, true, t} is a
  // hit and {} is a miss.
  bool skip = false, hit = false;
  double t = 0;
};

// Ray o + t dir (unit) against a sphere: the first crossing at t >= 0.
Ref refSphere(D o, D dir, D c, double r) {
  const D m = o - c;
  // With a unit dir the crossings solve t^2 + 2bt + cc = 0, so t = -b -/+ sqrt(disc). The sign of
  // cc tells whether the start is inside. From the origin along z towards kSphere: b = -5, cc =
  // 24, disc = 1, so t is 4 or 6.
  const double b = dot(m, dir), cc = dot(m, m) - r * r, disc = b * b - cc;
  Ref out;
  // Near tangency or with a start near the surface, f32 rounding alone can turn a hit into a miss
  // or swap entry and exit.
  if (std::fabs(disc) < 1e-2 || std::fabs(cc) < 1e-2) return {true};
  if (disc < 0) return out;
  const double s = std::sqrt(disc);
  // Inside, cc < 0 makes the roots differ in sign, so the larger one is the exit ahead.
  if (cc < 0) return {false, true, -b + s};
  // Outside, both roots have the same sign, so a negative near root means that the whole sphere
  // lies behind.
  if (-b - s >= 0) return {false, true, -b - s};
  return out;
}

// Capsule: the least t >= 0 over the side of the cylinder and both cap spheres.
Ref refCapsule(D o, D dir, D p0, D p1, double r) {
  const D A = p1 - p0;
  const double len = std::sqrt(dot(A, A));
  // Needs a length above 0; the capsule test drops axes shorter than 0.5 before it calls this.
  const D An = A * (1 / len);
  // Not clamped: below 0 before p0, above len beyond p1. The side and cap checks below depend on
  // seeing those values.
  auto axialOf = [&](D p) { return dot(p - p0, An); };
  auto distAxis = [&](D p) {
    const double k = std::clamp(axialOf(p), 0.0, len);
    const D q = p - (p0 + An * k);
    return std::sqrt(dot(q, q));
  };
  if (std::fabs(distAxis(o) - r) < 1e-2) return {true};
  double best = 1e300;
  bool any = false;
  // Keeps the least t that is not negative, so the order in which side and caps offer their
  // crossings does not matter.
  auto take = [&](double t) {
    if (t >= 0 && t < best) best = t, any = true;
  };
  // Side: |(m + t dir) x An|^2 = r^2.
  const D m = o - p0, mc = cross(m, An), dc = cross(dir, An);
  const double a = dot(dc, dc), b = dot(mc, dc), c = dot(mc, mc) - r * r;
  // a is the squared sine of the angle between ray and axis. For a parallel ray it is 0, which
  // would break the division below, and such a ray can leave or enter only through the caps.
  if (a > 1e-12) {
    const double disc = b * b - a * c;
    // disc / a equals r^2 minus the squared least distance between the two lines, so this drops
    // rays that barely cut the side, whatever their angle.
    if (disc >= 0 && disc < 1e-4 * a) return {true};
    if (disc >= 0) {
      for (double t : {(-b - std::sqrt(disc)) / a, (-b + std::sqrt(disc)) / a}) {
        const double k = axialOf(o + dir * t);
        // Right at the seam, side and cap are equally good answers.
        if (std::fabs(k) < 1e-3 || std::fabs(k - len) < 1e-3) return {true};
        // The quadratic is for an endless cylinder; crossings past either end belong to the caps.
        if (k > 0 && k < len) take(t);
      }
    }
  }
  for (int e = 0; e < 2; ++e) {
    const D c0 = e ? p1 : p0;
    const D mm = o - c0;
    const double bb = dot(mm, dir), cc = dot(mm, mm) - r * r, disc = bb * bb - cc;
    if (std::fabs(disc) < 1e-2 && disc > -1e-2) return {true};
    if (disc < 0) continue;
    for (double t : {-bb - std::sqrt(disc), -bb + std::sqrt(disc)}) {
      const double k = axialOf(o + dir * t);
      // Just the outer half of each cap sphere is surface; the inner half lies inside the capsule.
      // For kCapsule and a ray up the axis from z = -3, the sphere of p0 is crossed at z = -1 and
      // z = 1: the first is kept with t = 2, the second dropped.
      if (e ? k >= len : k <= 0) take(t);
    }
  }
  return {false, any, best};
}

// Slabs: the entry from outside, the exit from inside.
Ref refBox(D o, D dir, D lo, D hi) {
  double t0 = -1e300, t1 = 1e300;
  const double O[3] = {o.x, o.y, o.z}, V[3] = {dir.x, dir.y, dir.z}, L[3] = {lo.x, lo.y, lo.z},
               H[3] = {hi.x, hi.y, hi.z};
  for (int k = 0; k < 3; ++k) {
    // A start near a face plane is too close to call, and a small direction component would make
    // the divisions below blow up.
    if (std::fabs(O[k] - L[k]) < 1e-3 || std::fabs(O[k] - H[k]) < 1e-3 || std::fabs(V[k]) < 1e-3) return {true};
    const double a = (L[k] - O[k]) / V[k], b = (H[k] - O[k]) / V[k];
    // min and max order the two crossings, so the direction's sign does not matter. t0 ends as the
    // last slab entered and t1 as the first one left, and the ray is in the box between them.
    t0 = std::max(t0, std::min(a, b));
    t1 = std::min(t1, std::max(a, b));
  }
  if (std::fabs(t1 - t0) < 1e-2) return {true};
  // t0 > t1 means one slab was left before another was entered; t1 < 0 means the box lies behind.
  if (t0 > t1 || t1 < 0) return {};
  return {false, true, t0 >= 0 ? t0 : t1};
}

// Two-sided ray-triangle by barycentric coordinates.
Ref refTriangle(D o, D dir, D p0, D p1, D p2) {
  const D e1 = p1 - p0, e2 = p2 - p0, n = cross(e1, e2);
  const double area2 = std::sqrt(dot(n, n));
  // The cosine of the angle between the ray and the normal; nearly edge-on rays and sliver
  // triangles are dropped.
  const double den = dot(n, dir) / area2;
  if (std::fabs(den) < 1e-2 || area2 < 1e-2) return {true};
  // n appears above and below, so neither its length nor its sign affects t, which makes the
  // reference two-sided.
  const double t = dot(n, p0 - o) / dot(n, dir);
  if (std::fabs(t) < 1e-3) return {true};
  if (t < 0) return {};
  const D p = o + dir * t;
  const D q = p - p0;
  const double d00 = dot(e1, e1), d01 = dot(e1, e2), d11 = dot(e2, e2), d20 = dot(q, e1), d21 = dot(q, e2);
  const double det = d00 * d11 - d01 * d01;
  // Solves q = v * e1 + w * e2 from its dot products with both edges. det is area2 squared, so the
  // area check above keeps it away from 0.
  const double v = (d11 * d20 - d01 * d21) / det, w = (d00 * d21 - d01 * d20) / det, u = 1 - v - w;
  // The engine's tolerance is 0.01 in edge-product units; stay well clear of it.
  const double band = 0.05 / area2;
  if (std::fabs(u) < band || std::fabs(v) < band || std::fabs(w) < band) return {true};
  return {false, u > 0 && v > 0 && w > 0, t};
}

// gtest builds a new fixture for each test, so each one starts from the same seed with its
// counters at 0, and running a single test gives it the same rays as a full run.
class RandomRays : public ::testing::Test {
 protected:
  std::mt19937 rng{193};
  f32 uni(f32 a, f32 b) { return std::uniform_real_distribution<f32>(a, b)(rng); }
  // The braces fix the drawing order as x, y, z; plain function arguments could be evaluated in
  // another order and change the cases.
  KxVector3 point(f32 s) { return {uni(-s, s), uni(-s, s), uni(-s, s)}; }
  // A start anywhere, aimed near `target` so that about half the rays hit.
  KxRay aimed(const KxVector3& target, f32 spread) {
    // Drawn from a cube of half size 10, so some starts fall inside the shape. The direction is
    // made unit length, which the references need.
    const KxVector3 from = point(10);
    return {from, (target + point(spread) - from).normalized()};
  }
  // The shared checks of a hit: parameter, opposite normals, point on the ray.
  void checkHit(const KxRay& ray, const Ref& ref, f32 t, const KxContactInfo& a, const KxContactInfo& b) {
    // Relative, since t grows with the distance to the shape; the position check below uses an
    // absolute 1e-3.
    EXPECT_TRUE(kxgeomtest::nearRel(t, ref.t, 1e-4)) << t << " vs " << ref.t;
    EXPECT_NEAR(a.mNormal.x, -b.mNormal.x, 1e-6f);
    EXPECT_NEAR(a.mNormal.y, -b.mNormal.y, 1e-6f);
    EXPECT_NEAR(a.mNormal.z, -b.mNormal.z, 1e-6f);
    kxgeomtest::expectNear(a.mPos, ray.from + ray.dir * t, 1e-3f);
    EXPECT_TRUE(a.mHit && b.mHit);
  }
  // Count the cases that were not skipped and the hits among them, so that a test can tell it
  // really compared something.
  int compared = 0, hits = 0;
};

TEST_F(RandomRays, Spheres) {
  for (int i = 0; i < 20000; ++i) {
    const KxSphere s{uni(-5, 5), uni(-5, 5), uni(-5, 5), uni(0.5f, 3)};
    const KxVector3 c(s.x, s.y, s.z);
    const KxRay ray = aimed(c, 3);
    const Ref ref = refSphere(d(ray.from), d(ray.dir), d(c), s.r);
    if (ref.skip) continue;
    KxContactInfo a, b;
    f32 t = 0;
    ++compared;
    // Stops at the first disagreement and prints the case number, which with the fixed seed finds
    // the same case again.
    ASSERT_EQ(getHitRaySphere(ray, s, &t, &a, &b), ref.hit) << i;
    if (!ref.hit) continue;
    ++hits;
    checkHit(ray, ref, t, a, b);
    EXPECT_NEAR((a.mPos - c).length(), s.r, 1e-3f);
  }
  // Fails if hits are too rare for the hit checks to mean much, and also if every case was
  // skipped, as 0 > 0 is false.
  EXPECT_GT(hits, compared / 5);
}

TEST_F(RandomRays, Capsules) {
  for (int i = 0; i < 20000; ++i) {
    const KxCapsule k{point(5), point(5), uni(0.5f, 2)};
    if ((k.p1 - k.p0).length() < 0.5f) continue;
    const KxRay ray = aimed((k.p0 + k.p1) * 0.5f, 3);
    const KxVector3 An = (k.p1 - k.p0).normalized();
    // Drops rays within about 8 degrees of the axis, where the cosine exceeds 0.99.
    if (1 - std::fabs(An.dot(ray.dir)) < 0.01f) continue;  // the parallel band has rows of its own
    const Ref ref = refCapsule(d(ray.from), d(ray.dir), d(k.p0), d(k.p1), k.r);
    if (ref.skip) continue;
    KxContactInfo a, b;
    f32 t = 0;
    ++compared;
    ASSERT_EQ(getHitRayCapsule(ray, k, &t, &a, &b), ref.hit) << i;
    if (!ref.hit) continue;
    ++hits;
    checkHit(ray, ref, t, a, b);
    f32 along = 0;
    const KxLineSegment axis{k.p0, k.p1};
    // getClosestPointSegment returns a squared distance, hence the root, and writes the position
    // along the axis, which rec2's travel must equal.
    const f32 dist = std::sqrt(getClosestPointSegment(axis, a.mPos, &along));
    EXPECT_NEAR(dist, k.r, 1e-3f);
    EXPECT_NEAR(b.mTravel, along, 1e-3f);
  }
  EXPECT_GT(hits, compared / 5);
}

TEST_F(RandomRays, Boxes) {
  for (int i = 0; i < 20000; ++i) {
    // p is the centre and e the half sizes, each at least 0.2, so no box is flat.
    const KxVector3 p = point(5), e{uni(0.2f, 3), uni(0.2f, 3), uni(0.2f, 3)};
    const KxAABB box{p - e, p + e};
    const KxRay ray = aimed(p, 3);
    const Ref ref = refBox(d(ray.from), d(ray.dir), d(box.minpos), d(box.maxpos));
    if (ref.skip) continue;
    KxContactInfo a, b;
    f32 t = 0;
    ++compared;
    ASSERT_EQ(getHitRayAABB(ray, box, &t, &a, &b), ref.hit) << i;
    if (!ref.hit) continue;
    ++hits;
    checkHit(ray, ref, t, a, b);
    // On the face that rec2's normal names.
    const KxVector3 n = b.mNormal;
    // The normal is a unit axis, so the sum of its components gives its sign and picks the corner
    // on that face. For (-1, 0, 0) and a box starting at x = 1, face is -1, and a hit at x = 1
    // gives the same product.
    const f32 face = n.dot(n.x + n.y + n.z > 0 ? box.maxpos : box.minpos);
    EXPECT_NEAR(n.dot(a.mPos), face, 1e-3f);
  }
  EXPECT_GT(hits, compared / 5);
}

TEST_F(RandomRays, Triangles) {
  for (int i = 0; i < 20000; ++i) {
    const KxTriangle tri{point(5), point(5), point(5)};
    const KxRay ray = aimed((tri.p0 + tri.p1 + tri.p2) * (1.0f / 3), 2);
    const Ref ref = refTriangle(d(ray.from), d(ray.dir), d(tri.p0), d(tri.p1), d(tri.p2));
    if (ref.skip) continue;
    KxContactInfo a, b;
    f32 t = 0;
    ++compared;
    ASSERT_EQ(getHitRayTriangle(ray, tri, &t, &a, &b), ref.hit) << i;
    if (!ref.hit) continue;
    ++hits;
    checkHit(ray, ref, t, a, b);
    const KxVector3 n = (tri.p1 - tri.p0).cross(tri.p2 - tri.p0).normalized();
    // Confirms just that the point lies in the triangle's plane; whether it is within the edges
    // was settled by the comparison with the reference.
    EXPECT_NEAR(n.dot(a.mPos - tri.p0), 0, 1e-3f);
  }
  EXPECT_GT(hits, compared / 5);
}

}  // namespace
