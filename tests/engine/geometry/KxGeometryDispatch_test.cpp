// The pair dispatchers over any partner object, and the generic convex
// route behind code 10.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/KxMemoryRoot.h"
#include "engine/geometry/KxCollisionEpa.h"
#include "engine/geometry/KxCollisionGjk.h"
#include "engine/geometry/KxGeomAABBContact.h"
#include "engine/geometry/KxGeomCapsuleContact.h"
#include "engine/geometry/KxGeomCylinderContact.h"
#include "engine/geometry/KxGeomOBBContact.h"
#include "engine/geometry/KxGeomOBBPairContact.h"
#include "engine/geometry/KxGeomSegmentHit.h"
#include "engine/geometry/KxGeomSphereContact.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/engine/geometry/GeomContactSupport.h"

using kxgeomtest::expectNear;
using kxgeomtest::poisoned;
using kxgeomtest::sameRecord;

namespace {

// A box seen only through its support function, with any code: code 10 is
// the generic convex shape, another code a class that disagrees with it.
class SupportBox : public KxGeomConvex {
 public:
  // The code passed here goes straight to the base class, so it alone decides how a dispatcher
  // treats the box. The default gives a shape the convex route accepts.
  explicit SupportBox(const KxAABB& box, u32 type = KX_GEOM_CONVEX) : KxGeomConvex(type, DEFAULT_MARGIN), mBox(box) {}
  KxVector3 getSupport(const KxVector3& d) const override {
    // Each axis is picked by the sign of d, so the result is a corner of the box. A zero component
    // counts as positive: for the box 0..1, the direction (0, -1, 0) gives (1, 0, 1). The length
    // of d does not matter.
    return {d.x >= 0 ? mBox.maxpos.x : mBox.minpos.x, d.y >= 0 ? mBox.maxpos.y : mBox.minpos.y,
            d.z >= 0 ? mBox.maxpos.z : mBox.minpos.z};
  }
  KxVector3 getCenter() const override { return (mBox.minpos + mBox.maxpos) * 0.5f; }
  // Public because the agreement test reads the enlarged bounds back from here to build a plain
  // box of the same size.
  KxAABB mBox;
};

KxAABB box(const KxVector3& lo, const KxVector3& hi) { return KxAABB{lo, hi}; }

KxGeomSphere sphere(f32 x, f32 y, f32 z, f32 r) {
  KxGeomSphere s;
  s.mSphere = {x, y, z, r};
  return s;
}

KxGeomLineSegment segment(const KxVector3& p0, const KxVector3& p1) {
  KxGeomLineSegment s;
  s.mLineSegment = {p0, p1};
  return s;
}

// The collision category's allocator taken away for one scope.
class RefusedBlocks {
 public:
  // The category is looked up from the expansion class itself, so the blocks refused are the ones
  // it would ask for. The old allocator has to be saved before null is set, or the destructor
  // would have nothing to put back.
  RefusedBlocks() : mCategory(KxCollisionEpa::DTI.getCategory()) {
    mSaved = gKxMemoryRoot->getCategoryAllocator(mCategory);
    gKxMemoryRoot->setCategoryAllocator(mCategory, nullptr);
  }
  // Restoring in the destructor also covers a failed ASSERT, which returns from the test early.
  // Without it the later tests would run with no allocator for this category.
  ~RefusedBlocks() { gKxMemoryRoot->setCategoryAllocator(mCategory, mSaved); }

 private:
  u32 mCategory;
  KxAllocator* mSaved = nullptr;
};

}  // namespace

// ---- the dispatch tables ----

// Every mover passes down through the origin, where every partner sits: a
// wired cast slot meets its partner, an unwired one answers false.
TEST(KxGeometryDispatch, EveryCastAndSweepSlotOfTheTablesIsWired) {
  // The movers start around y = 3, so a step of 6 carries them to y = -3, through partners at the
  // origin.
  const KxVector3 down(0, -6, 0);
  KxGeomAABB aabb;
  aabb.mAABB = {{-0.5f, 2.5f, -0.5f}, {0.5f, 3.5f, 0.5f}};
  KxGeomCapsule capsule;
  capsule.mCapsule = {{-0.5f, 3, 0}, {0.5f, 3, 0}, 0.5f};
  KxGeomLine line;
  line.mLine = {{0, 3, 0}, {0, -1, 0}};
  // A segment casts along its own points and not along the motion argument, so its ends have to
  // span the same path as the other movers. The swept sphere below is built the same way.
  const KxGeomLineSegment seg = segment({0, 3, 0}, {0, -3, 0});
  KxGeomLineSweptSphere swept;
  swept.mCapsule = {{0, 3, 0}, {0, -3, 0}, 0.5f};
  KxGeomOBB obb;
  obb.mOBB = {KxMatrix::IDENTITY, {0.5f, 0.5f, 0.5f}};
  // Row 3 of the matrix holds the translation, so this lifts the box to y = 3 and leaves its axes
  // alone.
  obb.mOBB.coord.m[3][1] = 3;
  KxGeomRay ray;
  ray.mRay = {{0, 3, 0}, {0, -1, 0}};
  KxGeomRayY rayY;
  rayY.mRayY = {0, 3, 0, -1};
  const KxGeomSphere ball = sphere(0, 3, 0, 0.5f);

  const KxGeomSphere pSphere = sphere(0, 0, 0, 1);
  KxGeomCapsule pCapsule;
  pCapsule.mCapsule = {{-1, 0, 0}, {1, 0, 0}, 0.5f};
  KxGeomAABB pBox;
  pBox.mAABB = {{-1, -1, -1}, {1, 1, 1}};
  KxGeomOBB pObb;
  pObb.mOBB = {KxMatrix::IDENTITY, {1, 1, 1}};
  KxGeomPlane pPlane;
  pPlane.mPlane = {0, 1, 0, 0};
  KxGeomPlaneXZ pPlaneXZ;
  pPlaneXZ.mPlaneXZ = {0};
  KxGeomTriangle pTriangle;
  // The triangle lies flat in y = 0 with the origin well inside it: at z = 0 it spans x from -2.5
  // to 2.5. A vertical mover therefore meets the face and not an edge.
  pTriangle.mTriangle = {{-5, 0, -5}, {0, 0, 5}, {5, 0, -5}};
  KxGeomLineSweptSphere pSwept;
  pSwept.mCapsule = pCapsule.mCapsule;
  const KxGeometry* partners[] = {&pSphere, &pCapsule, &pBox, &pObb, &pPlane, &pPlaneXZ, &pTriangle, &pSwept};
  const char* partnerNames[] = {"sphere", "capsule", "box", "oriented box", "plane", "XZ plane", "triangle",
                                "swept sphere"};

  // The columns of cast follow the order of partners, and sweep uses the first two of them.
  // Reordering the partner array means reordering every row of the table as well.
  struct Row {
    const char* name;
    const KxGeometry* mover;
    // getContact per partner above, then sweep against the sphere and the capsule.
    bool cast[8];
    bool sweep[2];
  };
  const Row rows[] = {
      {"box", &aabb, {1, 1, 1, 1, 1, 1, 1, 1}, {0, 0}},
      {"capsule", &capsule, {1, 1, 1, 1, 0, 0, 1, 1}, {1, 1}},
      {"line", &line, {1, 1, 1, 1, 1, 0, 1, 1}, {0, 0}},
      {"segment", &seg, {1, 1, 1, 1, 1, 1, 1, 1}, {0, 0}},
      {"swept sphere", &swept, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1}},
      {"oriented box", &obb, {1, 1, 1, 0, 0, 0, 1, 1}, {0, 0}},
      {"ray", &ray, {1, 1, 1, 1, 1, 1, 1, 1}, {0, 0}},
      {"vertical ray", &rayY, {1, 1, 1, 1, 1, 1, 1, 1}, {0, 0}},
      {"sphere", &ball, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1}},
  };
  for (const Row& row : rows) {
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE(testing::Message() << row.name << " cast against the " << partnerNames[i]);
      // The record starts with poisoned values and a copy is kept, so a slot that answers false
      // but still writes something is caught by the comparison below.
      KxGeomContact rec = poisoned();
      const KxGeomContact before = rec;
      ASSERT_EQ(row.mover->getContact(partners[i], down, &rec), row.cast[i]);
      if (row.cast[i]) EXPECT_TRUE(rec.mHit);
      else EXPECT_TRUE(sameRecord(rec, before));
    }
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(testing::Message() << row.name << " swept against the " << partnerNames[i]);
      KxGeomContact rec, partnerRec;
      // The partner's motion is zero, so the mover covers the whole distance. A partner record is
      // passed as well, but only this shape's record is examined.
      ASSERT_EQ(row.mover->sweep(partners[i], down, {}, &rec, &partnerRec), row.sweep[i]);
      if (row.sweep[i]) EXPECT_TRUE(rec.mHit);
    }
  }
}

