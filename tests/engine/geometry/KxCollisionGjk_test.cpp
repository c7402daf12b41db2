// The GJK core: the registered settings objects, the simplex steps, the
// closest points a simplex implies, the triangle pair and the convex cast,
// by hand-made cases and against double-precision references on random
// shapes (fixed seeds).
#include "engine/geometry/KxCollisionGjk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

#include "engine/core/KxMemoryRoot.h"
#include "engine/geometry/KxCollisionMpr.h"
#include "engine/geometry/KxGeomTriangleContact.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/engine/geometry/GeomContactSupport.h"
#include "tests/engine/geometry/GeomDistanceReference.h"

namespace {

using kxgeomtest::expectNear;

// newInstance() hands back a raw pointer, so the test owns the object and releases it through the
// KxObject base.
struct Deleter {
  void operator()(KxObject* o) const { delete o; }
};

// Writes the slots directly instead of going through addVertex, so a test can also build simplexes
// that addVertex would refuse, such as the same point twice. mW stays equal to mA - mB in every
// slot, which is what a support point of two shapes has to satisfy.
KxGjkSimplex simplexOf(std::initializer_list<KxVector3> ws) {
  KxGjkSimplex s;
  s.reset(0.001f);
  u32 i = 0;
  for (const KxVector3& w : ws) {
    s.mW[i] = w;
    s.mA[i] = w + KxVector3(100, 0, 0);  // tags that travel with their vertex
    s.mB[i] = KxVector3(100, 0, 0);
    ++i;
  }
  s.mCount = i;
  return s;
}

// Each kept vertex still carries its own support points.
void expectPairedSupports(const KxGjkSimplex& s) {
  // mA is w shifted by 100, so it differs from vertex to vertex. A solve step that moved a vertex
  // to another slot without moving its mA along would break the first check.
  for (u32 i = 0; i < s.mCount; ++i) {
    expectNear(s.mA[i], s.mW[i] + KxVector3(100, 0, 0));
    expectNear(s.mB[i], {100, 0, 0});
  }
}

bool holds(const KxGjkSimplex& s, const KxVector3& w) {
  for (u32 i = 0; i < s.mCount; ++i)
    if (s.mW[i] == w) return true;
  return false;
}

}  // namespace

// ---- the settings objects ----

TEST(KxCollisionGjk, BothSettingsClassesAreRegisteredCollisionObjectsWithTheirFactoryValues) {
  const KxDTI* gjkRecord = KxDTI::findByName("KxCollisionGjk");
  const KxDTI* mprRecord = KxDTI::findByName("KxCollisionMpr");
  // Compares addresses: the lookup by name has to return the class's own static record, not an
  // equal copy. ASSERT, because the loop below dereferences both.
  ASSERT_EQ(gjkRecord, &KxCollisionGjk::DTI);
  ASSERT_EQ(mprRecord, &KxCollisionMpr::DTI);
  for (const KxDTI* r : {gjkRecord, mprRecord}) {
    EXPECT_EQ(r->getParent(), &KxObject::DTI);
    EXPECT_EQ(r->getCategory(), u32(KX_CATEGORY_COLLISION));
  }
  EXPECT_EQ(gjkRecord->getSize(), sizeof(KxCollisionGjk));
  EXPECT_EQ(mprRecord->getSize(), sizeof(KxCollisionMpr));

  // Both objects get their owner before the casts are checked, so a failing ASSERT further down
  // still frees them.
  std::unique_ptr<KxObject, Deleter> gjkObject(gjkRecord->newInstance()), mprObject(mprRecord->newInstance());
  auto* gjk = kxCast<KxCollisionGjk>(gjkObject.get());
  auto* mpr = kxCast<KxCollisionMpr>(mprObject.get());
  ASSERT_NE(gjk, nullptr);
  ASSERT_NE(mpr, nullptr);
  EXPECT_EQ(gjk->mMaxIteration, 64u);
  EXPECT_FLOAT_EQ(gjk->mTolerance, 0.002f);
  EXPECT_FLOAT_EQ(gjk->mPenetrationTolerance, 0.001f);
  EXPECT_FLOAT_EQ(gjk->mVertexTolerance, 0.001f);
  EXPECT_EQ(gjk->mSimplex.mCount, 0u);
  // No point has been offered yet, so mLast holds MAX. addVertex replaces it with each point
  // offered, accepted or not.
  EXPECT_EQ(gjk->mSimplex.mLast, KxVector3::MAX);
  EXPECT_TRUE(gjk->mSimplex.mNeedsUpdate);
  EXPECT_FALSE(gjk->mSimplex.mClosestValid);
  EXPECT_FLOAT_EQ(gjk->mSimplex.mVertexThreshold, 0.001f);
  EXPECT_EQ(gjk->getSubObject(), nullptr);
  // The base implementation hands back the object it was called on.
  EXPECT_EQ(gjk->onSimplexUpdate(gjk->mSimplex), gjk);
  EXPECT_FLOAT_EQ(mpr->mTolerance, 0.001f);
  EXPECT_EQ(mpr->mMaxIteration, 64u);
}

