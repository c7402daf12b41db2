// The solid zone shapes (box, oriented box, sphere, capsule, cylinder,
// cone): editing, transforms, containment, contacts, records and weights.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/collision/ShapeInfoAABB.h"
#include "engine/collision/ShapeInfoCapsule.h"
#include "engine/collision/ShapeInfoCone.h"
#include "engine/collision/ShapeInfoCylinder.h"
#include "engine/collision/ShapeInfoOBB.h"
#include "engine/collision/ShapeInfoSphere.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/geometry/KxGeometry.h"

namespace {

using namespace nZone;

// With the default tolerance of 0 the three components must match exactly, so callers pass a
// tolerance only where rotation or division rounds the result. A NaN component fails at any
// tolerance.
void expectVec(const KxVector3& got, const KxVector3& want, f32 tol = 0) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// The writer lives in its own block, so it is destroyed before the stream's buffer is read. The
// returned string holds exactly the bytes up to the write position, which lets tests compare
// records whole, take prefixes of them or patch single fields.
std::string recordOf(ShapeInfoBase& shape) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  {
    KxStreamWriter w(&out);
    shape.writeBinary(&w);
  }
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

// The stream gets the exact length of the bytes, so a shortened record really ends early for the
// reader. The local copy gives a writable pointer and is declared before the stream and reader, so
// it outlives both.
bool readRecord(ShapeInfoBase& shape, const std::string& bytes) {
  std::string copy = bytes;
  KxMemoryStream in(copy.data(), u32(copy.size()), KxMemoryStream::READABLE);
  KxStreamReader r(&in);
  return shape.readBinary(&r);
}

// Copies the four bytes instead of casting the pointer, because record fields need not be aligned
// to four bytes. There is no bounds check: at + 4 must not exceed the record's size.
f32 f32At(const std::string& b, u32 at) {
  f32 v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void putF32(std::string& b, u32 at, f32 v) { std::memcpy(b.data() + at, &v, 4); }

// ---- box ----

TEST(ZoneBox, CornerSettersStopShortOfTheOtherCorner) {
  ShapeInfoAABB box;
  // The untouched box runs from (-50, 0, -50) to (50, 100, 50). An x of 60 would pass the far
  // corner at 50, so it stops 0.001 short, at 49.999, while y and z are taken as given.
  box.setVertex000({60, 0, 0});
  expectVec(box.mAABB.minpos, {49.999f, 0, 0});
  expectVec(box.mAABB.maxpos, {50, 100, 50});
  // The same rule from the other side: -60 lies below the near corner's 49.999, so x ends 0.001
  // above it. z is given as 0, equal to the near corner's z, and stays 0, so the gap is forced
  // only on an axis that would cross.
  box.setVertex111({-60, 200, 0});
  expectVec(box.mAABB.maxpos, {box.mAABB.minpos.x + 0.001f, 200, 0});
  // Mixed corners take each axis from their own digit.
  ShapeInfoAABB other;
  // The digits stand for x, y and z in that order, 0 for the near side and 1 for the far side.
  // Corner 101 therefore writes maxpos.x, minpos.y and maxpos.z and leaves the other three values
  // alone.
  other.setVertex101({10, -5, 20});
  expectVec(other.mAABB.minpos, {-50, -5, -50});
  expectVec(other.mAABB.maxpos, {10, 100, 20});
  expectVec(other.getVertex011(), {-50, 100, 20});
  expectVec(other.getVertex100(), {10, -5, -50});
}

TEST(ZoneBox, RotateDoesNothingAndTransformMovesTheCentreOnly) {
  ShapeInfoAABB box;
  box.rotate(ShapeInfoBase::getEulerMatrix({0.3f, 0.5f, 0.7f}));
  expectVec(box.mAABB.minpos, {-50, 0, -50});
  KxMatrix m;
  // The centre (0, 50, 0) lies on the Y axis, so the quarter turn leaves it there and only the
  // translation of 10 shows. The size stays 100 on each axis, since a box tied to the world axes
  // cannot take up the turn.
  m.setRotationXYZ(0, KX_HALF_PI, 0, {10, 0, 0});
  box.transform(m);
  expectVec(box.getCenterPos(), {10, 50, 0}, 1e-4f);
  expectVec(box.mAABB.maxpos - box.mAABB.minpos, {100, 100, 100}, 1e-4f);
}

// Weights are traced per axis from the box's centre. With a half size of 50 and a decay of 0.5 the
// core reaches 25, and an offset of 37.5 gives (50 - 37.5) / (50 - 25) = 0.5. At y 95 the offset
// is 45, which gives 5 / 25 = 0.2.
TEST(ZoneBox, DecayWithAndWithoutExtendedDecay) {
  ShapeInfoAABB box;
  box.mDecay = 0.5f;
  struct Case {
    bool extended;
    // Used only while extended decay is on. The rows without it hold 1 here, yet y 95 still weighs
    // 0.2, which shows that mDecay rules every axis in that mode.
    f32 decayY;
    KxVector3 p;
    f32 w;
  };
  const Case cases[] = {
      {false, 1, {0, 50, 0}, 1},  {false, 1, {37.5f, 50, 0}, 0.5f}, {false, 1, {50, 50, 0}, 0},
      {false, 1, {80, 50, 0}, 0}, {false, 1, {0, 95, 0}, 0.2f},
      {true, 1, {0, 99, 0}, 1},  // the core spans the height
      {true, 1, {37.5f, 99, 0}, 0.5f}, {true, 0.5f, {0, 87.5f, 0}, 0.5f},
  };
  for (const Case& c : cases) {
    box.mIsEnableExtendedDecay = c.extended;
    box.mDecayY = c.decayY;
    EXPECT_NEAR(box.getDecayRate(c.p), c.w, 1e-5f) << c.p.x << "," << c.p.y << " extended " << c.extended;
  }
  // Extended decay takes no hard step even at 1.
  box.mDecay = 1;
  // With mDecay at 1, y is still graded by its own mDecayY: 87.5 is 37.5 from the centre, half way
  // through the band from 25 to 50. Once the extended mode is off, the same point weighs a full 1.
  box.mIsEnableExtendedDecay = true;
  box.mDecayY = 0.5f;
  EXPECT_NEAR(box.getDecayRate({0, 87.5f, 0}), 0.5f, 1e-5f);
  box.mIsEnableExtendedDecay = false;
  EXPECT_EQ(box.getDecayRate({0, 87.5f, 0}), 1.0f);
}

// ---- oriented box ----

TEST(ZoneOrientedBox, HeightKeepsTheLowerFace) {
  ShapeInfoOBB box;
  EXPECT_EQ(box.getHeight(), 100.0f);
  // The lower face stays at y 0, so a height of 200 gives a half extent of 100 and lifts the
  // centre from 50 to 100.
  box.setHeight(200);
  expectVec(box.getCenterPos(), {0, 100, 0});
  EXPECT_EQ(box.mOBB.extent.y, 100.0f);
  // A negative height is ignored altogether: neither the extent nor the centre changes.
  box.setHeight(-1);
  expectVec(box.getCenterPos(), {0, 100, 0});
  EXPECT_EQ(box.mOBB.extent.y, 100.0f);
  // Zero, unlike a negative height, is accepted. The box collapses onto its lower face, so the
  // centre drops to y 0.
  box.setHeight(0);
  EXPECT_EQ(box.mOBB.extent.y, 0.0f);
  expectVec(box.getCenterPos(), {0, 0, 0});
  // Along a turned Y axis.
  ShapeInfoOBB turned;
  // After the quarter turn about Z the box's own Y axis no longer points up. Going from 100 to 120
  // adds 10 to the half extent, so the centre must move 10 along row 1 of coord, which holds that
  // axis, and not along the world's Y.
  turned.rotate(ShapeInfoBase::getEulerMatrix({0, 0, KX_HALF_PI}));
  turned.setHeight(120);
  const KxVector3 axis(turned.mOBB.coord.m[1][0], turned.mOBB.coord.m[1][1], turned.mOBB.coord.m[1][2]);
  expectVec(turned.getCenterPos(), KxVector3(0, 50, 0) + axis * 10, 1e-4f);
}

TEST(ZoneOrientedBox, TransformMovesTheScaleIntoTheExtent) {
  ShapeInfoOBB box;
  // Each row of coord comes out of the product with length 2. That factor goes into the extent, 50
  // * 2 = 100, and the row returns to unit length, which containment needs because it projects
  // offsets onto the rows.
  box.transform(KxMatrix(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1));
  expectVec(box.mOBB.extent, {100, 100, 100});
  for (u32 i = 0; i < 3; ++i) {
    const KxVector3 row(box.mOBB.coord.m[i][0], box.mOBB.coord.m[i][1], box.mOBB.coord.m[i][2]);
    EXPECT_FLOAT_EQ(row.length(), 1.0f) << i;
  }
  // The centre stays at y 50 and is not scaled to 100, so the matrix acts in the box's own frame.
  // The round solids differ: their centre is scaled too.
  expectVec(box.getCenterPos(), {0, 50, 0});
}

// A scale of 0 on an axis used to divide that row by its zero length.
TEST(ZoneOrientedBox, ZeroRowKeepsItsAxisWithExtentZero) {
  ShapeInfoOBB box;
  // Scales of 1, 0 and 3 turn the half extents of 50 into 50, 0 and 150. The translation of 5
  // shifts the centre to x 5.
  box.transform(KxMatrix(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 5, 0, 0, 1));
  expectVec(box.mOBB.extent, {50, 0, 150});
  for (const auto& row : box.mOBB.coord.m)
    for (f32 v : row) EXPECT_TRUE(std::isfinite(v));
  // A row of length zero has no direction to normalise, so the box keeps the axis it had before,
  // here (0, 1, 0), and only the extent records the zero scale.
  EXPECT_EQ(box.mOBB.coord.m[1][1], 1.0f);
  // The kept axis still carries the centre's own y.
  EXPECT_TRUE(box.isHitPoint({5, 50, 0}));
  // With an extent of 0 in y the box is a plate at y 50: a point exactly on it counts as inside,
  // and one 0.01 above it does not.
  EXPECT_FALSE(box.isHitPoint({5, 50.01f, 0}));
  // On the flat axis both the core and the band have width 0, so the weight must come out finite
  // without dividing by that width.
  box.mDecay = 0.5f;
  EXPECT_TRUE(std::isfinite(box.getDecayRate({40, 50, 0})));
}

// Three different half extents make a turn visible. A quarter turn about Y swaps the reach along x
// and z, so 29 along x is now within 30, while 29 along z is beyond 10.
TEST(ZoneOrientedBox, RotateTurnsTheAxesAboutTheCentre) {
  ShapeInfoOBB box;
  box.mOBB.extent = {10, 20, 30};
  box.rotate(ShapeInfoBase::getEulerMatrix({0, KX_HALF_PI, 0}));
  expectVec(box.getCenterPos(), {0, 50, 0});
  EXPECT_TRUE(box.isHitPoint({29, 50, 0}));  // the z extent now lies along x
  EXPECT_FALSE(box.isHitPoint({0, 50, 29}));
  ShapeInfoOBB target;
  target.mDecay = 0.5f;
  // The opposite quarter turn is applied to the already turned box, so the result in target has
  // its 30 along z again. The target takes the extent and axes but keeps the decay it was given
  // beforehand.
  box.rotateTo(&target, ShapeInfoBase::getEulerMatrix({0, -KX_HALF_PI, 0}));
  expectVec(target.mOBB.extent, {10, 20, 30});
  EXPECT_TRUE(target.isHitPoint({0, 50, 29}));
  EXPECT_EQ(target.mDecay, 0.5f);
}

TEST(ZoneOrientedBox, DecayFollowsTheBoxRule) {
  ShapeInfoOBB box;
  box.mDecay = 0.5f;
  EXPECT_EQ(box.getDecayRate({0, 50, 0}), 1.0f);
  EXPECT_NEAR(box.getDecayRate({37.5f, 50, 0}), 0.5f, 1e-5f);
  EXPECT_EQ(box.getDecayRate({60, 50, 0}), 0.0f);
  // Extended decay grades z by mDecayZ instead of mDecay. At 1 the core spans the whole depth, so
  // z 49 of 50 still has full weight.
  box.mIsEnableExtendedDecay = true;
  box.mDecayZ = 1;
  EXPECT_EQ(box.getDecayRate({0, 50, 49}), 1.0f);
}

// ---- round solids ----

TEST(ZoneRoundSolids, DecayWeights) {
  ShapeInfoSphere sphere;
  // The radius is 50 and the core 25. A point 37.5 from the centre gets 0.5, one 20 away is in the
  // core, and one exactly on the surface already weighs 0.
  sphere.mDecay = 0.5f;
  EXPECT_NEAR(sphere.getDecayRate({37.5f, 50, 0}), 0.5f, 1e-5f);
  EXPECT_EQ(sphere.getDecayRate({0, 70, 0}), 1.0f);
  EXPECT_EQ(sphere.getDecayRate({0, 100, 0}), 0.0f);

  ShapeInfoCapsule capsule;
  // The capsule grades by distance from its segment, which runs from x -50 to 50 at y 50. For
  // (72.5, 50, 30) the nearest point is an end, and the offset (22.5, 30) has length 37.5.
  capsule.mDecay = 0.5f;
  EXPECT_NEAR(capsule.getDecayRate({0, 50, 37.5f}), 0.5f, 1e-5f);
  EXPECT_NEAR(capsule.getDecayRate({72.5f, 50, 30}), 0.5f, 1e-5f);  // 37.5 from the end p1
  EXPECT_EQ(capsule.getDecayRate({-50, 70, 0}), 1.0f);

  // Beyond the top disc, outside the shape, the cylinder grades like a capsule.
  ShapeInfoCylinder cylinder;
  // The point is 10 beyond the disc's centre, well within the core radius of 25, so it weighs 1
  // although containment says outside. A caller that wants nothing outside the discs must test
  // isHitPoint as well.
  cylinder.mDecay = 0.5f;
  EXPECT_FALSE(cylinder.isHitPoint({0, 110, 0}));
  EXPECT_EQ(cylinder.getDecayRate({0, 110, 0}), 1.0f);
  // At a decay of 1 the weight follows containment instead of the distance to the axis, so the
  // same point drops to 0.
  cylinder.mDecay = 1;
  EXPECT_EQ(cylinder.getDecayRate({0, 110, 0}), 0.0f);

  ShapeInfoCone cone;
  cone.mDecay = 0.5f;
  // At y 50 the radius is 75: core 37.5.
  EXPECT_EQ(cone.getDecayRate({30, 50, 0}), 1.0f);
  // The band at this height runs from 37.5 to 75, and 56.25 is its middle: (75 - 56.25) / 37.5 =
  // 0.5.
  EXPECT_NEAR(cone.getDecayRate({56.25f, 50, 0}), 0.5f, 1e-5f);
  EXPECT_EQ(cone.getDecayRate({80, 50, 0}), 0.0f);
}

// A radius of 0 or less from a record left a band of 0 or less to divide by.
TEST(ZoneRoundSolids, NoBandToGradeIsTheHardStep) {
  // The radius is written straight into the shape's public members, so zero and negative values
  // reach the decay code without passing a setter.
  struct Case {
    const char* name;
    std::function<std::unique_ptr<ShapeInfoBase>(f32 r)> make;
  };
  const Case cases[] = {
      {"sphere", [](f32 r) { auto s = std::make_unique<ShapeInfoSphere>(); s->mSphere.r = r; return s; }},
      {"capsule", [](f32 r) { auto s = std::make_unique<ShapeInfoCapsule>(); s->mCapsule.r = r; return s; }},
      {"cylinder", [](f32 r) { auto s = std::make_unique<ShapeInfoCylinder>(); s->mCylinder.r = r; return s; }},
      {"cone",
       [](f32 r) {
         // Both radii are set alike, so the cone has the same radius at every height and no height
         // offers a band to grade.
         auto s = std::make_unique<ShapeInfoCone>();
         s->mTopRadius = s->mBottomRadius = r;
         return s;
       }},
  };
  for (const Case& c : cases)
    for (f32 r : {0.0f, -10.0f}) {
      SCOPED_TRACE(testing::Message() << c.name << " r " << r);
      auto s = c.make(r);
      // A decay below 1 asks for grading. With radius 0 the band is 0 wide, and with -10 it would
      // be -10 - (-5) = -5, so neither can serve as a divisor.
      s->mDecay = 0.5f;
      for (const KxVector3& p : {s->getCenterPos(), s->getCenterPos() + KxVector3(3, 0, 0), KxVector3(500, 0, 0)}) {
        const f32 w = s->getDecayRate(p);
        // The expected weight is taken from isHitPoint instead of being fixed, because which
        // points a shape with no positive radius contains is the shape's own matter. What counts
        // is that the two answers agree.
        EXPECT_EQ(w, s->isHitPoint(p) ? 1.0f : 0.0f);
      }
    }
}

// The offset puts the middle at (0, 50, 10). The end p0 lies 50 to its left, and the quarter turn
// about Z swings it to 50 below, at (0, 0, 10). Turning about the world origin would give other
// ends.
TEST(ZoneRoundSolids, CapsuleRotatesAboutItsMiddle) {
  ShapeInfoCapsule capsule;
  capsule.offset({0, 0, 10});
  capsule.rotateEuler({0, 0, KX_HALF_PI});
  expectVec(capsule.mCapsule.p0, {0, 0, 10}, 1e-4f);
  expectVec(capsule.mCapsule.p1, {0, 100, 10}, 1e-4f);
  ShapeInfoCylinder cylinder, target;
  // A radius different from the source's shows that rotateTo writes the whole cylinder into the
  // target: the 3 is replaced by 50. The half length of 50 now lies along z.
  target.mCylinder.r = 3;
  cylinder.rotateTo(&target, ShapeInfoBase::getEulerMatrix({KX_HALF_PI, 0, 0}));
  expectVec(target.mCylinder.p0, {0, 50, 50}, 1e-4f);
  EXPECT_EQ(target.mCylinder.r, 50.0f);
}

// The matrix combines a quarter turn about Y, a scale of 2 and a move by (1, 2, 3). The sphere's
// centre (0, 50, 0) becomes (0, 100, 0) and then (1, 102, 3). The capsule's p0 (-50, 50, 0) lands
// at (1, 102, 103), as the scaled turn sends its x of -50 to a z of 100.
TEST(ZoneRoundSolids, TransformsScaleTheRadius) {
  const KxMatrix m(0, 0, -2, 0, 0, 2, 0, 0, 2, 0, 0, 0, 1, 2, 3, 1);
  ShapeInfoSphere sphere;
  sphere.transform(m);
  EXPECT_FLOAT_EQ(sphere.mSphere.r, 100);
  expectVec(sphere.getCenterPos(), {1, 102, 3});
  ShapeInfoCapsule capsule;
  capsule.transform(m);
  EXPECT_FLOAT_EQ(capsule.mCapsule.r, 100);
  expectVec(capsule.mCapsule.p0, {1, 102, 103});
  ShapeInfoCone cone;
  cone.transform(m);
  // The cone takes the scale into its height and both radii, and its position from the matrix. It
  // has no axis to turn, so it stays upright.
  EXPECT_FLOAT_EQ(cone.mHeight, 200);
  EXPECT_FLOAT_EQ(cone.mTopRadius, 200);
  EXPECT_FLOAT_EQ(cone.mBottomRadius, 100);
  expectVec(cone.mPos, {1, 2, 3});
}

// ---- cone ----

TEST(ZoneCone, Containment) {
  ShapeInfoCone cone;
  // The radius grows from 50 at y 0 to 100 at y 100. It is 80 at y 60, which holds a point 75 out,
  // and 70 at y 40, which does not.
  EXPECT_TRUE(cone.isHitPoint({75, 60, 0}));
  EXPECT_FALSE(cone.isHitPoint({75, 40, 0}));
  EXPECT_TRUE(cone.isHitPoint({0, 100, 0}));
  EXPECT_FALSE(cone.isHitPoint({0, 100.01f, 0}));
  ShapeInfoCone flat;
  // A height of 0 written past the setter leaves a disc at y 0. Points at 99 are in and points at
  // 101 are out, so the bottom radius of 50 is not the limit that applies, and any y above the
  // plane is outside.
  flat.mHeight = 0;
  EXPECT_TRUE(flat.isHitPoint({99, 0, 0}));
  EXPECT_FALSE(flat.isHitPoint({101, 0, 0}));
  EXPECT_FALSE(flat.isHitPoint({0, 0.001f, 0}));
}

// The sign of mDistance tells inside from outside, and the normal points from the contact towards
// the query point, so for an inside point it faces into the cone. Above the top and beyond its
// edge the contact is the rim: from (100, 100, 0) to (150, 120, 0) the offset is (50, 20), of
// length sqrt(2900).
TEST(ZoneCone, PointContacts) {
  ShapeInfoCone cone;
  struct Case {
    KxVector3 q;
    bool result;
    KxVector3 pos, normal;
    f32 distance;
  };
  const Case cases[] = {
      {{0, 150, 0}, false, {0, 100, 0}, {0, 1, 0}, 50},
      {{0, 50, 0}, true, {0, 0, 0}, {0, 1, 0}, -50},   // the narrow core's lower half: the bottom
      {{0, 80, 0}, true, {0, 100, 0}, {0, -1, 0}, -20},  // its upper half: the top
      {{200, 50, 0}, false, {75, 50, 0}, {1, 0, 0}, 125},
      {{150, 120, 0}, false, {100, 100, 0}, {50 / std::sqrt(2900.0f), 20 / std::sqrt(2900.0f), 0}, std::sqrt(2900.0f)},
      {{0, -10, 0}, false, {0, 0, 0}, {0, -1, 0}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.q.x << "," << c.q.y << "," << c.q.z);
    KxGeomContact r;
    EXPECT_EQ(cone.isHitContactPoint(c.q, &r), c.result);
    expectVec(r.mPos, c.pos, 1e-4f);
    expectVec(r.mNormal, c.normal, 1e-5f);
    EXPECT_NEAR(r.mDistance, c.distance, 1e-4f);
    // mHit must repeat the return value, and a point test sweeps nothing, so mTravel stays 0.
    EXPECT_EQ(r.mHit, c.result);
    EXPECT_EQ(r.mTravel, 0.0f);
  }
  // Under the overhang: straight down to the slanted side is nearer than sideways.
  KxGeomContact r;
  EXPECT_TRUE(cone.isHitContactPoint({60, 30, 0}, &r));
  expectVec(r.mPos, {65, 30, 0}, 1e-4f);  // sideways 5, against straight down 10
  EXPECT_NEAR(r.mDistance, -5, 1e-4f);
}

// A side this steep lies in the line helper's parallel band, whose parameter
// of 0 used to put an inside point on the surface with distance 0.
TEST(ZoneCone, SteepSideIsMetInTheRadialPlane) {
  ShapeInfoCone cone;
  // The radius changes by only 0.5 over a height of 100. At y 60 it is 50 + 0.5 * 0.6 = 50.3, so a
  // point at 50.2 is 0.1 inside and its contact lies straight out at the same height, within
  // tolerance.
  cone.mBottomRadius = 50;
  cone.mTopRadius = 50.5f;
  KxGeomContact r;
  EXPECT_TRUE(cone.isHitContactPoint({50.2f, 60, 0}, &r));
  expectVec(r.mPos, {50.3f, 60, 0}, 1e-4f);
  EXPECT_NEAR(r.mDistance, -0.1f, 1e-4f);
  // The same side approached along z, 0.05 inside the radius of 50.3. The result must not depend
  // on the direction around the axis.
  EXPECT_TRUE(cone.isHitContactPoint({0, 60, 50.25f}, &r));
  EXPECT_LT(r.mDistance, 0.0f);
}

TEST(ZoneCone, HeightAndTheTestsItDoesNotAnswer) {
  ShapeInfoCone cone;
  // The setter never lets the height fall below 0.001, since the radius at a given y is found by
  // dividing by the height. Negative values get the same floor, unlike the oriented box, which
  // ignores them.
  cone.setHeight(0);
  EXPECT_EQ(cone.mHeight, 0.001f);
  cone.setHeight(-4);
  EXPECT_EQ(cone.mHeight, 0.001f);
  ShapeInfoCone full;
  // The segment runs right through the cone's axis and the sphere below sits in its middle, yet
  // both answers are no. Callers cannot rely on the cone for these two tests.
  EXPECT_FALSE(full.isHitLineSegment({{0, -10, 0}, {0, 200, 0}}));
  KxGeomSphere sphere;
  sphere.mSphere = {0, 50, 0, 10};
  EXPECT_FALSE(full.isHitGeometry(&sphere));
  // The given box touches none of the cone itself: its nearest corner is about 140 from the axis,
  // against a radius of at most 100. It does overlap the cone's bounds, which is all this test
  // compares.
  EXPECT_TRUE(full.isHitAABB({{99, 99, 99}, {120, 120, 120}}));
  const KxAABB box = full.getAABB();
  expectVec(box.minpos, {-100, 0, -100});
  expectVec(box.maxpos, {100, 100, 100});
}

// A record used to give the cone its height unclamped: 0 divided the contact and the weight.
TEST(ZoneCone, RecordHeightIsClampedAsTheSetterDoes) {
  ShapeInfoCone cone;
  std::string b = recordOf(cone);
  // Patches the height inside an otherwise valid record, so the record is accepted and only this
  // value is corrected on reading.
  putF32(b, ConeRecord::HEIGHT, 0);
  ShapeInfoCone back;
  ASSERT_TRUE(readRecord(back, b));
  EXPECT_EQ(back.mHeight, 0.001f);
  KxGeomContact r;
  // The query lies half way up the clamped height of 0.001. Whether it hits does not matter here;
  // the distance and the weight must be finite, since both depend on the radius at that height.
  back.isHitContactPoint({10, 0.0005f, 0}, &r);
  EXPECT_TRUE(std::isfinite(r.mDistance));
  back.mDecay = 0.5f;
  EXPECT_TRUE(std::isfinite(back.getDecayRate({10, 0.0005f, 0})));
}

// ---- common table: types, bounds, records ----

struct SolidCase {
  const char* name;
  std::function<std::unique_ptr<ShapeInfoBase>()> make;
  // The type is the number getShapeType returns, and recordSize is the full byte length of the
  // written record.
  u32 type, recordSize;
  KxVector3 center;
};

// Types and sizes are plain numbers, not the engine's constants, so renumbering a type or changing
// a record's length fails here instead of passing unnoticed. A new solid shape needs a row to be
// covered by the table tests.
const SolidCase kSolids[] = {
    {"box", [] { return std::make_unique<ShapeInfoAABB>(); }, 2, 46, {0, 50, 0}},
    {"oriented box", [] { return std::make_unique<ShapeInfoOBB>(); }, 3, 94, {0, 50, 0}},
    {"sphere", [] { return std::make_unique<ShapeInfoSphere>(); }, 4, 21, {0, 50, 0}},
    {"capsule", [] { return std::make_unique<ShapeInfoCapsule>(); }, 5, 53, {0, 50, 0}},
    {"cylinder", [] { return std::make_unique<ShapeInfoCylinder>(); }, 6, 53, {0, 50, 0}},
    {"cone", [] { return std::make_unique<ShapeInfoCone>(); }, 10, 33, {0, 50, 0}},
};

TEST(ZoneSolids, TypesCentresAndMoves) {
  for (const SolidCase& c : kSolids) {
    SCOPED_TRACE(c.name);
    auto s = c.make();
    EXPECT_EQ(s->getShapeType(), c.type);
    EXPECT_TRUE(s->isEnableAABB());
    EXPECT_TRUE(s->isEnableBoundingSphere());
    expectVec(s->getCenterPos(), c.center);
    EXPECT_TRUE(s->isHitPoint(c.center));
    // At mDecay 1 the weight is the hard step, exactly 1 or 0.
    for (const KxVector3& p : {c.center, c.center + KxVector3(20, 20, 20), c.center + KxVector3(49, 0, 0),
                               KxVector3(300, 0, 0)})
      EXPECT_EQ(s->getDecayRate(p), s->isHitPoint(p) ? 1.0f : 0.0f);
    const KxSphere bound = s->getBoundingSphere();
    expectVec({bound.x, bound.y, bound.z}, c.center);
    EXPECT_TRUE(s->isHitAABB(s->getAABB()));
    // The following steps build on each other: the centre is set to (10, 20, 30), the move by (1,
    // 1, 1) makes it (11, 21, 31), and the opposite offset brings the target to the origin.
    s->setCenterPos({10, 20, 30});
    expectVec(s->getCenterPos(), {10, 20, 30}, 1e-4f);
    s->translate({1, 1, 1});
    expectVec(s->getCenterPos(), {11, 21, 31}, 1e-4f);
    auto target = c.make();
    s->offsetTo(target.get(), {-11, -21, -31});
    expectVec(target->getCenterPos(), {0, 0, 0}, 1e-4f);
    // Starts from the source's (11, 21, 31), not from the target's origin, so the result is (12,
    // 23, 34). What the target held before is overwritten.
    s->transformEulerTo(target.get(), {0, 0, 0}, {1, 2, 3});
    expectVec(target->getCenterPos(), {12, 23, 34}, 1e-4f);
    auto copy = c.make();
    // A decay other than the initial 1 shows that copy carries the common fields too. Comparing
    // whole records then covers everything that is saved, without naming each shape's members.
    s->mDecay = 0.25f;
    EXPECT_TRUE(copy->copy(s.get()));
    EXPECT_EQ(recordOf(*copy), recordOf(*s));
  }
}

TEST(ZoneSolids, RecordsAreWholeOrRefused) {
  // The fixed seed makes every run use the same sequence, so a failure can be repeated.
  std::mt19937 rng(41);
  std::uniform_real_distribution<f32> u(-100, 100);
  for (const SolidCase& c : kSolids) {
    SCOPED_TRACE(c.name);
    auto s = c.make();
    s->mDecay = 0.5f;
    // The turn and move give the record values that differ from a fresh shape's. Otherwise a
    // reader that skipped a field could go unnoticed.
    s->transformEuler({0.3f, 0.2f, 0.1f}, {u(rng), u(rng), u(rng)});
    const std::string b = recordOf(*s);
    ASSERT_EQ(b.size(), size_t(c.recordSize));
    EXPECT_EQ(f32At(b, ShapeRecord::DECAY), 0.5f);
    auto back = c.make();
    ASSERT_TRUE(readRecord(*back, b));
    EXPECT_EQ(recordOf(*back), b);
    // Every proper prefix, from the empty record to one byte short, must be refused and must leave
    // the shape as it was. A reader therefore has to have the whole record before it changes any
    // member.
    for (size_t n = 0; n < b.size(); ++n) {
      auto shortOne = c.make();
      const std::string before = recordOf(*shortOne);
      EXPECT_FALSE(readRecord(*shortOne, b.substr(0, n))) << n;
      EXPECT_EQ(recordOf(*shortOne), before) << n;
    }
  }
  // The capsule's and cylinder's twelve reserved bytes are written as zeros.
  ShapeInfoCapsule capsule;
  const std::string b = recordOf(capsule);
  EXPECT_EQ(b.substr(CapsuleRecord::RESERVED, 12), std::string(12, '\0'));
  EXPECT_EQ(f32At(b, CapsuleRecord::RADIUS), 50.0f);
  EXPECT_EQ(f32At(b, CapsuleRecord::P0), -50.0f);
  ShapeInfoOBB obb;
  const std::string o = recordOf(obb);
  // COORD is four rows of four floats, 16 bytes each. Row 3 starts at byte 48 and holds the
  // centre, so 4 bytes further is its y of 50, and 12 further is the closing 1.
  EXPECT_EQ(f32At(o, OBBRecord::COORD + 3 * 16 + 4), 50.0f);
  EXPECT_EQ(f32At(o, OBBRecord::COORD + 3 * 16 + 12), 1.0f);
  // The extent takes up four floats in the record, although only three are used. The fourth is
  // written as 0.
  EXPECT_EQ(f32At(o, OBBRecord::EXTENT + 12), 0.0f);
  ShapeInfoCone cone;
  const std::string k = recordOf(cone);
  EXPECT_EQ(f32At(k, ConeRecord::TOP_RADIUS), 100.0f);
  EXPECT_EQ(f32At(k, ConeRecord::BOTTOM_RADIUS), 50.0f);
}

TEST(ZoneSolids, GeometryTestUsesThePartnersOwnSlot) {
  KxGeomSphere near, far;
  // The near sphere reaches down to z 45 and so cuts into the fresh shapes, which extend to z 50.
  // The far one ends at z 185 and touches none of them.
  near.mSphere = {0, 50, 60, 15};
  far.mSphere = {0, 50, 200, 15};
  for (const SolidCase& c : kSolids) {
    // The cone answers no to any geometry here, so the near sphere would fail for it.
    if (c.type == SHAPE_CONE) continue;
    SCOPED_TRACE(c.name);
    auto s = c.make();
    EXPECT_TRUE(s->isHitGeometry(&near));
    EXPECT_FALSE(s->isHitGeometry(&far));
    // A missing partner counts as no hit and must not be dereferenced.
    EXPECT_FALSE(s->isHitGeometry(nullptr));
  }
}

// ---- randomised ----

// Containment by the shapes' own definitions, in double precision.
bool inside(const ShapeInfoBase& s, const KxVector3& pf) {
  const double px = pf.x, py = pf.y, pz = pf.z;
  // Distance from the point to a segment. The parameter is clamped to 0..1 so that points beyond
  // an end measure to that end, and a segment of length zero uses 0, which gives the plain
  // distance to a.
  auto segDist = [&](const KxVector3& a, const KxVector3& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z, l = dx * dx + dy * dy + dz * dz;
    double t = l > 0 ? ((px - a.x) * dx + (py - a.y) * dy + (pz - a.z) * dz) / l : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    const double ex = a.x + dx * t - px, ey = a.y + dy * t - py, ez = a.z + dz * t - pz;
    return std::sqrt(ex * ex + ey * ey + ez * ez);
  };
  switch (s.getShapeType()) {
    case SHAPE_AABB: {
      const KxAABB& b = static_cast<const ShapeInfoAABB&>(s).mAABB;
      return b.minpos.x <= px && px <= b.maxpos.x && b.minpos.y <= py && py <= b.maxpos.y && b.minpos.z <= pz &&
             pz <= b.maxpos.z;
    }
    case SHAPE_OBB: {
      const KxOBB& b = static_cast<const ShapeInfoOBB&>(s).mOBB;
      // Row 3 of coord is the centre. The offset from it is projected onto each axis row and
      // compared with that axis's half extent, which is correct only while the rows have unit
      // length.
      const double d[3] = {px - b.coord.m[3][0], py - b.coord.m[3][1], pz - b.coord.m[3][2]};
      const f32 e[3] = {b.extent.x, b.extent.y, b.extent.z};
      for (int i = 0; i < 3; ++i) {
        const double l = d[0] * b.coord.m[i][0] + d[1] * b.coord.m[i][1] + d[2] * b.coord.m[i][2];
        if (std::fabs(l) > e[i]) return false;
      }
      return true;
    }
    case SHAPE_SPHERE: {
      const KxSphere& b = static_cast<const ShapeInfoSphere&>(s).mSphere;
      // Both ends are the centre, so this uses the zero length case of segDist.
      return segDist({b.x, b.y, b.z}, {b.x, b.y, b.z}) <= b.r;
    }
    case SHAPE_CAPSULE: {
      const KxCapsule& b = static_cast<const ShapeInfoCapsule&>(s).mCapsule;
      return segDist(b.p0, b.p1) <= b.r;
    }
    case SHAPE_CYLINDER: {
      const KxCylinder& b = static_cast<const ShapeInfoCylinder&>(s).mCylinder;
      const double ax = b.p1.x - b.p0.x, ay = b.p1.y - b.p0.y, az = b.p1.z - b.p0.z;
      const double l2 = ax * ax + ay * ay + az * az;
      // Position along the axis, 0 at p0 and 1 at p1. The two ends must differ, since l2 is the
      // divisor.
      const double t = ((px - b.p0.x) * ax + (py - b.p0.y) * ay + (pz - b.p0.z) * az) / l2;
      // Here the parameter is not clamped, which is what separates the cylinder from the capsule:
      // past a disc the point is outside, however close it is to the axis.
      if (t < 0 || t > 1) return false;
      const double ex = b.p0.x + ax * t - px, ey = b.p0.y + ay * t - py, ez = b.p0.z + az * t - pz;
      return ex * ex + ey * ey + ez * ez <= double(b.r) * b.r;
    }
    case SHAPE_CONE: {
      const auto& c = static_cast<const ShapeInfoCone&>(s);
      if (py < c.mPos.y || py > c.mPos.y + c.mHeight) return false;
      // The radius runs linearly from the bottom to the top, for example 50 + 50 * 50 / 100 = 75
      // half way up a fresh cone. The height is the divisor and must not be 0.
      const double r = c.mBottomRadius + (c.mTopRadius - c.mBottomRadius) * (py - c.mPos.y) / c.mHeight;
      const double dx = px - c.mPos.x, dz = pz - c.mPos.z;
      return dx * dx + dz * dz <= r * r;
    }
  }
  return false;
}

// Returns 120 shapes, 20 of each kind, in the same order for the same seed. The caller owns them.
std::vector<std::unique_ptr<ShapeInfoBase>> randomSolids(u32 seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<f32> u(-1, 1), size(5, 40);
  std::vector<std::unique_ptr<ShapeInfoBase>> out;
  for (int k = 0; k < 20; ++k) {
    auto box = std::make_unique<ShapeInfoAABB>();
    box->mAABB.minpos = {u(rng) * 20, u(rng) * 20, u(rng) * 20};
    // The far corner is the near one plus sizes of at least 5, so the corners are always in order
    // and the box is never flat.
    box->mAABB.maxpos = box->mAABB.minpos + KxVector3(size(rng), size(rng), size(rng));
    out.push_back(std::move(box));
    auto obb = std::make_unique<ShapeInfoOBB>();
    obb->mOBB.extent = {size(rng), size(rng), size(rng)};
    // Only the axes and extents vary; the centre stays at its initial place, because rotateEuler
    // turns about it.
    obb->rotateEuler({u(rng) * 3, u(rng) * 3, u(rng) * 3});
    out.push_back(std::move(obb));
    auto sphere = std::make_unique<ShapeInfoSphere>();
    sphere->mSphere = {u(rng) * 10, u(rng) * 10, u(rng) * 10, size(rng)};
    out.push_back(std::move(sphere));
    auto capsule = std::make_unique<ShapeInfoCapsule>();
    capsule->mCapsule = {{u(rng) * 30, u(rng) * 30, u(rng) * 30}, {u(rng) * 30, u(rng) * 30, u(rng) * 30}, size(rng)};
    out.push_back(std::move(capsule));
    auto cylinder = std::make_unique<ShapeInfoCylinder>();
    // The added 40 in y puts p1 in the range 10 to 70 against p0's -30 to 30, which keeps most of
    // these cylinders clearly longer than zero.
    cylinder->mCylinder = {{u(rng) * 30, u(rng) * 30, u(rng) * 30}, {u(rng) * 30, u(rng) * 30 + 40, u(rng) * 30},
                           size(rng)};
    out.push_back(std::move(cylinder));
    auto cone = std::make_unique<ShapeInfoCone>();
    cone->mPos = {u(rng) * 10, u(rng) * 10, u(rng) * 10};
    cone->setHeight(size(rng) * 2);
    // The two radii are drawn separately, so some cones widen upwards and others narrow.
    cone->mTopRadius = size(rng);
    cone->mBottomRadius = size(rng);
    out.push_back(std::move(cone));
  }
  return out;
}

TEST(ZoneSolidsRandom, ContainmentAndContactsAgreeWithTheShapes) {
  std::mt19937 rng(51);
  for (auto& s : randomSolids(52)) {
    SCOPED_TRACE(s->getDTI()->getName());
    const KxAABB box = s->getAABB();
    // Sampling 10 beyond the bounds on every side gives points outside the shape as well as inside
    // it.
    std::uniform_real_distribution<f32> x(box.minpos.x - 10, box.maxpos.x + 10);
    std::uniform_real_distribution<f32> y(box.minpos.y - 10, box.maxpos.y + 10);
    std::uniform_real_distribution<f32> z(box.minpos.z - 10, box.maxpos.z + 10);
    // Dense samples of the shape's volume: no contact may be farther than the
    // nearest sample outside, and the contact point lies in or on the shape.
    std::vector<KxVector3> volume;
    for (int k = 0; k < 20000; ++k) {
      const KxVector3 p(x(rng), y(rng), z(rng));
      if (inside(*s, p)) volume.push_back(p);
    }
    for (int k = 0; k < 300; ++k) {
      const KxVector3 p(x(rng), y(rng), z(rng));
      const bool in = inside(*s, p);
      // Points within rounding of the surface are not judged.
      bool nearSurface = false;
      // The six neighbours at 0.001 along the axes are tested too. If any of them falls on the
      // other side, the point is skipped, as the engine's float arithmetic and the double
      // precision check may disagree there.
      for (const KxVector3& d : {KxVector3(1e-3f, 0, 0), KxVector3(0, 1e-3f, 0), KxVector3(0, 0, 1e-3f)})
        nearSurface = nearSurface || inside(*s, p + d) != in || inside(*s, p - d) != in;
      if (nearSurface) continue;
      ASSERT_EQ(s->isHitPoint(p), in) << p.x << "," << p.y << "," << p.z;
      KxGeomContact r;
      const bool hit = s->isHitContactPoint(p, &r);
      EXPECT_EQ(hit, in) << p.x << "," << p.y << "," << p.z;
      // The sign is tested strictly: outside points must not come out negative and inside points
      // must not come out as 0.
      EXPECT_EQ(r.mDistance < 0, in) << p.x << "," << p.y << "," << p.z << " d " << r.mDistance << " at " << r.mPos.x
                                     << "," << r.mPos.y << "," << r.mPos.z;
      // Ties the three results together: the distance must be the length from the query to the
      // reported contact.
      EXPECT_NEAR(std::fabs(r.mDistance), (r.mPos - p).length(), 1e-3f);
      // The cone's contact goes to the cap rim above and below its height
      // range and straight up or down inside, not always to the nearest point.
      if (!in && s->getShapeType() != SHAPE_CONE) {
        // The contact is the shape's nearest point: no sampled point of it is nearer.
        f32 nearest = KX_FLT_MAX;
        for (const KxVector3& v : volume) nearest = std::fmin(nearest, (v - p).length());
        // Samples inside the shape can only be as far as the true nearest point or farther, so
        // this is an upper limit. It catches a contact that is too far away, while the check below
        // catches one that does not lie on the surface.
        EXPECT_LE(r.mDistance, nearest + 1e-3f) << p.x << "," << p.y << "," << p.z;
        // On the surface: just inside behind it, just outside in front of it.
        const KxVector3 behind = r.mPos - r.mNormal * 0.01f, before = r.mPos + r.mNormal * 0.01f;
        EXPECT_TRUE(inside(*s, behind) && !inside(*s, before))
            << "contact off the surface " << p.x << "," << p.y << "," << p.z << " at " << r.mPos.x << ","
            << r.mPos.y << "," << r.mPos.z << " n " << r.mNormal.x << "," << r.mNormal.y << "," << r.mNormal.z;
      }
    }
  }
}

TEST(ZoneSolidsRandom, DecayIsOneInTheCoreZeroOutsideAndFallsOutwards) {
  std::mt19937 rng(61);
  // Keeping the decay between 0.1 and 0.9 gives every shape both a core and a band to grade.
  std::uniform_real_distribution<f32> decay(0.1f, 0.9f), angle(0, KX_2PI), unit(0, 1);
  for (auto& s : randomSolids(62)) {
    SCOPED_TRACE(s->getDTI()->getName());
    s->mDecay = decay(rng);
    const u32 type = s->getShapeType();
    const KxVector3 c = s->getCenterPos();
    const KxAABB box = s->getAABB();
    for (int k = 0; k < 200; ++k) {
      // Points are drawn from the bounds widened by 20 on each side, so part of them lie outside
      // the shape.
      const KxVector3 p(box.minpos.x - 20 + (box.maxpos.x - box.minpos.x + 40) * unit(rng),
                        box.minpos.y - 20 + (box.maxpos.y - box.minpos.y + 40) * unit(rng),
                        box.minpos.z - 20 + (box.maxpos.z - box.minpos.z + 40) * unit(rng));
      const f32 w = s->getDecayRate(p);
      // Both comparisons are false for NaN, so this also catches an undefined weight.
      ASSERT_GE(w, 0.0f);
      ASSERT_LE(w, 1.0f);
      // The core: the point pulled towards the centre by the decay.
      if (type != SHAPE_CONE && inside(*s, p) && inside(*s, p + (p - c) * 0.01f))
        EXPECT_EQ(s->getDecayRate(c + (p - c) * (s->mDecay * 0.99f)), 1.0f);
      // The cylinder grades beyond its discs and the cone above and below
      // its height range; elsewhere outside weighs 0.
      const bool roundedEnds = type == SHAPE_CYLINDER || type == SHAPE_CONE;
      if (!roundedEnds && !inside(*s, p)) EXPECT_EQ(w, 0.0f) << p.x << "," << p.y << "," << p.z;
    }
    if (type == SHAPE_CONE) continue;
    for (int k = 0; k < 6; ++k) {
      // The elevation stays within 1.5 radians either way, just short of straight up or down, and
      // the direction built from the two angles has unit length.
      const f32 th = angle(rng), ph = (unit(rng) - 0.5f) * 3;
      const KxVector3 dir(std::cos(th) * std::cos(ph), std::sin(ph), std::sin(th) * std::cos(ph));
      f32 previous = 1;
      for (int step = 0; step <= 200; ++step) {
        // Walks outwards from the centre in steps of 0.5, up to a distance of 100. Each weight may
        // exceed the one before by no more than rounding, and it must have reached 0 at the end.
        const f32 w = s->getDecayRate(c + dir * (f32(step) * 0.5f));
        ASSERT_LE(w, previous + 1e-4f) << "step " << step;
        previous = w;
      }
      EXPECT_EQ(previous, 0.0f);
    }
  }
}

}  // namespace