// The sphere's and the swept sphere's plane slots answer a touch within the
// motion only, and a miss leaves the record as it was.
TEST(KxGeometryDispatch, APlaneCastKeepsToTheMotion) {
  KxGeomPlane ground;
  ground.mPlane = {0, 1, 0, 0};
  struct Row {
    const char* name;
    KxSphere start;
    KxVector3 motion;
    bool hit;
    f32 travel;
  };
  // Travel is a length here and not a fraction of the motion. In the first row the sphere's lowest
  // point is at 3 - 1 = 2, so it meets the ground after 2 of its 4 units. The last row starts with
  // a gap of 1 - 1 = 0, and that counts as a hit at travel 0 even though the motion leads away.
  for (const Row& row : {
           Row{"half way", {0, 3, 0, 1}, {0, -4, 0}, true, 2},
           Row{"short of it", {0, 3, 0, 1}, {0, -1, 0}, false, 0},
           Row{"away from it", {0, 3, 0, 1}, {0, 1, 0}, false, 0},
           Row{"along it", {0, 3, 0, 1}, {5, 0, 0}, false, 0},
           Row{"touching at the start", {0, 1, 0, 1}, {0, 5, 0}, true, 0},
       }) {
    SCOPED_TRACE(row.name);
    const KxGeomSphere ball = sphere(row.start.x, row.start.y, row.start.z, row.start.r);
    KxGeomLineSweptSphere swept;
    const KxVector3 c(row.start.x, row.start.y, row.start.z);
    // The swept sphere carries the row's motion in its own two points, so both movers describe the
    // same path and must give the same answer for each row.
    swept.mCapsule = {c, c + row.motion, row.start.r};
    const KxGeometry* movers[] = {&ball, &swept};
    for (const KxGeometry* mover : movers) {
      KxGeomContact rec = poisoned();
      const KxGeomContact before = rec;
      ASSERT_EQ(mover->getContact(&ground, row.motion, &rec), row.hit);
      if (!row.hit) {
        EXPECT_TRUE(sameRecord(rec, before));
        continue;
      }
      EXPECT_TRUE(rec.mHit);
      EXPECT_NEAR(rec.mTravel, row.travel, 1e-5f);
    }
  }
}

TEST(KxGeometryDispatch, TheXZPlaneIsPassedAsItsFloat) {
  const KxGeomSphere s = sphere(0, 2, 0, 1);
  struct Row {
    f32 d;
    bool hit;
  };
  // The plane sits at y = -d. The sphere spans y from 1 to 3, so d = -1 and d = -3 touch it at its
  // ends and count, while d = 2 puts the plane at y = -2, below it. Reading d as a height would
  // turn the second row into a hit.
  for (const Row& row : {Row{-1, true}, Row{2, false}, Row{-3, true}, Row{-3.01f, false}}) {
    SCOPED_TRACE(row.d);
    KxGeomPlaneXZ plane;
    plane.mPlaneXZ.d = row.d;
    EXPECT_EQ(s.isHit(&plane), row.hit);
  }
}

TEST(KxGeometryDispatch, BoxesAndPointsTouchingCount) {
  KxGeomAABB a, b;
  // The two boxes share only the face x = 1, so the overlap has no thickness. A strict comparison
  // in the test would lose this pair, and the gap of 0.001 below shows that no slack is added
  // either.
  a.mAABB = box({0, 0, 0}, {1, 1, 1});
  b.mAABB = box({1, 0, 0}, {2, 1, 1});
  EXPECT_TRUE(a.isHit(&b));
  EXPECT_TRUE(b.isHit(&a));
  b.mAABB = box({1.001f, 0, 0}, {2, 1, 1});
  EXPECT_FALSE(a.isHit(&b));
  EXPECT_TRUE(a.isHit(KxVector3(1, 1, 0)));
  EXPECT_FALSE(a.isHit(KxVector3(1, 1.001f, 0)));
}