TEST(KxCollisionGjk, BuiltInPlaceWithTheCallersValues) {
  alignas(KxCollisionGjk) unsigned char storage[sizeof(KxCollisionGjk)];
  // Fills the storage with a non-zero pattern, so that a field gjkInit forgets to set shows up
  // instead of passing as a lucky zero.
  std::memset(storage, 0xa5, sizeof storage);
  // The last three values differ from each other, so mixing up the tolerance and the vertex
  // tolerance would be noticed below.
  KxCollisionGjk* g = gjkInit(reinterpret_cast<KxCollisionGjk*>(storage), 64, 0.75f, 0.001f, 0.002f);
  EXPECT_EQ(g->getDTI(), &KxCollisionGjk::DTI);
  EXPECT_FLOAT_EQ(g->mTolerance, 0.75f);
  EXPECT_FLOAT_EQ(g->mVertexTolerance, 0.002f);
  EXPECT_EQ(g->mSimplex.mCount, 0u);
  EXPECT_EQ(g->mSimplex.mV, KxVector3());
  // The object lives in a local array, so its destructor is called by hand and nothing is deleted.
  g->~KxCollisionGjk();
}

// ---- the simplex steps ----

TEST(KxGjkSimplex, AddVertexRefusesPointsThatAddNothing) {
  // The same threshold of 0.001 is measured differently as the simplex grows: per axis against one
  // vertex, as a squared distance against a segment, as a distance from the plane against a
  // triangle. Beside a segment it therefore reaches about 0.032: an offset of 0.03 gives 0.0009
  // and is refused, 0.04 gives 0.0016 and is added.
  const struct {
    std::initializer_list<KxVector3> before;
    KxVector3 w;
    bool added;
  } rows[] = {
      {{}, {5, 5, 5}, true},
      {{{1, 1, 1}}, {1.0005f, 0.9995f, 1.0005f}, false},  // within 0.001 on every axis
      {{{1, 1, 1}}, {1.002f, 1, 1}, true},
      {{{0, 0, 0}, {4, 0, 0}}, {2, 0.03f, 0}, false},  // 0.0009 from the segment, squared
      {{{0, 0, 0}, {4, 0, 0}}, {2, 0.04f, 0}, true},
      {{{0, 0, 0}, {4, 0, 0}}, {-0.01f, 0.02f, 0}, false},  // past an end
      {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {9, -9, 0.0009f}, false},  // in the plane, far off the triangle
      {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {1, 1, -0.0011f}, true},
      {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 4}}, {9, 9, 9}, false},  // a fifth vertex
  };
  for (const auto& row : rows) {
    KxGjkSimplex s = simplexOf(row.before);
    // Cleared first, so that finding it set afterwards proves that addVertex raises it, for a
    // refused point as well.
    s.mNeedsUpdate = false;
    const u32 count = s.mCount;
    EXPECT_EQ(s.addVertex(row.w, {1, 2, 3}, {4, 5, 6}), row.added) << row.w.x << " " << row.w.y << " " << row.w.z;
    EXPECT_EQ(s.mLast, row.w);
    EXPECT_TRUE(s.mNeedsUpdate);
    EXPECT_EQ(s.mCount, count + (row.added ? 1 : 0));
    if (row.added) {
      // An accepted vertex goes into the first free slot together with its two support points. The
      // vertices already there keep their places.
      EXPECT_EQ(s.mW[count], row.w);
      EXPECT_EQ(s.mA[count], KxVector3(1, 2, 3));
      EXPECT_EQ(s.mB[count], KxVector3(4, 5, 6));
    }
  }
}

// By hand for the row between the ends: A = (-2, 1, 0) and AB = (4, 0, 0) give t = -A.AB / AB.AB =
// 8 / 16 = 0.5, hence (0, 1, 0). In the row beyond B, t = 6 / 4 = 1.5 lies past the end, so B
// alone remains. With one point twice AB is zero and there is no t to divide for.
TEST(KxGjkSimplex, SolveSegmentKeepsTheFeatureNearestTheOrigin) {
  const struct {
    KxVector3 a, b, v;
    u32 count;
    KxVector3 first;
  } rows[] = {
      {{1, 1, 0}, {3, 1, 0}, {1, 1, 0}, 1, {1, 1, 0}},     // before A
      {{3, 1, 0}, {1, 1, 0}, {1, 1, 0}, 1, {1, 1, 0}},     // beyond B: B alone, moved to slot 0
      {{-2, 1, 0}, {2, 1, 0}, {0, 1, 0}, 2, {-2, 1, 0}},   // between
      {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}, 1, {2, 2, 2}},     // one point twice
  };
  for (const auto& row : rows) {
    KxGjkSimplex s = simplexOf({row.a, row.b});
    KxVector3 v;
    s.solveSegment(v);
    expectNear(v, row.v);
    EXPECT_EQ(s.mCount, row.count);
    EXPECT_EQ(s.mW[0], row.first);
    EXPECT_TRUE(s.mClosestValid);
    expectPairedSupports(s);
  }
}

