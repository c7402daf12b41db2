// The queries' node route over the geometry collision units: a segment cast
// and a sphere cast hit a unit's shapes and name the unit and the item, the
// gather lists them, the list forms of the casts and sweeps meet them again
// (never a unit gone since the gather), and the filters of the query and the
// unit keep them out.
#include <gtest/gtest.h>

#include <memory>

#include "engine/collision/sCollision.h"
#include "engine/collision/sCollisionCollider.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/engine/collision/CollisionTestMatrix.h"

namespace {

using kxtest::translation;
using Param = sCollision::Param;

class GeometryNodeRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    mpSystem = std::make_unique<sCollision>();
    mpUnit = std::make_unique<uScrollCollisionGeometry>();
    // Item 0 a unit box, item 1 an upright capsule above it.
    ASSERT_TRUE(mpUnit->setGeometryInfoNum(2));
    KxGeomAABB box;
    box.mAABB = {{0, 0, 0}, {1, 1, 1}};
    mpUnit->editGeometryInfo(0)->setGeometry(&box);
    mpUnit->editGeometryInfo(0)->mAttribute.Attribute = 0x21;
    KxGeomCapsule capsule;
    capsule.mCapsule = {{0.5f, 3, 0.5f}, {0.5f, 5, 0.5f}, 0.5f};
    mpUnit->editGeometryInfo(1)->setGeometry(&capsule);
    mpUnit->editGeometryInfo(1)->mAttribute.Attribute = 0x42;
    mpUnit->reserveMatrix(translation(10, 0, 0), true);
    mpUnit->setup();
    frame();
  }
  void TearDown() override {
    mpUnit.reset();
    mpSystem.reset();
  }
  void frame() {
    mpSystem->beginFrame();
    mpSystem->update();
    mpSystem->endFrame();
  }
  u32 castDown(f32 x, f32 z, sCollision::TriangleInfo* out, const Param& param = Param::getDefault()) {
    return mpSystem->traceLineSegment(KxLineSegment{{x, 10, z}, {x, -10, z}}, false, out, param);
  }

  std::unique_ptr<sCollision> mpSystem;
  std::unique_ptr<uScrollCollisionGeometry> mpUnit;
};

TEST_F(GeometryNodeRoute, ASegmentHitsTheTopShapeAndNamesTheUnitAndItem) {
  sCollision::TriangleInfo out;
  ASSERT_NE(castDown(10.5f, 0.5f, &out), 0u);
  EXPECT_NEAR(out.mHitPos.y, 5.5f, 1e-3f) << "the capsule's top, carried by the unit's matrix";
  EXPECT_EQ(out.mpGeometry, mpUnit.get());
  EXPECT_EQ(out.mGeometryItem, 1u);
  EXPECT_EQ(out.mpNode, mpUnit->getNode());
  EXPECT_EQ(out.getAttribute(), 0x42u);
  // Beside the capsule only the box lies under the segment.
  sCollision::TriangleInfo low;
  ASSERT_NE(castDown(10.95f, 0.05f, &low), 0u);
  EXPECT_EQ(low.mGeometryItem, 0u);
  EXPECT_NEAR(low.mHitPos.y, 1.0f, 1e-3f);
  EXPECT_EQ(low.getAttribute(), 0x21u);
  sCollision::TriangleInfo none;
  EXPECT_EQ(castDown(0.5f, 0.5f, &none), 0u) << "the shapes' local place is empty";
}

TEST_F(GeometryNodeRoute, ASphereCastStopsOnTheCapsule) {
  KxVector3 end{10.5f, 4, 5};
  sCollision::TriangleInfo out;
  ASSERT_NE(mpSystem->castSphere(&end, {10.5f, 4, -5}, {0, 0, 0, 0.5f}, &out), 0u);
  EXPECT_LT(end.z, 0.0f) << "stopped before the capsule's axis";
  EXPECT_EQ(out.mpGeometry, mpUnit.get());
  EXPECT_EQ(out.mGeometryItem, 1u);
}

TEST_F(GeometryNodeRoute, TheGatherListsTheTouchedShapes) {
  KxGeomSphere query;
  query.mSphere = {10.5f, 0.5f, 0.5f, 0.3f};
  sCollision::HitList list;
  ASSERT_EQ(mpSystem->collectCandidates(&query, &list, Param::getDefault()), 1u);
  const auto* record = reinterpret_cast<const sCollision::HitRecord*>(list.mpRecord);
  EXPECT_EQ(record->mKind, 1u);
  EXPECT_EQ(record->mpNode, mpUnit->getNode());
  EXPECT_EQ(record->mNodeGeometryIndex, 0u);
}