TEST(KxGeometryDispatch, TheVerticalRayMeetsABoxAheadOfItOnly) {
  KxGeomRayY ray;
  KxGeomAABB b;
  b.mAABB = box({0, 0, 0}, {1, 1, 1});
  struct Row {
    KxRayY ray;
    bool hit;
  };
  // The fourth value is the direction along y. A ray that starts inside the box hits, and so does
  // one running along an edge, as at x = 1, z = 0. A start only 0.01 below the box and pointing
  // down misses, because what lies behind the start is not counted.
  for (const Row& row : {Row{{0.5f, 5, 0.5f, -1}, true}, Row{{0.5f, 5, 0.5f, 1}, false},
                         Row{{0.5f, -5, 0.5f, 1}, true}, Row{{1, 0.5f, 0, -1}, true},
                         Row{{1.01f, 5, 0.5f, -1}, false}, Row{{0.5f, -0.01f, 0.5f, -1}, false}}) {
    ray.mRayY = row.ray;
    EXPECT_EQ(ray.isHit(&b), row.hit) << row.ray.x << " " << row.ray.y << " " << row.ray.dir;
  }
}

TEST(KxGeometryDispatch, TheCylinderIsNeverDispatchedButItsSlotAnswers) {
  const KxGeomSphere s = sphere(0, 0, 0, 1);
  KxGeomCylinder c;
  c.mCylinder.p0 = {0, -1, 0};
  c.mCylinder.p1 = {0, 1, 0};
  c.mCylinder.r = 0.5f;
  // This overload takes the cylinder value itself and shows that the two shapes do overlap. The
  // false answers below therefore come from the dispatch and not from the geometry.
  EXPECT_TRUE(s.isHit(c.mCylinder));
  KxGeomContact rec = poisoned();
  const KxGeomContact before = rec;
  EXPECT_FALSE(s.isHit(&c));
  EXPECT_FALSE(s.isHitContact(&c, &rec));
  EXPECT_FALSE(s.getPenetration(&c, &rec));
  EXPECT_FALSE(s.getContact(&c, {1, 0, 0}, &rec));
  EXPECT_FALSE(s.sweep(&c, {1, 0, 0}, {}, &rec, nullptr));
  // One comparison covers all the calls above that were given the record, since a write by any of
  // them would still show here.
  EXPECT_TRUE(sameRecord(rec, before));
}

TEST(KxGeometryDispatch, ASphereMeetingASegmentGetsTheSegmentsView) {
  const KxGeomSphere s = sphere(0, 0, 0, 1);
  const KxGeomLineSegment seg = segment({-3, 0, 0}, {3, 0, 0});
  KxGeomContact want;
  ASSERT_TRUE(getHitSegmentSphere(seg.mLineSegment, s.mSphere, nullptr, &want, nullptr));
  KxGeomContact got = poisoned();
  ASSERT_TRUE(s.getContact(&seg, {0, 5, 0}, &got));  // the motion is not used
  expectNear(got.mPos, want.mPos);
  expectNear(got.mNormal, want.mNormal);
  // The segment starts at x = -3 and enters the unit sphere at x = -1, so travel is the length 2
  // and not the fraction 1/3 of the segment.
  EXPECT_FLOAT_EQ(got.mTravel, 2);
  EXPECT_EQ(got.mTravel, want.mTravel);
  expectNear(got.mPos, {-1, 0, 0});
}

TEST(KxGeometryDispatch, ASegmentCastsAlongItselfOntoAPlane) {
  KxGeomPlane plane;
  plane.mPlane = {0, 1, 0, 0};
  struct Row {
    KxVector3 p0, p1;
    bool hit;
    KxVector3 normal;
    f32 travel;
  };
  // The normal points the way the segment runs, so it flips when the end points are exchanged.
  // Travel is the length from p0: the third row covers 3 of its 4 units before reaching y = 0. A
  // segment lying in the plane is treated as parallel and misses.
  for (const Row& row : {
           Row{{0, 1, 0}, {0, -1, 0}, true, {0, -1, 0}, 1},
           Row{{0, -1, 0}, {0, 1, 0}, true, {0, 1, 0}, 1},
           Row{{0, 3, 0}, {0, -1, 0}, true, {0, -1, 0}, 3},
           Row{{0, 3, 0}, {0, 1, 0}, false, {}, 0},      // ends short of it
           Row{{-1, 0, 0}, {1, 0, 0}, false, {}, 0},     // lies in it
           Row{{-1, 0.5f, 0}, {1, 0.5f, 0}, false, {}, 0},  // parallel above it
       }) {
    SCOPED_TRACE(testing::Message() << row.p0.y << " -> " << row.p1.y);
    const KxGeomLineSegment seg = segment(row.p0, row.p1);
    KxGeomContact rec = poisoned();
    const KxGeomContact before = rec;
    ASSERT_EQ(seg.getContact(&plane, {}, &rec), row.hit);
    if (!row.hit) {
      EXPECT_TRUE(sameRecord(rec, before));
      continue;
    }
    // The rows that hit are vertical, so the contact is the start point with its y set to 0.
    kxgeomtest::expectRecord(rec, kxgeomtest::Rec{{row.p0.x, 0, row.p0.z}, row.normal, 0, row.travel, true});
  }
}

TEST(KxGeometryDispatch, PenetrationWithASweptSphereIsTheBooleanOnly) {
  const KxGeomSphere s = sphere(0, 0, 0, 1);
  KxGeomLineSweptSphere swept;
  swept.mCapsule = {{0.5f, -1, 0}, {0.5f, 1, 0}, 0.5f};
  KxGeomContact rec = poisoned();
  const KxGeomContact before = rec;
  KxGeomContact plain;
  // The overload taking the capsule value confirms that the pair really penetrates, so a true
  // answer from the dispatcher below is the right one.
  ASSERT_TRUE(s.getPenetration(swept.mCapsule, &plain));
  // A true answer here does not mean the record was filled. A caller has to know the partner's
  // type before reading it.
  EXPECT_TRUE(s.getPenetration(&swept, &rec));
  EXPECT_TRUE(sameRecord(rec, before));
  // A capsule partner of the same shape does fill it.
  KxGeomCapsule capsule;
  capsule.mCapsule = swept.mCapsule;
  EXPECT_TRUE(s.getPenetration(&capsule, &rec));
  EXPECT_FALSE(sameRecord(rec, before));
}