TEST(KxGjkSimplex, TriangleRegionsOfTheOrigin) {
  // The origin sits at (0, 0, 0); each triangle is placed around it so.
  const struct {
    KxVector3 a, b, c;
    // The region says which feature holds the closest point, and it fixes how many vertices
    // survive: 3 for region 0, 2 for the edges 1, 2 and 4, 1 for the vertices 3, 5 and 6.
    u32 region;
    KxVector3 point;
    u32 kept;
  } rows[] = {
      {{-1, -1, 1}, {1, -1, 1}, {0, 1, 1}, 0, {0, 0, 1}, 3},    // above the face
      {{-1, 1, 0}, {1, 1, 0}, {0, 3, 0}, 1, {0, 1, 0}, 2},      // edge ab
      {{-1, 1, 0}, {0, 3, 0}, {1, 1, 0}, 2, {0, 1, 0}, 2},      // edge ac
      {{1, 1, 0}, {3, 1, 0}, {1, 3, 0}, 3, {1, 1, 0}, 1},       // vertex a
      {{0, 3, 0}, {-1, 1, 0}, {1, 1, 0}, 4, {0, 1, 0}, 2},      // beyond the middle of edge bc
      {{3, 1, 0}, {1, 1, 0}, {1, 3, 0}, 5, {1, 1, 0}, 1},       // vertex b
      {{3, 1, 0}, {1, 3, 0}, {1, 1, 0}, 6, {1, 1, 0}, 1},       // vertex c
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.region);
    KxVector3 p;
    // Each row runs twice, through the free function that just measures and through the simplex
    // method that also drops vertices. Both must name the same region and the same point.
    EXPECT_EQ(getClosestPointTriangleOrigin(p, row.a, row.b, row.c), row.region);
    expectNear(p, row.point);

    KxGjkSimplex s = simplexOf({row.a, row.b, row.c});
    KxVector3 v;
    // A lone survivor has to end up in slot 0, even when it came from slot 1 or 2, as the check of
    // mW[0] below demands.
    EXPECT_EQ(s.solveTriangle(v, s.mW[0], s.mW[1], s.mW[2]), row.region);
    expectNear(v, row.point);
    EXPECT_EQ(s.mCount, row.kept);
    expectPairedSupports(s);
    // The kept vertices span the point found.
    if (row.kept == 1) expectNear(s.mW[0], row.point);
  }
  // Without area every denominator may vanish: a point of the triangle, never a NaN.
  KxVector3 p;
  getClosestPointTriangleOrigin(p, {1, 1, 1}, {1, 1, 1}, {1, 1, 1});
  expectNear(p, {1, 1, 1});
  // Three points on the line y = 1. The nearest one to the origin is at x = 0, halfway along the
  // first edge and also on the edge from the first to the third point.
  getClosestPointTriangleOrigin(p, {-1, 1, 0}, {1, 1, 0}, {3, 1, 0});
  expectNear(p, {0, 1, 0});
}

TEST(KxGjkSimplex, SolveTetrahedronFindsTheNearestOutsideFeatureOrTheOriginInside) {
  const KxVector3 w[4] = {{-1, -1, -1}, {3, -1, -1}, {-1, 3, -1}, {-1, -1, 3}};
  KxGjkSimplex inside = simplexOf({w[0], w[1], w[2], w[3]});
  // A recognizable value: when the origin is inside, the method returns false, leaves v as it was
  // and keeps all four vertices.
  KxVector3 v(7, 7, 7);
  EXPECT_FALSE(inside.solveTetrahedron(v, w[0], w[1], w[2], w[3]));
  EXPECT_EQ(v, KxVector3(7, 7, 7));
  EXPECT_EQ(inside.mCount, 4u);

  const struct {
    KxVector3 shift;  // moves the tetrahedron off the origin
    KxVector3 point;
    u32 kept;
  } rows[] = {
      {{0, 0, 2}, {0, 0, 1}, 3},      // below the face z = -1 + 2
      {{2, 2, 2}, {1, 1, 1}, 1},      // beyond vertex 0
      {{0, 2, 2}, {0, 1, 1}, 2},      // beyond the edge of vertices 0 and 1
  };
  // For the edge row the shift turns vertices 0 and 1 into (-1, 1, 1) and (3, 1, 1). The origin
  // projects between them at x = 0, so the point is (0, 1, 1) and two vertices stay.
  for (const auto& row : rows) {
    KxVector3 p[4];
    for (u32 i = 0; i < 4; ++i) p[i] = w[i] + row.shift;
    KxGjkSimplex s = simplexOf({p[0], p[1], p[2], p[3]});
    EXPECT_TRUE(s.solveTetrahedron(v, p[0], p[1], p[2], p[3]));
    expectNear(v, row.point);
    EXPECT_EQ(s.mCount, row.kept);
    expectPairedSupports(s);
  }
  // The kept vertex of the corner case is vertex 0.
  KxGjkSimplex s = simplexOf({w[0] + KxVector3(2, 2, 2), w[1] + KxVector3(2, 2, 2), w[2] + KxVector3(2, 2, 2),
                              w[3] + KxVector3(2, 2, 2)});
  s.solveTetrahedron(v, s.mW[0], s.mW[1], s.mW[2], s.mW[3]);
  EXPECT_TRUE(holds(s, {1, 1, 1}));
}

// ---- closest points from a simplex ----

