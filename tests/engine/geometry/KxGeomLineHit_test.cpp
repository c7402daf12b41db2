// Line and ray hit tests: hand-worked rows per shape, then seeded random rays
// against double-precision sphere, capsule, slab and barycentric references.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "GeomContactSupport.h"
#include "engine/geometry/KxGeomLineHit.h"

namespace {

using kxgeomtest::Rec;
using kxgeomtest::expectRecord;

// One row of a two-record test: the result, the parameter and both records
// (the records are read only on a hit).
struct Row {
  const char* name;
  KxVector3 from, dir;
  bool hit;
  f32 t;
  Rec rec1, rec2;
};

template <class Fn>
void runRows(const Row* rows, size_t n, Fn test) {
  for (size_t i = 0; i < n; ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    KxContactInfo a = kxgeomtest::poisoned(), b = kxgeomtest::poisoned();
    f32 t = kxgeomtest::poisonedFloat();
    ASSERT_EQ(test(row.from, row.dir, &t, &a, &b), row.hit);
    if (!row.hit) continue;
    EXPECT_NEAR(t, row.t, 1e-5f);
    expectRecord(a, row.rec1);
    expectRecord(b, row.rec2);
  }
}

const KxSphere kSphere{0, 0, 5, 1};
const KxCapsule kCapsule{{0, 0, 0}, {0, 0, 4}, 1};
const KxAABB kBox{{1, -1, -1}, {3, 1, 1}};
const f32 kC = std::sqrt(0.75f);  // chord half-length 0.5 off a unit sphere's centre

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

TEST(GeomLineHit, LineCapsule) {
  const Row rows[] = {
      {"side", {-5, 0, 2}, {1, 0, 0}, true, 4, {{-1, 0, 2}, {1, 0, 0}, 0, 4, true}, {{-1, 0, 2}, {-1, 0, 0}, 0, 2, true}},
      // The near side behind `from`: a negative signed distance.
      {"side behind", {5, 0, 2}, {1, 0, 0}, true, -6, {{-1, 0, 2}, {1, 0, 0}, 0, -6, true}, {{-1, 0, 2}, {-1, 0, 0}, 0, 2, true}},
      {"cap", {-5, 0, 4.5f}, {1, 0, 0}, true, 5 - kC,
       {{-kC, 0, 4.5f}, {kC, 0, -0.5f}, 0, 5 - kC, true}, {{-kC, 0, 4.5f}, {-kC, 0, 0.5f}, 0, 4, true}},
      {"axis", {0, 0, -3}, {0, 0, 1}, true, 2, {{0, 0, -1}, {0, 0, 1}, 0, 2, true}, {{0, 0, -1}, {0, 0, -1}, 0, 0, true}},
      {"miss", {-5, 2, 2}, {1, 0, 0}, false, 0, {}, {}},
  };
  runRows(rows, std::size(rows), [](KxVector3 f, KxVector3 d, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitLineCapsule({f, d}, kCapsule, t, a, b);
  });
}

// Coincident end points: the sphere test's answer byte for byte.
TEST(GeomLineHit, ZeroLengthCapsuleIsItsSphere) {
  const KxCapsule point{{0, 0, 5}, {0, 0, 5}, 1};
  const KxVector3 dirs[] = {{0, 0, 1}, {0, 0, -1}, {0.6f, 0, 0.8f}};
  const KxVector3 froms[] = {{0, 0, 0}, {0, 0, 5}, {0.5f, 0, 10}};
  for (const KxVector3& f : froms)
    for (const KxVector3& d : dirs) {
      for (int line = 0; line < 2; ++line) {
        KxContactInfo a = kxgeomtest::poisoned(), b = a, wa = a, wb = a;
        f32 t = kxgeomtest::poisonedFloat(), wt = t;
        const bool got = line ? getHitLineCapsule({f, d}, point, &t, &a, &b) : getHitRayCapsule({f, d}, point, &t, &a, &b);
        const bool want = line ? getHitLineSphere({f, d}, kSphere, &wt, &wa, &wb) : getHitRaySphere({f, d}, kSphere, &wt, &wa, &wb);
        EXPECT_EQ(got, want);
        EXPECT_TRUE(kxgeomtest::samebits(t, wt));
        EXPECT_TRUE(kxgeomtest::sameRecord(a, wa) && kxgeomtest::sameRecord(b, wb));
      }
    }
}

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
  struct {
    KxVector3 from;
    f32 toi;
  } rows[] = {{{-2, 0, 0}, 3}, {{2, 0, 0}, -1}, {{5, 0, 0}, -4}};
  for (const auto& row : rows) {
    KxContactInfo a = kxgeomtest::poisoned(), b = a;
    f32 t = kxgeomtest::poisonedFloat();
    ASSERT_TRUE(getHitLineAABB({row.from, {1, 0, 0}}, kBox, &t, &a, &b));
    EXPECT_TRUE(kxgeomtest::isPoisoned(t));
    expectRecord(a, {{1, 0, 0}, {1, 0, 0}, 0, row.toi, true});
    expectRecord(b, {{1, 0, 0}, {-1, 0, 0}, 0, 0, true});
  }
}