TEST(KxGeometryDispatch, ASweptSpherePartnerSweepsItsSphereAlongItself) {
  const KxGeomSphere s = sphere(0, 0, 0, 1);
  KxGeomLineSweptSphere swept;
  // The path from x = 5 to the origin with radius 1 is the same as a sphere at x = 5 moving by
  // (-5, 0, 0), which the call below passes as plain values.
  swept.mCapsule = {{5, 0, 0}, {0, 0, 0}, 1};
  KxGeomContact a1, b1, a2, b2;
  const bool want = s.sweep(KxSphere{5, 0, 0, 1}, {}, {-5, 0, 0}, &a1, &b1);
  ASSERT_TRUE(want);
  // The partner's motion of 100 must have no effect, because the swept sphere's motion comes from
  // its own points. If it were used, the sphere would move away and the sweep would miss.
  EXPECT_EQ(s.sweep(&swept, {}, {100, 0, 0}, &a2, &b2), want);
  EXPECT_TRUE(sameRecord(a1, a2));
  EXPECT_TRUE(sameRecord(b1, b2));
}

TEST(KxGeometryDispatch, TwoLineLikeShapesSwapOnceAndAnswerFalse) {
  const KxGeomLineSegment seg = segment({-1, 0, 0}, {1, 0, 0});
  KxGeomLine line;
  line.mLine = {{0, -1, 0}, {0, 1, 0}};
  KxGeomRay ray;
  ray.mRay = {{0, -1, 0}, {0, 1, 0}};
  KxGeomContact rec = poisoned();
  const KxGeomContact before = rec;
  EXPECT_FALSE(seg.getContact(&line, {}, &rec));
  EXPECT_FALSE(line.getContact(&seg, {}, &rec));
  // A shape paired with itself has to come back too. If each side kept handing the pair to the
  // other, this call would not return.
  EXPECT_FALSE(ray.getContact(&ray, {}, &rec));
  EXPECT_FALSE(seg.getContact(&seg, {}, &rec));
  EXPECT_TRUE(sameRecord(rec, before));
  EXPECT_TRUE(seg.isHit(&line));  // the static families still answer the pair
}

TEST(KxGeometryDispatch, APartnerWhoseClassAndCodeDisagreeAnswersFalse) {
  const KxGeomSphere s = sphere(0, 0, 0, 1);
  // Code 5 on a class that holds no sphere value, overlapping the sphere.
  const SupportBox impostor(box({-1, -1, -1}, {1, 1, 1}), KX_GEOM_SPHERE);
  const KxGeomSphere real = sphere(0, 0, 0, 1);
  // The same code on a genuine sphere hits, so the false answers below are due to the class and
  // not to the code or the positions.
  EXPECT_TRUE(s.isHit(&real));
  KxGeomContact rec;
  EXPECT_FALSE(s.isHit(&impostor));
  EXPECT_FALSE(s.isHitContact(&impostor, &rec));
  EXPECT_FALSE(s.getPenetration(&impostor, &rec));
  EXPECT_FALSE(s.getContact(&impostor, {1, 0, 0}, &rec));
  EXPECT_FALSE(s.sweep(&impostor, {1, 0, 0}, {}, &rec, nullptr));
  // The cast names the pointer overload, since isHit also has overloads taking shapes by value. A
  // null partner is answered with false.
  EXPECT_FALSE(s.isHit(static_cast<const KxGeometry*>(nullptr)));
}

// ---- the generic convex route ----

TEST(KxGeometryDispatch, TheConvexRouteRunsOnlyForShapesItCanSee) {
  const SupportBox convex(box({-1, -1, -1}, {1, 1, 1}));
  KxGeomCylinder cylinder;
  cylinder.mCylinder = {{0, -1, 0}, {0, 1, 0}, 0.5f};
  KxGeomAABB4 four;
  KxGeomRayY ray;
  ray.mRayY = {0, 5, 0, -1};
  KxGeomLine line;
  line.mLine = {{0, 0, 0}, {1, 0, 0}};
  // The element type is spelled out because the addresses are of different classes and no common
  // type could be deduced from the braces.
  for (const KxGeometry* own : std::initializer_list<const KxGeometry*>{&cylinder, &four, &ray, &line}) {
    SCOPED_TRACE(own->getType());
    KxGeomContact rec;
    EXPECT_FALSE(own->isHit(&convex));
    EXPECT_FALSE(own->isHitContact(&convex, &rec));
    EXPECT_FALSE(own->getContact(&convex, {1, 0, 0}, &rec));
    EXPECT_FALSE(own->sweep(&convex, {1, 0, 0}, {}, &rec, nullptr));
  }
  // Code 10 as the partner of a cylinder, a four-box or a vertical ray, and
  // the other way round: nothing is dispatched.
  EXPECT_FALSE(convex.isHit(&cylinder));
  EXPECT_FALSE(convex.isHit(&four));
  EXPECT_FALSE(convex.isHit(&ray));
  // The penetration family has no convex entry.
  const SupportBox other(box({0, 0, 0}, {2, 2, 2}));
  KxGeomContact rec;
  // The overlap is real and the boolean family sees it, so the false answer of getPenetration
  // below must not be read as the shapes being apart.
  EXPECT_TRUE(convex.isHit(&other));
  EXPECT_FALSE(convex.getPenetration(&other, &rec));
}