TEST(KxGjkSimplex, ClosestPointsBySimplexSize) {
  KxGjkSimplex s;
  s.reset(0.001f);
  // Preset to 9 to show that an empty simplex writes zero points instead of leaving its outputs
  // alone.
  KxVector3 pA(9, 9, 9), pB(9, 9, 9), ab, ba;
  s.getClosestPoints(pA, pB, ab, ba, {}, {});
  EXPECT_EQ(pA, KxVector3());
  EXPECT_EQ(pB, KxVector3());

  // Each offset is added to the points of its own shape: A's z goes from 3 to 4, B's from 6 to 5.
  const KxVector3 offA(0, 0, 1), offB(0, 0, -1);
  s.mCount = 1;
  // Here and below just the support points are filled in, not mW, since the closest points on A
  // and B follow from mA and mB.
  s.mA[0] = {1, 2, 3};
  s.mB[0] = {4, 5, 6};
  s.getClosestPoints(pA, pB, ab, ba, offA, offB);
  expectNear(pA, {1, 2, 4});
  expectNear(pB, {4, 5, 5});
  expectNear(ab, pB - pA);
  expectNear(ba, pA - pB);

  // Two zero-length segments: their first points.
  s.mCount = 2;
  s.mA[0] = s.mA[1] = {1, 1, 1};
  s.mB[0] = {3, 3, 3};
  // B's ends are 0.0001 apart, near enough to be expected to act as a single point rather than
  // give a direction.
  s.mB[1] = {3, 3, 3.0001f};
  s.getClosestPoints(pA, pB, ab, ba, {}, {});
  expectNear(pA, {1, 1, 1});
  expectNear(pB, {3, 3, 3});
  // A point against a segment, both ways.
  s.mB[1] = {3, -3, 3};
  s.getClosestPoints(pA, pB, ab, ba, {}, {});
  // B runs from y = 3 down to y = -3 and A sits at y = 1, so the closest point is a third of the
  // way along.
  expectNear(pB, {3, 1, 3});
  s.mA[1] = {1, 1, 5};
  s.mB[1] = s.mB[0];
  s.getClosestPoints(pA, pB, ab, ba, {}, {});
  expectNear(pA, {1, 1, 3});
  expectNear(pB, {3, 3, 3});
  // Two crossing segments.
  s.mA[0] = {-1, 0, 0};
  s.mA[1] = {1, 0, 0};
  s.mB[0] = {0.5f, -1, 2};
  s.mB[1] = {0.5f, 1, 2};
  s.getClosestPoints(pA, pB, ab, ba, {}, {});
  expectNear(pA, {0.5f, 0, 0});
  expectNear(pB, {0.5f, 0, 2});

  // Two triangles, one above the other.
  s.mCount = 3;
  s.mA[2] = {0, 1, 0};
  s.mB[2] = {0.5f, 0, 3};
  s.getClosestPoints(pA, pB, ab, ba, {}, {});
  // B stands upright on its edge at z = 2, above A's plane, so a whole stretch of point pairs is 2
  // apart. The test therefore checks the distance and A's height instead of one particular pair.
  EXPECT_NEAR((pB - pA).length(), 2, 1e-5f);
  EXPECT_NEAR(pA.z, 0, 1e-6f);

  // Two tetrahedra: the best pair of faces.
  s.mCount = 4;
  s.mA[0] = {0, 0, 0}, s.mA[1] = {1, 0, 0}, s.mA[2] = {0, 1, 0}, s.mA[3] = {0, 0, 1};
  // B is A mirrored through the origin and moved by 5 along x. Its vertex (4, 0, 0) faces A's
  // vertex (1, 0, 0), and no other pair is as close.
  for (u32 i = 0; i < 4; ++i) s.mB[i] = s.mA[i] * -1 + KxVector3(5, 0, 0);
  s.getClosestPoints(pA, pB, ab, ba, {}, {});
  expectNear(pA, {1, 0, 0});
  expectNear(pB, {4, 0, 0});
}

// ---- triangles ----

TEST(KxGjkTriangles, DegeneracyFlagsInTheirOrder) {
  // With stop set, the result is the first flag found; otherwise the flags add up. The triangle
  // with two equal corners shows both: 2 when stopping, 2 + 4 + 16 = 22 when not. A NaN coordinate
  // raises the same flag as one of 600000.
  const struct {
    KxTriangle t;
    bool stop;
    u32 flags;
  } rows[] = {
      {{{0, 0, 0}, {600000, 0, 0}, {0, 1, 0}}, true, 1},
      {{{0, 0, 0}, {0, 0, 0}, {0, 1, 0}}, true, 2},
      {{{0, 0, 0}, {0, 0, 0}, {0, 1, 0}}, false, 2 | 4 | 16},
      {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false, 8 | 4 | 16},
      {{{0, 0, 0}, {10, 0, 0}, {10, 0.0005f, 0}}, true, 4},
      {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, false, 0},
      {{{0, 0, 0}, {1, 0, 0}, {0, std::nanf(""), 0}}, true, 1},
  };
  for (const auto& row : rows) EXPECT_EQ(getTriangleDegeneracy(row.t, row.stop), row.flags) << row.t.p1.x;
}