// Each row keeps the unit out of a cast that hits it with the defaults.
TEST_F(GeometryNodeRoute, TheFiltersKeepTheUnitOut) {
  struct Case {
    const char* what;
    void (*change)(Param&, uScrollCollisionGeometry&);
  } cases[] = {
      {"type mask", [](Param& q, uScrollCollisionGeometry& u) {
         u.getFilter().mScrType = 0x80000000u;
         q.mTypeMask = 0x7fffffff;
       }},
      {"group mask", [](Param& q, uScrollCollisionGeometry&) { q.mGroupMask = 2; }},
      {"no node flag", [](Param& q, uScrollCollisionGeometry&) { q.mTargetFlags &= ~u32(Param::QUERY_NODE); }},
      {"nodes off", [](Param& q, uScrollCollisionGeometry&) { q.mOptions[Param::OPTION_GEOMETRY] = 0; }},
      {"no static flag", [](Param& q, uScrollCollisionGeometry&) { q.mTargetFlags &= ~u32(Param::QUERY_STATIC); }},
      {"excluded node", [](Param& q, uScrollCollisionGeometry& u) {
         q.mExcludeKind = Param::EXCLUDE_NODE;
         q.mpExclude = u.getNode();
       }},
      {"attribute", [](Param& q, uScrollCollisionGeometry&) { q.mAttributeMask = 0x100; }},
      {"record off", [](Param&, uScrollCollisionGeometry& u) {
         u.editGeometryInfo(1)->setActive(false);
         u.update();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Param q;
    q.copy(Param::getDefault());
    c.change(q, *mpUnit);
    sCollision::TriangleInfo out;
    EXPECT_EQ(castDown(10.5f, 0.5f, &out, q) != 0 && out.mGeometryItem == 1 && out.mpGeometry, false);
    // Back to the first state.
    mpUnit->getFilter().mScrType = 0xffffffff;
    mpUnit->editGeometryInfo(1)->setActive(true);
    mpUnit->update();
    ASSERT_NE(castDown(10.5f, 0.5f, &out), 0u);
  }
}

// A kill takes the unit out of the queries at once, before its leaf goes.
TEST_F(GeometryNodeRoute, AKilledUnitIsNotHit) {
  mpSystem->beginFrame();
  mpSystem->update();
  mpUnit->kill();
  sCollision::TriangleInfo out;
  EXPECT_EQ(castDown(10.5f, 0.5f, &out), 0u);
  mpSystem->endFrame();
  EXPECT_EQ(castDown(10.5f, 0.5f, &out), 0u);
}

// The casts and sweeps through a gathered list, each against its full walk.
struct ListCast {
  const char* what;
  // The walk's result, and the end position for a sweep.
  u32 (*run)(sCollision&, const sCollision::HitList*, KxVector3* end);
};

const ListCast kListCasts[] = {
    {"segment",
     [](sCollision& s, const sCollision::HitList* list, KxVector3* end) {
       const KxLineSegment down{{10.5f, 10, 0.5f}, {10.5f, -10, 0.5f}};
       sCollision::TriangleInfo out;
       const u32 r = list ? s.traceLineSegment(down, list, false, &out, Param::getDefault())
                          : s.traceLineSegment(down, false, &out, Param::getDefault());
       *end = out.mHitPos;
       return r && out.mpGeometry ? r : 0;
     }},
    {"sphere sweep",
     [](sCollision& s, const sCollision::HitList* list, KxVector3* end) {
       *end = {10.5f, 4, 0.5f};
       const KxSphere ball{0, 0, 0, 0.4f};
       return list ? s.sweepSphereList(end, {10.5f, 8, 0.5f}, ball, Param::getDefault(), list)
                   : s.sweepSphere(end, {10.5f, 8, 0.5f}, ball, Param::getDefault());
     }},
    {"capsule sweep",
     [](sCollision& s, const sCollision::HitList* list, KxVector3* end) {
       *end = {10.5f, 4, 0.5f};
       const KxCapsule rod{{0, 0, 0}, {0, 1, 0}, 0.3f};
       return list ? s.sweepCapsuleList(end, {10.5f, 8, 0.5f}, rod, Param::getDefault(), list)
                   : s.sweepCapsule(end, {10.5f, 8, 0.5f}, rod, Param::getDefault());
     }},
};

void gatherAroundUnit(sCollision& system, sCollision::HitList* list) {
  KxGeomAABB around;
  around.mAABB = {{9, -1, -1}, {12, 9, 2}};
  system.collectCandidates(&around, list, Param::getDefault());
}

TEST_F(GeometryNodeRoute, ListFormsMeetTheGatheredUnitLikeTheFullWalk) {
  sCollision::HitList list;
  gatherAroundUnit(*mpSystem, &list);
  ASSERT_EQ(list.mNum, 2u) << "both shapes";
  for (const ListCast& c : kListCasts) {
    SCOPED_TRACE(c.what);
    KxVector3 whole, listed;
    const u32 expected = c.run(*mpSystem, nullptr, &whole);
    ASSERT_NE(expected, 0u);
    EXPECT_EQ(c.run(*mpSystem, &list, &listed), expected);
    EXPECT_NEAR(listed.y, whole.y, 1e-5f);
    EXPECT_GT(listed.y, 5.4f) << "stopped on the capsule's top";
  }
}

// A kill between the gather and the walk takes the unit out of the list
// walks at once, and a unit filed in its place later is not one of the
// list's: the records name the registration, not the place or the address.
TEST_F(GeometryNodeRoute, ListFormsSkipAUnitKilledSinceTheGather) {
  sCollision::HitList list;
  gatherAroundUnit(*mpSystem, &list);
  ASSERT_EQ(list.mNum, 2u);
  KxVector3 end;
  mpSystem->beginFrame();
  mpSystem->update();
  mpUnit->kill();
  for (const ListCast& c : kListCasts) EXPECT_EQ(c.run(*mpSystem, &list, &end), 0u) << c.what << ", killed";
  mpSystem->endFrame();
  frame();
  for (const ListCast& c : kListCasts) EXPECT_EQ(c.run(*mpSystem, &list, &end), 0u) << c.what << ", released";

  mpUnit.reset();
  auto again = std::make_unique<uScrollCollisionGeometry>();
  ASSERT_TRUE(again->setGeometryInfoNum(1));
  KxGeomCapsule capsule;
  capsule.mCapsule = {{0.5f, 3, 0.5f}, {0.5f, 5, 0.5f}, 0.5f};
  again->editGeometryInfo(0)->setGeometry(&capsule);
  again->reserveMatrix(translation(10, 0, 0), true);
  again->setup();
  frame();
  for (const ListCast& c : kListCasts) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(c.run(*mpSystem, nullptr, &end), 0u) << "the new unit is there";
    EXPECT_EQ(c.run(*mpSystem, &list, &end), 0u) << "but not in the old list";
  }
  sCollision::HitList fresh;
  gatherAroundUnit(*mpSystem, &fresh);
  ASSERT_EQ(fresh.mNum, 1u);
  for (const ListCast& c : kListCasts) EXPECT_NE(c.run(*mpSystem, &fresh, &end), 0u) << c.what << ", new gather";
}

// A hint on a unit's shape returns that shape's hit at once, even with a
// nearer unit filed since; once the unit is gone the hint walks everything.
TEST_F(GeometryNodeRoute, AHintOnAUnitIsRetestedFirst) {
  sCollision::TriangleInfo hint;
  ASSERT_NE(castDown(10.5f, 0.5f, &hint), 0u);
  ASSERT_EQ(hint.mpGeometry, mpUnit.get());
  auto above = std::make_unique<uScrollCollisionGeometry>();
  ASSERT_TRUE(above->setGeometryInfoNum(1));
  KxGeomAABB slab;
  slab.mAABB = {{0, 7, 0}, {1, 8, 1}};
  above->editGeometryInfo(0)->setGeometry(&slab);
  above->reserveMatrix(translation(10, 0, 0), true);
  above->setup();
  frame();
  const KxLineSegment down{{10.5f, 10, 0.5f}, {10.5f, -10, 0.5f}};
  sCollision::TriangleInfo out;
  ASSERT_NE(castDown(10.5f, 0.5f, &out), 0u);
  EXPECT_EQ(out.mpGeometry, above.get()) << "the full walk keeps the nearer unit";
  ASSERT_NE(mpSystem->traceLineSegment(down, &hint, false, &out, Param::getDefault()), 0u);
  EXPECT_EQ(out.mpGeometry, mpUnit.get()) << "the hinted unit at once";
  EXPECT_NEAR(out.mHitPos.y, 5.5f, 1e-3f);
  mpUnit->kill();
  frame();
  mpUnit.reset();
  ASSERT_NE(mpSystem->traceLineSegment(down, &hint, false, &out, Param::getDefault()), 0u);
  EXPECT_EQ(out.mpGeometry, above.get()) << "a gone unit's hint walks everything";
}

}  // namespace