// A convex box against boxes, spheres, capsules, segments, oriented boxes and
// triangles well inside or well apart (beyond the route's 0.08 margin): the
// dispatchers agree with the dedicated tests of the pair.
TEST(KxGeometryDispatch, AConvexBoxAgreesWithTheDedicatedTests) {
  // The seed is fixed so that a failing case number can be run again. The values drawn by the
  // distribution depend on the standard library, which is why the final check is a lower bound and
  // not an exact count.
  std::mt19937 rng(202);
  std::uniform_real_distribution<f32> pos(-3, 3), size(0.3f, 1.5f);
  KxGeomAABB aabb;
  KxGeomSphere sph;
  KxGeomCapsule cap;
  KxGeomLineSegment seg;
  KxGeomOBB obb;
  KxGeomTriangle tri;
  u32 checked = 0;
  for (u32 i = 0; i < 400; ++i) {
    const KxVector3 c(pos(rng), pos(rng), pos(rng)), h(size(rng), size(rng), size(rng));
    const KxAABB own = box(c - h, c + h);
    const SupportBox convex(own);
    KxGeomAABB ownBox;
    ownBox.mAABB = own;
    const KxVector3 q(pos(rng), pos(rng), pos(rng));
    const f32 r = size(rng);
    // The six partners are built around the same point q, so a single draw tests them in
    // comparable positions.
    aabb.mAABB = box(q - KxVector3(r, r, r), q + KxVector3(r, r, r));
    sph.mSphere = {q.x, q.y, q.z, r};
    cap.mCapsule = {q, q + KxVector3(1, 0.5f, 0), r};
    seg.mLineSegment = {q, q + KxVector3(2, -1, 0.5f)};
    obb.mOBB.coord = KxMatrix::IDENTITY;
    obb.mOBB.coord.m[3][0] = q.x, obb.mOBB.coord.m[3][1] = q.y, obb.mOBB.coord.m[3][2] = q.z;
    obb.mOBB.extent = KxVector3(r, r, r);
    tri.mTriangle = {q, q + KxVector3(2, 0, 0), q + KxVector3(0, 0, 2)};
    for (const KxGeometry* partner :
         std::initializer_list<const KxGeometry*>{&aabb, &sph, &cap, &seg, &obb, &tri}) {
      // The dedicated answer, and the answer with the shapes grown by the
      // margin: only pairs on which the two agree are decided apart from it.
      const bool dedicated = ownBox.isHit(partner);
      const SupportBox grown(box(own.minpos - KxVector3(0.2f, 0.2f, 0.2f), own.maxpos + KxVector3(0.2f, 0.2f, 0.2f)));
      KxGeomAABB grownBox;
      grownBox.mAABB = grown.mBox;
      // Growing the box cannot lose a hit, so the pairs skipped here are near misses. With the box
      // ending at x = 1, a sphere whose nearest point is at 1.1 is skipped, because the grown box
      // reaches 1.2. With that point at 1.3 both tests say no and the pair is checked.
      if (dedicated != grownBox.isHit(partner)) continue;
      SCOPED_TRACE(testing::Message() << "case " << i << " partner " << partner->getType());
      // The partner dispatches to the convex route by code 10.
      EXPECT_EQ(partner->isHit(&convex), dedicated);
      KxGeomContact rec;
      EXPECT_EQ(partner->isHitContact(&convex, &rec), dedicated);
      ++checked;
    }
  }
  // At most 400 x 6 = 2400 pairs can be checked. The bound keeps the filter above from quietly
  // emptying the test.
  EXPECT_GT(checked, 1000u);
}

// The route grows both shapes by 0.08 in all: 0.1 apart counts, 0.2 not.
TEST(KxGeometryDispatch, TheMarginDecidesCloseConvexPairs) {
  const SupportBox a(box({0, 0, 0}, {1, 1, 1}));
  struct Row {
    f32 gap;
    bool hit;
  };
  for (const Row& row : {Row{0.1f, true}, Row{0.2f, false}}) {
    SCOPED_TRACE(row.gap);
    const SupportBox b(box({1 + row.gap, 0, 0}, {2 + row.gap, 1, 1}));
    EXPECT_EQ(a.isHit(&b), row.hit);
    KxCollisionGjk solver;
    EXPECT_EQ(solver.calcPenetration(&a, &b, nullptr, nullptr), row.hit);
    KxGeomContact ra = poisoned(), rb = poisoned();
    if (!row.hit) {
      // On a miss the solver still fills both records. The distance is the bare gap between the
      // boxes with no margin taken off, and each normal points from its own shape towards the
      // other one.
      EXPECT_FALSE(solver.calcPenetration(&a, &b, &ra, &rb));
      EXPECT_FALSE(ra.mHit);
      EXPECT_NEAR(ra.mDistance, row.gap, 1e-3f);
      EXPECT_EQ(ra.mTravel, 0);
      expectNear(ra.mNormal, {1, 0, 0}, 1e-3f);
      expectNear(rb.mNormal, {-1, 0, 0}, 1e-3f);
    }
  }
}

TEST(KxGeometryDispatch, ARefusedExpansionAnswersFalseWithTheMissRecords) {
  const SupportBox a(box({0, 0, 0}, {1, 1, 1}));
  const SupportBox b(box({0.5f, 0.2f, 0.1f}, {1.5f, 1.2f, 1.1f}));
  // Declared before the solver so that the allocator is already gone when the solver is built, and
  // comes back only after the solver has been destroyed, since locals are destroyed in reverse
  // order.
  RefusedBlocks refused;
  KxCollisionGjk solver;
  // Without records the expansion never runs, so nothing is refused.
  EXPECT_TRUE(solver.calcPenetration(&a, &b, nullptr, nullptr));
  EXPECT_TRUE(a.isHit(&b));
  KxGeomContact ra = poisoned(), rb = poisoned();
  // The boxes overlap, yet the answer is false because the contact could not be worked out. Asking
  // for records can thus change the answer for the same pair.
  EXPECT_FALSE(solver.calcPenetration(&a, &b, &ra, &rb));
  for (const KxGeomContact& r : {ra, rb}) {
    EXPECT_FALSE(r.mHit);
    EXPECT_EQ(r.mDistance, KX_FLT_MAX);
    expectNear(r.mPos, {});
    expectNear(r.mNormal, {});
  }
  // The dispatcher passes the refusal on. A false answer from isHitContact does not prove the
  // shapes are apart, as isHit just said true for them.
  KxGeomContact rec = poisoned();
  EXPECT_FALSE(a.isHitContact(&b, &rec));
  EXPECT_FALSE(rec.mHit);
}