TEST(KxGjkTriangles, PointContactOfATriangle) {
  const KxTriangle t{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
  // The reach of a hit depends on the direction. Beside an edge a point 0.01 away still hits and
  // the position snaps to the edge, while above the face 0.002 is already a miss. A hit reports
  // distance 0 and the face normal. A miss reports the unit vector from the triangle to the point:
  // (-3, -4, 0) is 5 away, giving (-0.6, -0.8, 0).
  const struct {
    KxVector3 p;
    bool hit;
    KxVector3 pos, normal;
    f32 distance;
  } rows[] = {
      {{2, -0.01f, 0}, true, {2, 0, 0}, {0, 0, 1}, 0},   // 0.01 from edge p0-p1 in the plane
      {{2.01f, 2.01f, 0}, true, {2, 2, 0}, {0, 0, 1}, 0},
      {{-0.01f, 2, 0}, true, {0, 2, 0}, {0, 0, 1}, 0},
      {{1, 1, 0.0009f}, true, {1, 1, 0.0009f}, {0, 0, 1}, 0},
      {{1, 1, 0.002f}, false, {1, 1, 0}, {0, 0, 1}, 0.002f},
      {{1, 1, -3}, false, {1, 1, 0}, {0, 0, -1}, 3},
      {{-3, -4, 0}, false, {0, 0, 0}, {-0.6f, -0.8f, 0}, 5},
      {{2, -3, 0}, false, {2, 0, 0}, {0, -1, 0}, 3},
  };
  for (const auto& row : rows) {
    // A fresh poisoned record for each row, so neither an unwritten field nor a leftover from the
    // row before can pass for a result.
    KxGeomContact rec = kxgeomtest::poisoned();
    EXPECT_EQ(isHitTrianglePointContact(t, row.p, &rec), row.hit) << row.p.x << " " << row.p.y << " " << row.p.z;
    kxgeomtest::expectRecord(rec, {row.pos, row.normal, row.distance, 0, false});
  }
  EXPECT_TRUE(isHitTrianglePointContact(t, {1, 1, 0}, nullptr));
}

TEST(KxGjkTriangles, ClosestPointsOfTwoTriangles) {
  const KxTriangle a{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
  KxGeomContact ra = kxgeomtest::poisoned(), rb = kxgeomtest::poisoned();
  EXPECT_TRUE(getClosestPointsTriangleTriangle(a, a, &ra, &rb));
  EXPECT_EQ(ra.mDistance, 0);
  EXPECT_TRUE(ra.mHit && rb.mHit);

  // A vertex of B above A's face.
  const KxTriangle b{{1, 1, 2}, {1, 1, 5}, {2, 1, 5}};
  EXPECT_FALSE(getClosestPointsTriangleTriangle(a, b, &ra, &rb));
  // Each record describes its own triangle, with the normal pointing at the other one: up for A,
  // down for B.
  kxgeomtest::expectRecord(ra, {{1, 1, 0}, {0, 0, 1}, 2, 0, false});
  kxgeomtest::expectRecord(rb, {{1, 1, 2}, {0, 0, -1}, 2, 0, false});
  // A vertex of A below B's face, through the other loop.
  EXPECT_FALSE(getClosestPointsTriangleTriangle(b, a, &rb, &ra));
  kxgeomtest::expectRecord(ra, {{1, 1, 0}, {0, 0, 1}, 2, 0, false});
  // Two edges crossing at a distance.
  const KxTriangle c{{2, -1, 3}, {2, 3, -1}, {9, 9, 9}};
  const KxTriangle d{{0, 1, 0}, {4, 1, 0}, {2, 1, -5}};
  getClosestPointsTriangleTriangle(c, d, &ra, &rb);
  // No fixed distance is expected here. The records must agree with each other: the distance is
  // the length between the two positions and the normals are opposite.
  EXPECT_NEAR(ra.mDistance, (ra.mPos - rb.mPos).length(), 1e-6f);
  expectNear(ra.mNormal, -rb.mNormal);
  // Without area both triangles still meet by their edges.
  const KxTriangle line{{0, 0, 3}, {4, 0, 3}, {2, 0, 3}};
  EXPECT_FALSE(getClosestPointsTriangleTriangle(line, a, &ra, &rb));
  // The line runs parallel to A's first edge at height 3, so many pairs tie and the distance alone
  // is checked.
  EXPECT_NEAR(ra.mDistance, 3, 1e-5f);
  EXPECT_TRUE(getClosestPointsTriangleTriangle(a, a, nullptr, nullptr));
}

// ---- the cast ----

namespace {

KxGeomSphere sphereAt(f32 x, f32 y, f32 z, f32 r) {
  KxGeomSphere s;
  s.mSphere = {x, y, z, r};
  return s;
}

struct Cast {
  bool hit;
  KxGeomContact a, b;
  u32 count;
};
// Starts each cast from a reset simplex and poisoned records, so calls do not influence each other
// and a miss can be recognized by records nobody wrote. The vertex count is kept to show how far
// the search got.
Cast cast(const KxGeomConvex& a, const KxGeomConvex& b, const KxVector3& motion, u32 iterations = 64) {
  const KxCollisionGjk gjk(iterations, 0.002f, 0.001f, 0.001f);
  KxGjkPair pair{&a, &b, {}, {}};
  KxGjkSimplex simplex;
  simplex.reset(gjk.mVertexTolerance);
  Cast c{false, kxgeomtest::poisoned(), kxgeomtest::poisoned(), 0};
  c.hit = gjk.castConvex(pair, motion, simplex, &c.a, &c.b);
  c.count = simplex.mCount;
  return c;
}

}  // namespace

TEST(KxCollisionGjk, CastEdgeCases) {
  const KxGeomSphere a = sphereAt(0, 0, 0, 1);
  // B comes from the left, 3 apart: the contact of the grown shapes at 2.92 of 4.
  Cast c = cast(a, sphereAt(-5, 0, 0, 1), {4, 0, 0});
  ASSERT_TRUE(c.hit);
  // The centres are 5 apart, less the two radii of 1 and the 0.08 the shapes grow by: 2.92.
  // mTravel is a fraction of the motion, so 2.92 / 4 = 0.73.
  EXPECT_NEAR(c.a.mTravel, 2.92f / 4, 0.01f);
  expectNear(c.a.mNormal, {-1, 0, 0}, 1e-3f);
  kxgeomtest::expectRecord(c.b, {{}, -c.a.mNormal, 0, c.a.mTravel, true});
  kxgeomtest::expectRecord(c.a, {{}, c.a.mNormal, 0, c.a.mTravel, true});

  // In the first row the motion is 0.01 long, 0.0001 when squared, and is replaced by (1, 0, 0). B
  // then closes its gap of 2.5 - 2 - 0.08 = 0.42, although the motion given points away. Shapes
  // that start closer than 0.08 hit with travel 0 whatever the direction, and a contact at 2.92 is
  // out of reach for a motion of 2.
  const struct {
    const char* what;
    KxGeomSphere b;
    KxVector3 motion;
    bool hit;
    f32 travel;  // of the motion used
  } rows[] = {
      {"a motion below 0.002 is the unit x axis", sphereAt(-2.5f, 0, 0, 1), {-0.01f, 0, 0}, true, 0.42f},
      {"overlapping", sphereAt(0.5f, 0, 0, 1), {0, 3, 0}, true, 0},
      {"a gap below 0.08", sphereAt(0, 2.05f, 0, 1), {0, 3, 0}, true, 0},
      {"moving away", sphereAt(-5, 0, 0, 1), {-4, 0, 0}, false, 0},
      {"the contact beyond the motion", sphereAt(-5, 0, 0, 1), {2, 0, 0}, false, 0},
      {"passing by", sphereAt(-5, 3, 0, 1), {10, 0, 0}, false, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    c = cast(a, row.b, row.motion);
    EXPECT_EQ(c.hit, row.hit);
    if (row.hit) {
      EXPECT_NEAR(c.a.mTravel, row.travel, 0.01f);
      if (row.travel == 0) {
        EXPECT_EQ(c.a.mNormal, KxVector3());  // for the penetration query to take over
      }
    } else {
      EXPECT_TRUE(kxgeomtest::isPoisoned(c.a));
      EXPECT_TRUE(kxgeomtest::isPoisoned(c.b));
    }
  }
  // Moving away ends before the first vertex is added.
  EXPECT_EQ(cast(a, sphereAt(-5, 0, 0, 1), {-4, 0, 0}).count, 0u);
  // No iterations: a hit where the search starts.
  c = cast(a, sphereAt(-5, 0, 0, 1), {4, 0, 0}, 0);
  EXPECT_TRUE(c.hit);
  EXPECT_EQ(c.a.mTravel, 0);
  // Records are optional.
  const KxCollisionGjk gjk;
  const KxGeomSphere b = sphereAt(-5, 0, 0, 1);
  KxGjkPair pair{&a, &b, {}, {}};
  KxGjkSimplex simplex;
  simplex.reset(gjk.mVertexTolerance);
  EXPECT_TRUE(gjk.castConvex(pair, {4, 0, 0}, simplex, nullptr, nullptr));
  // A pair without shapes is a miss. The simplex still holds what the cast before left in it,
  // which must not matter.
  KxGjkPair empty;
  EXPECT_FALSE(gjk.castConvex(empty, {4, 0, 0}, simplex, nullptr, nullptr));
}

// ---- against references ----

namespace {

using namespace kxgeomref;

// The generator's sequence is fixed by the C++ standard, but the numbers a distribution makes from
// it may differ between standard libraries. The tests built on it therefore ask for minimum
// counts, not exact ones. The braces in point() make x, y and z draw in that order.
struct Gen {
  std::mt19937 rng;
  explicit Gen(u32 seed) : rng(seed) {}
  f32 uni(f32 a, f32 b) { return std::uniform_real_distribution<f32>(a, b)(rng); }
  KxVector3 point(f32 r = 3) { return {uni(-r, r), uni(-r, r), uni(-r, r)}; }
};

// A sphere, box or capsule as its core (a point, a box, a segment) and radius.
struct Shape {
  int kind;  // 0 sphere, 1 box, 2 capsule
  KxGeomSphere sphere;
  KxGeomAABB box;
  KxGeomCapsule capsule;
  // The casts give the conditional operator a common type, so it yields a reference to the member
  // itself rather than a copy. The Shape has to outlive every KxGjkPair that points at it.
  const KxGeomConvex& geom() const {
    return kind == 0 ? static_cast<const KxGeomConvex&>(sphere) : kind == 1 ? static_cast<const KxGeomConvex&>(box)
                                                                            : capsule;
  }
  // For spheres and capsules: a box would fall through to the unused capsule, so grownGap sends
  // boxes elsewhere. Moving the start is enough, as direction and range do not change under a
  // shift.
  Path core(V shift) const {
    if (kind == 0) return point(v(sphere.getCenter()) + shift);
    const Path s = segment(KxLineSegment{capsule.mCapsule.p0, capsule.mCapsule.p1});
    return {s.o + shift, s.d, s.lo, s.hi};
  }
  double radius() const { return kind == 0 ? sphere.mSphere.r : kind == 2 ? capsule.mCapsule.r : 0; }
};

Shape randomShape(Gen& g, KxVector3 centre) {
  Shape s;
  s.kind = int(g.rng() % 3);
  if (s.kind == 0) {
    s.sphere = sphereAt(centre.x, centre.y, centre.z, g.uni(0.2f, 1.5f));
  } else if (s.kind == 1) {
    const KxVector3 h(g.uni(0.2f, 1.5f), g.uni(0.2f, 1.5f), g.uni(0.2f, 1.5f));
    s.box.mAABB = {centre - h, centre + h};
  } else {
    const KxVector3 half = g.point(1.2f);
    s.capsule.mCapsule = {centre - half, centre + half, g.uni(0.2f, 1)};
  }
  return s;
}

// Returns the squared distance, with b moved by shift. Axes on which the boxes overlap add
// nothing: gaps of 2, 1 and 0 give 4 + 1 + 0 = 5.
double boxGap(const KxAABB& a, const KxAABB& b, V shift) {
  const double alo[3] = {a.minpos.x, a.minpos.y, a.minpos.z}, ahi[3] = {a.maxpos.x, a.maxpos.y, a.maxpos.z};
  const double blo[3] = {b.minpos.x + shift.x, b.minpos.y + shift.y, b.minpos.z + shift.z};
  const double bhi[3] = {b.maxpos.x + shift.x, b.maxpos.y + shift.y, b.maxpos.z + shift.z};
  double d = 0;
  for (int k = 0; k < 3; ++k) {
    const double e = std::max({0.0, blo[k] - ahi[k], alo[k] - bhi[k]});
    d += e * e;
  }
  return d;
}
KxAABB shifted(const KxAABB& b, V s) {
  const KxVector3 d(f32(s.x), f32(s.y), f32(s.z));
  return {b.minpos + d, b.maxpos + d};
}

// The distance of A and B moved by `shift`, less the 0.08 the cast grows by.
double grownGap(const Shape& a, const Shape& b, V shift) {
  // The core distance is squared up to the final root and cannot fall below zero, so the result
  // bottoms out at minus the radii and 0.08. For two overlapping boxes that is -0.08, still clear
  // of the band of 0.05 that the cast test skips.
  double coreSq;
  if (a.kind == 1 && b.kind == 1) coreSq = boxGap(a.box.mAABB, b.box.mAABB, shift);
  else if (a.kind == 1) coreSq = pathBox(b.core(shift), a.box.mAABB);
  else if (b.kind == 1) coreSq = pathBox(a.core({}), shifted(b.box.mAABB, shift));
  else coreSq = pathPath(a.core({}), b.core(shift));
  return std::sqrt(coreSq) - a.radius() - b.radius() - 0.08;
}

}  // namespace

TEST(KxCollisionGjk, CastsAgreeWithABisectionOnTheGrownDistance) {
  Gen gen(4242);
  int hits = 0, misses = 0, headOn = 0;
  const KxCollisionGjk gjk;
  for (int n = 0; n < 3000; ++n) {
    const Shape a = randomShape(gen, gen.point(1));
    const Shape b = randomShape(gen, gen.point(1) + KxVector3(gen.uni(-8, 8), gen.uni(-8, 8), gen.uni(-8, 8)));
    // Aimed near A, from 4 to 12 long.
    const KxVector3 aim = a.geom().getCenter() + gen.point(2.5f) - b.geom().getCenter();
    // Rescales the aim to the drawn length, so the motion may stop short of A or run past it. Both
    // hits and misses come out of that.
    const KxVector3 motion = aim * (gen.uni(4, 12) / aim.length());
    const V r = v(motion);
    auto gap = [&](double t) { return grownGap(a, b, r * t); };

    // The gap is convex along the motion: its minimum, then the first root.
    double lo = 0, hi = 1;
    // Each round drops a third of the interval that cannot hold the minimum, which is valid
    // because the gap is convex. After 100 rounds about 2.5e-18 of it would be left, below double
    // precision.
    for (int i = 0; i < 100; ++i) {
      const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
      if (gap(m1) < gap(m2)) hi = m2;
      else lo = m1;
    }
    // The ends are sampled too, in case the minimum lies at the start or the end of the motion.
    const double tMin = (lo + hi) / 2, gMin = std::min({gap(tMin), gap(0.0), gap(1.0)});
    if (std::fabs(gMin) < 0.05) continue;  // grazing: the tolerance decides
    const bool expectHit = gMin < 0;
    double root = 0;
    if (expectHit && gap(0) > 0) {
      // Bisection needs a positive gap at l and a negative one at h. Since the minimum is negative
      // and gap(0) is not, whichever of tMin and 1 has the smaller gap will do for h. If the
      // shapes already touch at the start, root stays 0.
      double l = 0, h = gap(1.0) < gap(tMin) ? 1 : tMin;
      for (int i = 0; i < 80; ++i) {
        const double mid = (l + h) / 2;
        if (gap(mid) > 0) l = mid;
        else h = mid;
      }
      root = h;
    }

    KxGjkPair pair{&a.geom(), &b.geom(), {}, {}};
    KxGjkSimplex simplex;
    simplex.reset(gjk.mVertexTolerance);
    KxGeomContact ra, rb;
    const bool hit = gjk.castConvex(pair, motion, simplex, &ra, &rb);
    ASSERT_EQ(hit, expectHit) << "case " << n << " kinds " << a.kind << b.kind << " min gap " << gMin;
    if (!hit) {
      ++misses;
      continue;
    }
    ++hits;
    // Never past the contact, and stopped within the tolerance's distance of it.
    ASSERT_LE(ra.mTravel, root + 1e-4) << "case " << n;
    // The cast may stop early, while the gap is still up to sqrt(0.002), about 0.0447.
    ASSERT_LE(gap(ra.mTravel), std::sqrt(gjk.mTolerance) + 1e-4) << "case " << n;
    // That distance is 0.01 of the motion unless the shapes meet at a glancing
    // angle: the gap must close by 4.5 over the whole motion.
    const double closing = root > 1e-3 ? (gap(root - 1e-3) - gap(root)) / 1e-3 : 0;
    if (closing >= 4.5) {
      ASSERT_NEAR(ra.mTravel, root, 0.01) << "case " << n << " kinds " << a.kind << b.kind;
      ++headOn;
    }
    // A's normal faces B at the contact.
    if (root > 0) {
      const KxVector3 towardsB = b.geom().getCenter() + motion * ra.mTravel - a.geom().getCenter();
      EXPECT_GT(ra.mNormal.dot(towardsB), 0) << n;
      expectNear(rb.mNormal, -ra.mNormal);
    }
  }
  // Guards the test itself: if the skips or the random shapes left too few cases of one sort, the
  // loop would pass without proving much.
  EXPECT_GT(hits, 500);
  EXPECT_GT(misses, 500);
  EXPECT_GT(headOn, 300);
}

TEST(KxGjkSimplex, ClosestPointsOfSegmentsAndTrianglesAgreeWithTheReference) {
  Gen gen(99);
  KxGjkSimplex s;
  int segments = 0, triangles = 0;
  for (int n = 0; n < 20000; ++n) {
    s.reset(0.001f);
    const KxVector3 offA = gen.point(1), offB = gen.point(1);
    KxVector3 pA, pB, ab, ba;
    if (n % 2 == 0) {
      s.mCount = 2;
      for (u32 i = 0; i < 2; ++i) s.mA[i] = gen.point(), s.mB[i] = gen.point();
      // The reference shapes include the offsets because the returned points do.
      const KxLineSegment sa{s.mA[0] + offA, s.mA[1] + offA}, sb{s.mB[0] + offB, s.mB[1] + offB};
      const double c = dot(v(sa.p1 - sa.p0), v(sb.p1 - sb.p0)) /
                       std::sqrt(distSq(v(sa.p0), v(sa.p1)) * distSq(v(sb.p0), v(sb.p1)));
      // 1 - c * c is the squared sine of the angle between the segments, so pairs within about 2.6
      // degrees of parallel are left out.
      if (1 - c * c < 0.002) continue;  // the parallel band measures by ends, by design
      s.getClosestPoints(pA, pB, ab, ba, offA, offB);
      const double want = std::sqrt(pathPath(segment(sa), segment(sb)));
      ASSERT_NEAR((pB - pA).length(), want, 1e-4 * std::max(1.0, want)) << n;
      // The right distance alone would not do: each point must also lie on its own segment.
      // pointPath returns a square, so 1e-9 allows about 3e-5.
      ASSERT_LT(pointPath(v(pA), segment(sa)), 1e-9) << n;
      ASSERT_LT(pointPath(v(pB), segment(sb)), 1e-9) << n;
      ++segments;
    } else {
      s.mCount = 3;
      for (u32 i = 0; i < 3; ++i) s.mA[i] = gen.point(), s.mB[i] = gen.point() + KxVector3(3, 0, 0);
      const KxTriangle ta{s.mA[0] + offA, s.mA[1] + offA, s.mA[2] + offA};
      const KxTriangle tb{s.mB[0] + offB, s.mB[1] + offB, s.mB[2] + offB};
      // Over edge pairs and vertices against faces.
      double best = 1e300;
      const KxVector3 va[3] = {ta.p0, ta.p1, ta.p2}, vb[3] = {tb.p0, tb.p1, tb.p2};
      // Two separate triangles are closest either between two edges or between a corner and a
      // face, so nine edge pairs and six corner tests give the reference.
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          best = std::min(best, pathPath(segment({va[i], va[(i + 1) % 3]}), segment({vb[j], vb[(j + 1) % 3]})));
      for (int i = 0; i < 3; ++i) best = std::min({best, pointTriangle(v(va[i]), tb), pointTriangle(v(vb[i]), ta)});
      const double want = std::sqrt(best);
      if (want < 0.05) continue;  // within the touching distance of the point test
      s.getClosestPoints(pA, pB, ab, ba, offA, offB);
      ASSERT_NEAR((pB - pA).length(), want, 1e-4 * std::max(1.0, want)) << n;
      ASSERT_LT(pointTriangle(v(pA), ta), 1e-8) << n;
      ASSERT_LT(pointTriangle(v(pB), tb), 1e-8) << n;
      expectNear(ab, pB - pA);
      ++triangles;
    }
  }
  // Each kind gets 10000 of the rounds, so more than half of them have to survive the skips above.
  EXPECT_GT(segments, 5000);
  EXPECT_GT(triangles, 5000);
}

// Shapes from data may carry NaN or infinity: every query still ends within
// its bounds and writes only its own outputs.
TEST(KxCollisionGjk, NonFiniteShapesEndWithoutLooping) {
  const f32 nan = std::nanf(""), inf = std::numeric_limits<f32>::infinity();
  const KxGeomSphere a = sphereAt(0, 0, 0, 1);
  // The last sphere is finite, but squaring 1e30 overflows a float to infinity, so the trouble
  // appears inside the computation instead of in the input.
  for (const KxGeomSphere& b : {sphereAt(nan, 0, 0, 1), sphereAt(-5, 0, 0, nan), sphereAt(-inf, 0, 0, 1),
                                sphereAt(-5, 0, 0, inf), sphereAt(1e30f, 1e30f, 0, 1e30f)})
    for (const KxVector3& motion : {KxVector3(4, 0, 0), KxVector3(nan, 0, 0), KxVector3(inf, -inf, 0)}) {
      Cast c = cast(a, b, motion);
      // Whether such a cast hits is left open. What must hold is that the simplex never exceeds
      // its four slots and that a miss leaves A's record untouched.
      EXPECT_LE(c.count, 4u);
      if (!c.hit) {
        EXPECT_TRUE(kxgeomtest::isPoisoned(c.a));
      }
    }
  KxGjkSimplex s;
  s.reset(0.001f);
  s.mCount = 4;
  for (u32 i = 0; i < 4; ++i) s.mA[i] = s.mB[i] = s.mW[i] = KxVector3(nan, f32(i), inf);
  KxVector3 pA, pB, ab, ba, v;
  s.getClosestPoints(pA, pB, ab, ba, {}, {});
  s.solveTetrahedron(v, s.mW[0], s.mW[1], s.mW[2], s.mW[3]);
  EXPECT_LE(s.mCount, 4u);
  KxGeomContact ra, rb;
  getClosestPointsTriangleTriangle({{nan, 0, 0}, {1, 0, 0}, {0, inf, 0}}, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, &ra, &rb);
  // A NaN corner must raise some flag even when the checks run to the end, so the triangle is not
  // taken for a sound one.
  EXPECT_NE(getTriangleDegeneracy({{nan, 0, 0}, {1, 0, 0}, {0, 1, 0}}, false), 0u);
}