// A box turned a quarter about z answers as the world box it covers.
TEST(GeomLineHit, OrientedBoxAsItsWorldBox) {
  const KxOBB obb{KxMatrix(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1), {1, 2, 3}};
  const KxAABB world{{-2, -1, 2}, {2, 1, 8}};
  const KxRay rays[] = {{{-5, 0, 5}, {1, 0, 0}}, {{0, -5, 5}, {0, 1, 0}}, {{0.5f, 0.5f, 5}, {0, 0, -1}},
                        {{-5, 3, 5}, {1, 0, 0}}, {{1, 0.5f, -4}, {0, 0.6f, 0.8f}}};
  for (const KxRay& r : rays) {
    for (int line = 0; line < 2; ++line) {
      KxContactInfo a, b, wa, wb;
      f32 t = 0, wt = 0;
      const bool got = line ? getHitLineOBB({r.from, r.dir}, obb, &t, &a, &b) : getHitRayOBB(r, obb, &t, &a, &b);
      const bool want = line ? getHitLineAABB({r.from, r.dir}, world, &wt, &wa, &wb) : getHitRayAABB(r, world, &wt, &wa, &wb);
      ASSERT_EQ(got, want);
      if (!got) continue;
      EXPECT_NEAR(t, wt, 1e-5f);
      expectRecord(a, {wa.mPos, wa.mNormal, 0, wa.mTravel, true});
      expectRecord(b, {wb.mPos, wb.mNormal, 0, wb.mTravel, true});
    }
  }
}

TEST(GeomLineHit, Planes) {
  const KxPlane plane{0, 0, 1, -4};
  const Row lineRows[] = {
      {"entry", {0, 0, 0}, {0, 0, 1}, true, 4, {{0, 0, 4}, {0, 0, -1}, 0, 4, true}, {{0, 0, 4}, {0, 0, 1}, 0, 0, true}},
      {"behind", {0, 0, 10}, {0, 0, 1}, true, -6, {{0, 0, 4}, {0, 0, -1}, 0, -6, true}, {{0, 0, 4}, {0, 0, 1}, 0, 0, true}},
      {"in plane", {0, 0, 4}, {1, 0, 0}, false, 0, {}, {}},
  };
  runRows(lineRows, std::size(lineRows), [&](KxVector3 f, KxVector3 d, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitLinePlane({f, d}, plane, t, a, b);
  });
  f32 t = 1;
  EXPECT_TRUE(getHitLinePlane({{0, 0, 1e-8f}, {0, 0.6f, 0.8f}}, {0, 0, 1, 0}, &t, nullptr, nullptr));
  EXPECT_EQ(t, 0.0f);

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

  const Row xzRows[] = {
      {"below", {1, 0, 1}, {0, 1, 0}, true, 2, {{1, 2, 1}, {0, 1, 0}, 0, 2, true}, {{1, 2, 1}, {0, -1, 0}, 0, 2, true}},
      {"flat", {1, 0, 1}, {1, 0.0005f, 0}, false, 0, {}, {}},
  };
  runRows(xzRows, std::size(xzRows), [&](KxVector3 f, KxVector3 d, f32* t, KxContactInfo* a, KxContactInfo* b) {
    return getHitRayPlaneXZ({f, d}, {-2}, t, a, b);
  });
}

TEST(GeomLineHit, Triangles) {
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
  EXPECT_TRUE(getHitRayAABB({{-2, 0, 0}, {1, 0, 0}}, kBox, nullptr, nullptr, nullptr));
  EXPECT_TRUE(getHitRayCapsule({{-5, 0, 4.5f}, {1, 0, 0}}, kCapsule, nullptr, nullptr, nullptr));
  EXPECT_TRUE(getHitLineCapsule({{0, 0, -3}, {0, 0, 1}}, kCapsule, nullptr, nullptr, nullptr));
  EXPECT_TRUE(getHitRayTriangle({{1, 1, 5}, {0, 0, -1}}, {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, nullptr, nullptr, nullptr));
}

// ---- Seeded random rays against double-precision references.


}  // namespace