TEST(KxGeometryDispatch, ConvexCastsMissStartInsideOrMeetAtAFraction) {
  const SupportBox a(box({0, 0, 0}, {1, 1, 1}));
  const SupportBox far(box({5, 0, 0}, {6, 1, 1}));
  KxGeomContact rec = poisoned();
  // Moving away: never meets.
  EXPECT_FALSE(a.getContact(&far, {-3, 0, 0}, &rec));
  // Unlike the plane casts above, a convex miss overwrites the record: position, normal and
  // distance become zero, travel becomes 1 and the hit flag is cleared. The poisoned values must
  // all be gone.
  kxgeomtest::expectRecord(rec, kxgeomtest::Rec{{}, {}, 0, 1, false});
  // Short of it.
  rec = poisoned();
  EXPECT_FALSE(a.getContact(&far, {2, 0, 0}, &rec));
  EXPECT_EQ(rec.mTravel, 1);
  // Meeting it: the fraction of the motion, the closest point on A there.
  rec = poisoned();
  ASSERT_TRUE(a.getContact(&far, {8, 0, 0}, &rec));
  EXPECT_TRUE(rec.mHit);
  // Travel is a fraction of the motion here, not a length as in the plane casts. The gap is 4 and
  // the motion 8, so it comes to about 0.49, and the front face of A is then near x = 1 + 3.92 =
  // 4.92.
  EXPECT_NEAR(rec.mTravel, (4 - 0.08f) / 8, 0.01f);
  EXPECT_NEAR(rec.mPos.x, 1 + 8 * rec.mTravel, 0.01f);
  expectNear(rec.mNormal, {1, 0, 0}, 1e-3f);
  // Starting inside: travel 0 and the penetration contact.
  const SupportBox inside(box({0.7f, 0, 0}, {1.7f, 1, 1}));
  rec = poisoned();
  ASSERT_TRUE(a.getContact(&inside, {1, 0, 0}, &rec));
  EXPECT_EQ(rec.mTravel, 0);
  EXPECT_TRUE(rec.mHit);
  // A negative distance is a depth. A ends at x = 1 and the partner begins at 0.7, which leaves
  // 0.3 of overlap.
  EXPECT_NEAR(rec.mDistance, -0.3f, 0.01f);
  // A sweep of both: the gap of 4 closes at (4 - 0.08) / 4 of the step.
  KxGeomContact ra = poisoned(), rb = poisoned();
  // Each box moves 2 towards the other, so they close by 4 over the step. Both records carry the
  // same fraction, about 0.98, and B's near face is then at about 5 - 1.96 = 3.04.
  ASSERT_TRUE(a.sweep(&far, {2, 0, 0}, {-2, 0, 0}, &ra, &rb));
  EXPECT_NEAR(ra.mTravel, (4 - 0.08f) / 4, 0.01f);
  EXPECT_NEAR(rb.mTravel, ra.mTravel, 1e-6f);
  EXPECT_NEAR(rb.mPos.x, 5 - 2 * ra.mTravel, 0.01f);
}

// Random overlapping box pairs: the expansion's depth is the least overlap
// over the three axes.
TEST(KxGeometryDispatch, ExpansionDepthsOfBoxPairsMatchTheSeparatingAxis) {
  std::mt19937 rng(2040);
  std::uniform_real_distribution<f32> pos(-1, 1), size(0.5f, 2);
  u32 checked = 0;
  for (u32 i = 0; i < 300; ++i) {
    const KxVector3 ca(pos(rng), pos(rng), pos(rng)), ha(size(rng), size(rng), size(rng));
    const KxVector3 cb(pos(rng), pos(rng), pos(rng)), hb(size(rng), size(rng), size(rng));
    f32 depth = 1e30f;
    const auto at = [](const KxVector3& v, u32 k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; };
    // Two pushes can separate the boxes along an axis, one each way, and the shorter one counts.
    // With half sizes of 1 and centres at 0 and 0.5 they are 1.5 and 2.5, so the axis gives 1.5.
    // The least value over the axes is the expected depth.
    for (u32 k = 0; k < 3; ++k) {
      // The shorter push that separates the pair along the axis.
      const f32 overlap = std::fmin(at(ca, k) + at(ha, k) - (at(cb, k) - at(hb, k)),
                                    at(cb, k) + at(hb, k) - (at(ca, k) - at(ha, k)));
      depth = std::fmin(depth, overlap);
    }
    // A negative overlap means the boxes are apart on that axis. Those pairs and the very shallow
    // ones are dropped, because the solver call below is asserted to hit.
    if (depth < 0.05f) continue;
    const SupportBox a(box(ca - ha, ca + ha)), b(box(cb - hb, cb + hb));
    KxCollisionGjk solver;
    KxGeomContact ra, rb;
    SCOPED_TRACE(i);
    ASSERT_TRUE(solver.calcPenetration(&a, &b, &ra, &rb));
    EXPECT_NEAR(-ra.mDistance, depth, 0.01f);
    // Compared exactly, since both records must carry one and the same depth. Only the normals
    // differ, by their sign.
    EXPECT_EQ(ra.mDistance, rb.mDistance);
    expectNear(ra.mNormal, -rb.mNormal, 1e-5f);
    ++checked;
  }
  EXPECT_GT(checked, 100u);
}

// The category allocator is the one thing the queries share.
TEST(KxGeometryDispatch, FourThreadsPenetrateAtOnce) {
  // Each thread has its own generator, solver and counter, so the allocator is all they contend
  // for. The worker only counts, and the checks are made on the main thread.
  auto work = [](u32 seed, u32* hits) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<f32> pos(-0.5f, 0.5f);
    for (u32 i = 0; i < 200; ++i) {
      const SupportBox a(box({0, 0, 0}, {1, 1, 1}));
      // The shift is at most 0.5 on each axis, so two unit boxes overlap by at least 0.5 on all of
      // them. Every query must therefore hit, which is why the final count is exactly 200.
      const KxVector3 o(pos(rng), pos(rng), pos(rng));
      const SupportBox b(box(o, o + KxVector3(1, 1, 1)));
      KxCollisionGjk solver;
      KxGeomContact ra, rb;
      // Passing the records is what makes the expansion run and ask for blocks. With null records
      // the allocator would not be exercised.
      if (solver.calcPenetration(&a, &b, &ra, &rb) && ra.mDistance < 0) ++*hits;
    }
  };
  u32 hits[4] = {};
  std::vector<std::thread> threads;
  for (u32 t = 0; t < 4; ++t) threads.emplace_back(work, 11 + t, &hits[t]);
  // Joining comes before the counters are read. Each thread writes its own element, so they need
  // no lock or atomic type.
  for (std::thread& t : threads) t.join();
  for (u32 h : hits) EXPECT_EQ(h, 200u);
}

TEST(KxGeometryDispatch, TheVerticalRayCastsOntoAPlaneAlongItself) {
  struct Row {
    KxRayY ray;
    KxPlane plane;
    bool hit;
    KxVector3 pos, normal;
    f32 travel;
  };
  // Travel is counted in units of the ray's direction value. The second row climbs 2 units with a
  // direction of 2, so its travel is 1, while the normal keeps unit length.
  for (const Row& row : {
           Row{{1, 2, 3, -1}, {0, 1, 0, 0}, true, {1, 0, 3}, {0, -1, 0}, 2},
           Row{{1, -2, 3, 2}, {0, 1, 0, 0}, true, {1, 0, 3}, {0, 1, 0}, 1},
           Row{{1, 2, 3, 1}, {0, 1, 0, 0}, false, {}, {}, 0},   // pointing away
           Row{{1, 2, 3, -1}, {1, 0, 0, 0}, false, {}, {}, 0},  // parallel
       }) {
    KxGeomRayY ray;
    ray.mRayY = row.ray;
    KxGeomPlane plane;
    plane.mPlane = row.plane;
    KxGeomContact rec = poisoned();
    // The motion is deliberately not zero: the ray casts along itself, and the expected results
    // would not hold if (5, 5, 5) were added.
    ASSERT_EQ(ray.getContact(&plane, {5, 5, 5}, &rec), row.hit);
    if (row.hit) kxgeomtest::expectRecord(rec, kxgeomtest::Rec{row.pos, row.normal, 0, row.travel, true});
  }
}

// The contact slots reach their free test with this shape's record in its
// own place, whichever side of the test's name the shape stands on.
TEST(KxGeometryDispatch, ContactSlotsFillThisShapesRecordOfTheFreeTest) {
  const KxGeomSphere s = sphere(0, 0, 0, 1);
  KxGeomCapsule cap;
  cap.mCapsule = {{0.8f, -1, 0}, {0.8f, 1, 0}, 0.5f};
  KxGeomAABB b;
  b.mAABB = box({0.5f, -0.5f, -0.5f}, {1.5f, 0.5f, 0.5f});
  KxGeomOBB o;
  o.mOBB = {KxMatrix::IDENTITY, {0.5f, 0.5f, 0.5f}};
  o.mOBB.coord.m[3][0] = 0.3f;
  KxGeomPlaneXZ floor;
  // This puts the floor at y = -0.5, which cuts through the unit sphere.
  floor.mPlaneXZ.d = 0.5f;
  struct Row {
    const char* name;
    const KxGeometry* own;
    const KxGeometry* partner;
    // A plain function pointer accepts only lambdas without captures. That is why the shapes are
    // reached through the static pointers below.
    bool (*free)(KxGeomContact*);
  };
  static const KxGeomSphere* ps;
  static const KxGeomCapsule* pc;
  static const KxGeomAABB* pb;
  static const KxGeomOBB* po;
  // The pointers refer to locals of this test, so they have to be set on each run before a row is
  // called and are of no use after it returns.
  ps = &s, pc = &cap, pb = &b, po = &o;
  const Row rows[] = {
      {"sphere-capsule", &s, &cap,
       [](KxGeomContact* r) { return isHitCapsuleSphereContact(pc->mCapsule, ps->mSphere, nullptr, r); }},
      {"capsule-sphere", &cap, &s,
       [](KxGeomContact* r) { return isHitCapsuleSphereContact(pc->mCapsule, ps->mSphere, r, nullptr); }},
      {"sphere-box", &s, &b, [](KxGeomContact* r) { return isHitSphereAABBContact(ps->mSphere, pb->mAABB, r, nullptr); }},
      {"box-sphere", &b, &s, [](KxGeomContact* r) { return isHitSphereAABBContact(ps->mSphere, pb->mAABB, nullptr, r); }},
      {"capsule-box", &cap, &b,
       [](KxGeomContact* r) { return isHitAABBCapsuleContact(pb->mAABB, pc->mCapsule, nullptr, r); }},
      {"box-oriented box", &b, &o, [](KxGeomContact* r) { return isHitAABBOBBContact(pb->mAABB, po->mOBB, r, nullptr); }},
      {"oriented box-box", &o, &b, [](KxGeomContact* r) { return isHitAABBOBBContact(pb->mAABB, po->mOBB, nullptr, r); }},
      {"sphere-oriented box", &s, &o,
       [](KxGeomContact* r) { return isHitOBBSphereContact(po->mOBB, ps->mSphere, nullptr, r); }},
      {"sphere-floor", &s, &floor,
       [](KxGeomContact* r) { return isHitSpherePlaneXZContact(ps->mSphere, KxPlaneXZ{0.5f}, r, nullptr); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Both records start out poisoned in the same way, so a field that the free test leaves alone
    // has to be left alone by the slot as well.
    KxGeomContact want = poisoned(), got = poisoned();
    const bool answer = row.free(&want);
    EXPECT_TRUE(answer);
    EXPECT_EQ(row.own->isHitContact(row.partner, &got), answer);
    EXPECT_TRUE(sameRecord(got, want));
  }
}

namespace {

// A round shape seen through its support function.
class SupportBall : public KxGeomConvex {
 public:
  SupportBall(const KxVector3& c, f32 r) : KxGeomConvex(KX_GEOM_CONVEX, DEFAULT_MARGIN), mC(c), mR(r) {}
  // The direction is brought to unit length first. Otherwise the point would lie off the surface
  // by the length of d.
  KxVector3 getSupport(const KxVector3& d) const override { return mC + d.normalized() * mR; }
  KxVector3 getCenter() const override { return mC; }
  KxVector3 mC;
  f32 mR;
};

}  // namespace

// A stop tolerance that can never be met grows the polytope of two balls
// until its face pool runs out (128 faces come before a 129th vertex on a
// convex polytope): no failure, the best face so far gives the contact.
TEST(KxGeometryDispatch, AnExhaustedFacePoolAnswersWithTheBestFace) {
  std::mt19937 rng(2041);
  std::uniform_real_distribution<f32> u(-0.5f, 0.5f);
  for (u32 i = 0; i < 100; ++i) {
    // Each offset is at most 0.5, so the centres are less than 0.87 apart and two balls of radius
    // 1 overlap in every case.
    const KxVector3 c(u(rng), u(rng), u(rng));
    const SupportBall a({0, 0, 0}, 1), b(c, 1);
    KxCollisionGjk solver(64, 0.002f, -1e30f, 0.001f);
    KxGeomContact ra = poisoned(), rb = poisoned();
    SCOPED_TRACE(i);
    ASSERT_TRUE(solver.calcPenetration(&a, &b, &ra, &rb));
    EXPECT_TRUE(ra.mHit && rb.mHit);
    // The best face lies inside the difference: at most the true depth.
    EXPECT_GT(-ra.mDistance, 0);
    // The true depth is the sum of the radii less the distance of the centres: for c = (0.3, 0.4,
    // 0) it is 2 - 0.5 = 1.5. The 0.02 allows for rounding and the solver's own tolerances.
    EXPECT_LE(-ra.mDistance, 2 - c.length() + 0.02f);
  }
}

// Line-like shapes' records carry only the position along their own path.
TEST(KxGeometryDispatch, LineLikeContactRecordsHoldThePathParameter) {
  const KxGeomLineSegment seg = segment({-1, 0, 0}, {3, 0, 0});
  KxGeomLine line;
  line.mLine = {{0, 0, 0}, {1, 0, 0}};
  KxGeomRay ray;
  ray.mRay = {{-2, 0, 0}, {1, 0, 0}};
  KxGeomLineSegment cross = segment({0.5f, -1, 0}, {0.5f, 1, 0});
  const KxGeomSphere ball = sphere(1, 0.5f, 0, 1);
  KxGeomLine vertical;
  vertical.mLine = {{0.5f, 5, 0}, {0, 1, 0}};
  struct Row {
    const char* name;
    const KxGeometry* own;
    const KxGeometry* partner;
    bool hit;
    // Length from the shape's own start to the crossing at x = 0.5, so the same crossing gives 1.5
    // from -1, 0.5 from 0 and 2.5 from -2. A negative value marks a row whose travel is not
    // compared in the loop.
    f32 travel;
  };
  const Row rows[] = {
      {"segment-segment", &seg, &cross, true, 1.5f},
      {"line-segment", &line, &cross, true, 0.5f},
      {"ray-segment", &ray, &cross, true, 2.5f},
      {"segment-line", &seg, &vertical, true, 1.5f},
      {"ray-line", &ray, &vertical, true, 2.5f},
      {"segment-sphere", &seg, &ball, true, -1},  // the free test's parameter
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    KxGeomContact rec = poisoned();
    EXPECT_EQ(row.own->isHitContact(row.partner, &rec), row.hit);
    EXPECT_EQ(rec.mHit, row.hit);
    // The record was poisoned, so these zeros must have been written by the slot. A caller gets no
    // contact point from it and has to work it out from the path and the travel.
    expectNear(rec.mPos, {});
    expectNear(rec.mNormal, {});
    EXPECT_EQ(rec.mDistance, 0);
    if (row.travel >= 0) EXPECT_NEAR(rec.mTravel, row.travel, 1e-5f);
  }
  // The preset value lets a parameter that was never written show up as a mismatch with the record
  // below.
  f32 t = -7;
  ASSERT_TRUE(isHitSphereSegmentContact(ball.mSphere, seg.mLineSegment, nullptr, &t));
  KxGeomContact rec;
  ASSERT_TRUE(seg.isHitContact(&ball, &rec));
  EXPECT_EQ(rec.mTravel, t);
  // Apart: the record says so, with the parameter of the closest point.
  KxGeomLineSegment above = segment({0.5f, 1, 0}, {0.5f, 2, 0});
  rec = poisoned();
  // The closest point on the horizontal segment is at x = 0.5, which is 1.5 from its start. This
  // family fills the record on a miss too, so the answer or mHit has to be checked before the
  // travel is used as a crossing.
  EXPECT_FALSE(seg.isHitContact(&above, &rec));
  EXPECT_FALSE(rec.mHit);
  EXPECT_NEAR(rec.mTravel, 1.5f, 1e-5f);
}

TEST(KxGeometryDispatch, TheCylinderContactSlotsAnswerWhenCalledDirectly) {
  KxGeomCylinder c;
  c.mCylinder = {{0, -1, 0}, {0, 1, 0}, 0.5f};
  // The point test starts from a fresh record: a miss still hands it out.
  KxGeomContact want, got = poisoned();
  const bool inside = isHitCylinderPointContact(c.mCylinder, {0.2f, 0, 0}, want);
  EXPECT_TRUE(inside);
  EXPECT_EQ(c.isHitContact(KxVector3(0.2f, 0, 0), &got), inside);
  kxgeomtest::expectRecord(got, kxgeomtest::Rec{want.mPos, want.mNormal, want.mDistance, want.mTravel, want.mHit});
  // Without a record the slot gives just the boolean.
  EXPECT_TRUE(c.isHitContact(KxVector3(0.2f, 0, 0), nullptr));
  // The sphere reaches in to x = 0.3 while the cylinder extends to 0.5, so they overlap by 0.2.
  const KxSphere s{0.8f, 0, 0, 0.5f};
  KxGeomContact ws = poisoned(), gs = poisoned();
  EXPECT_TRUE(isHitCylinderSphereContact(c.mCylinder, s, &ws, nullptr));
  EXPECT_TRUE(c.isHitContact(s, &gs));
  EXPECT_TRUE(sameRecord(gs, ws));
  // The dispatchers never reach a cylinder partner.
  const KxGeomSphere ball = sphere(0.8f, 0, 0, 0.5f);
  // The same sphere hit the cylinder through the value overload above, so this false answer comes
  // from the dispatch alone.
  EXPECT_FALSE(ball.isHitContact(&c, &gs));
}
