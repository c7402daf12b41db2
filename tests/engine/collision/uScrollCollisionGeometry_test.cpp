// The geometry collision unit: its shape records and their conversions, the
// checked index accessors, the list's limit, the owner watch, auto sync and
// the MoveMatrix property through the collision frame, the world bounds.
#include "engine/collision/uScrollCollisionGeometry.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "engine/collision/sCollision.h"
#include "engine/core/KxPropertyList.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uCoord.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/engine/collision/CollisionTestMatrix.h"
#include "tests/engine/model/ModelTestSupport.h"

namespace {

using Info = uScrollCollisionGeometry::cGeometryInfo;
using kxtest::translation;

// Returns the shape by value, so a test that passes its address to setGeometry() keeps the result
// in a local variable first.
KxGeomSphere sphere(f32 x, f32 y, f32 z, f32 r) {
  KxGeomSphere s;
  s.mSphere = {x, y, z, r};
  return s;
}

void expectVec(const KxVector3& v, f32 x, f32 y, f32 z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

// The defaults are read straight after construction, with no setup() and no update(). The bounds
// must therefore already fit the sphere: centre 0 and radius 100 give -100 to 100 on each axis.
TEST(ScrollCollisionGeometryRecord, ANewUnitHoldsOneActiveSphereOfRadius100) {
  uScrollCollisionGeometry unit;
  EXPECT_FALSE(unit.getTrans()) << "its Draw flag is cleared";
  ASSERT_EQ(unit.getGeometryInfoNum(), 1u);
  const Info* record = unit.getGeometryInfo(0);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->mpOwner, &unit);
  EXPECT_EQ(record->mElementIndex, 0u);
  EXPECT_TRUE(record->isActive());
  auto* s = kxCast<KxGeomSphere>(record->getGeometry());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->mSphere.r, 100.0f);
  EXPECT_EQ(s->mSphere.x, 0.0f);
  EXPECT_FLOAT_EQ(s->getMargin(), 0.04f);
  EXPECT_EQ(record->mAttribute.Attribute, 0x3fffffffu);
  for (u32 w : record->mAttribute.UserAttr) EXPECT_EQ(w, 0u);
  EXPECT_EQ(unit.getFilter().mScrType, 0xffffffffu);
  EXPECT_EQ(unit.getFilter().getScrGroup(), 1u);
  EXPECT_EQ(unit.getFilterGroupIndex(), 0u);
  // No matrix is held yet, although the reset and stop flags below already start out true. Later
  // tests rely on those two starting values.
  EXPECT_FALSE(unit.isMatrixSet());
  EXPECT_TRUE(unit.mFlgReserveResetSet);
  EXPECT_TRUE(unit.mFlgStopSet);
  EXPECT_TRUE(unit.mFlgAutoSyncParentRotate);
  EXPECT_FALSE(unit.isAutoSync());
  expectVec(unit.getBounds()->minpos, -100, -100, -100);
  expectVec(unit.getBounds()->maxpos, 100, 100, 100);
}

// A sphere of radius 2 at (1, 2, 3) remade as each type, with the box the
// new shape gives.
TEST(ScrollCollisionGeometryRecord, TheTypeConversionBuildsAroundTheBoundingSphere) {
  // The capsule's box is the only one taller than the sphere's: its segment runs from y 1 to y 3,
  // and the radius of 2 stretches that to -1 and 5. The triangle's box only spans from the centre
  // to the centre plus the radius, so (1, 2, 3) to (3, 4, 5).
  struct Case {
    u32 type;
    KxVector3 boxMin, boxMax;
  } cases[] = {
      {KX_GEOM_SPHERE, {-1, 0, 1}, {3, 4, 5}},
      {KX_GEOM_AABB, {-1, 0, 1}, {3, 4, 5}},
      {KX_GEOM_CAPSULE, {-1, -1, 1}, {3, 5, 5}},
      {KX_GEOM_OBB, {-1, 0, 1}, {3, 4, 5}},
      {KX_GEOM_TRIANGLE, {1, 2, 3}, {3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Each case starts from a fresh record holding the sphere. Reusing one record would convert
    // the previous case's shape instead, and its bounding sphere need not be the same.
    Info record;
    const KxGeomSphere s = sphere(1, 2, 3, 2);
    record.setGeometry(&s);
    record.setType(c.type);
    ASSERT_NE(record.getGeometry(), nullptr);
    EXPECT_EQ(record.getType(), c.type);
    // updateBounds() fills mBounds and returns whether the record has a shape, so the box is read
    // only after it has returned true.
    ASSERT_TRUE(record.updateBounds());
    // The triangle's box is exact; the convex shapes may pad by the margin.
    const f32 tolerance = c.type == KX_GEOM_TRIANGLE ? 1e-5f : 0.05f;
    // The wide tolerance of 0.05 leaves room for a margin of 0.04, the value a new unit's sphere
    // reports.
    EXPECT_NEAR(record.mBounds.minpos.x, c.boxMin.x, tolerance);
    EXPECT_NEAR(record.mBounds.minpos.y, c.boxMin.y, tolerance);
    EXPECT_NEAR(record.mBounds.minpos.z, c.boxMin.z, tolerance);
    EXPECT_NEAR(record.mBounds.maxpos.x, c.boxMax.x, tolerance);
    EXPECT_NEAR(record.mBounds.maxpos.y, c.boxMax.y, tolerance);
    EXPECT_NEAR(record.mBounds.maxpos.z, c.boxMax.z, tolerance);
  }
  // The boxes above allow for padding, so the converted shapes' own fields are checked here
  // without that slack.
  Info box;
  const KxGeomSphere s = sphere(1, 2, 3, 2);
  box.setGeometry(&s);
  box.setType(KX_GEOM_AABB);
  const auto& b = static_cast<KxGeomAABB*>(box.getGeometry())->mAABB;
  expectVec(b.minpos, -1, 0, 1);
  expectVec(b.maxpos, 3, 4, 5);
  Info capsule;
  capsule.setGeometry(&s);
  capsule.setType(KX_GEOM_CAPSULE);
  const auto& k = static_cast<KxGeomCapsule*>(capsule.getGeometry())->mCapsule;
  // The segment stands along y and reaches half the radius to either side of the centre: 2 - 1 = 1
  // and 2 + 1 = 3. The radius itself stays 2.
  expectVec(k.p0, 1, 1, 3);
  expectVec(k.p1, 1, 3, 3);
  EXPECT_EQ(k.r, 2.0f);
  // Another type leaves no shape, and the record adds nothing to the bounds.
  capsule.setType(KX_GEOM_CYLINDER);
  EXPECT_EQ(capsule.getGeometry(), nullptr);
  // With no shape the type reads 0, not the type that was asked for.
  EXPECT_EQ(capsule.getType(), 0u);
  EXPECT_FALSE(capsule.updateBounds());
}

TEST(ScrollCollisionGeometryRecord, TheGeometryPropertyTakesOnlyAShape) {
  Info record;
  KxPropertyList list;
  record.registerProperties(&list);
  const char* names[] = {"mpOwner",          "mElementIndex",    "Type",             "Active",
                         "Geometry",         "Attribute",        "UserAttr0",        "UserAttr1",
                         "UserAttr2",        "UserAttr3",        "Attribute(List)",  "UserAttr0(List)",
                         "UserAttr1(List)",  "UserAttr2(List)",  "UserAttr3(List)",  "mpOwner"};
  // This has to be an ASSERT: the loop below indexes names by the list's count, so a longer list
  // would read past the array's end.
  ASSERT_EQ(list.getCount(), std::size(names));
  for (u32 i = 0; i < list.getCount(); ++i) EXPECT_STREQ(list.getProperty(i)->getName(), names[i]);
  KxGeometry* old = record.getGeometry();
  KxArray notAShape;
  // Entry 4 is "Geometry" in the order just checked. Inserting a property before it means changing
  // this index too.
  KxProperty* geometry = list.getProperty(4);
  geometry->setClass(&notAShape);
  EXPECT_EQ(record.getGeometry(), old);
  // The same pointer is expected back, so the property stores the object it is given and not a
  // copy. That is why the box is made with new and is not deleted here.
  auto* box = new KxGeomAABB;
  geometry->setClass(box);
  EXPECT_EQ(record.getGeometry(), box);
}

TEST(ScrollCollisionGeometryRecord, IndexAccessorsAndTheListLimit) {
  uScrollCollisionGeometry unit;
  // A new unit has one record, so index 1 is the first one out of range. Each accessor must answer
  // null or false there.
  EXPECT_EQ(unit.editGeometryInfo(1), nullptr);
  EXPECT_EQ(unit.getGeometryInfo(1), nullptr);
  EXPECT_EQ(unit.getGeometry(1), nullptr);
  EXPECT_EQ(unit.getGeometryBounds(1), nullptr);
  EXPECT_EQ(unit.getGeometryAttribute(1), nullptr);
  EXPECT_FALSE(unit.isGeometryActive(1));
  // The flag is cleared by hand so that its later value shows whether the call in between set it.
  unit.mFlgUpdateOnce = false;
  // 257 is one above the limit. A refused call must leave both the record count and the update
  // flag as they were.
  EXPECT_FALSE(unit.setGeometryInfoNum(257));
  EXPECT_EQ(unit.getGeometryInfoNum(), 1u);
  EXPECT_FALSE(unit.mFlgUpdateOnce);
  ASSERT_TRUE(unit.setGeometryInfoNum(256));
  EXPECT_TRUE(unit.mFlgUpdateOnce);
  ASSERT_EQ(unit.getGeometryInfoNum(), 256u);
  // Growing the list gives the new records their own index and the unit as owner, checked on the
  // last one because its index of 255 is the highest possible.
  EXPECT_EQ(unit.getGeometryInfo(255)->mElementIndex, 255u);
  EXPECT_EQ(unit.getGeometryInfo(255)->mpOwner, &unit);
  ASSERT_TRUE(unit.setGeometryInfoNum(2));
  EXPECT_EQ(unit.getGeometryInfoNum(), 2u);
  EXPECT_EQ(unit.getGeometryInfo(2), nullptr);
  unit.mFlgUpdateOnce = false;
  // Asking for an editable record is enough to set the update flag, whether or not the caller then
  // changes anything.
  EXPECT_NE(unit.editGeometryInfo(1), nullptr);
  EXPECT_TRUE(unit.mFlgUpdateOnce);
  EXPECT_EQ(unit.getGeometryAttribute(1)->Attribute, 0x3fffffffu);
}

// The union of the active shapes, carried by the current matrix.
TEST(ScrollCollisionGeometryRecord, TheWorldBoundsJoinTheActiveShapes) {
  uScrollCollisionGeometry unit;
  ASSERT_TRUE(unit.setGeometryInfoNum(3));
  // The two boxes differ on every axis, so the union takes corners from both: min (0, -2, 0) has
  // its y from b, and max (5, 1, 3) has its y from a.
  KxGeomAABB a, b;
  a.mAABB = {{0, 0, 0}, {1, 1, 1}};
  b.mAABB = {{4, -2, 0}, {5, 0, 3}};
  unit.editGeometryInfo(0)->setGeometry(&a);
  unit.editGeometryInfo(1)->setGeometry(&b);
  // The third record is switched off, so whatever shape it holds must not widen the union.
  unit.editGeometryInfo(2)->setActive(false);
  unit.updateBounds();
  expectVec(unit.getBounds()->minpos, 0, -2, 0);
  expectVec(unit.getBounds()->maxpos, 5, 1, 3);
  // A record without a shape adds nothing, not its last box.
  unit.editGeometryInfo(2)->setActive(true);
  // The record's own box is worked out while it still has a shape. That leaves an old box behind,
  // which the union would wrongly pick up if it did not check for a shape.
  unit.editGeometryInfo(2)->updateBounds();
  unit.editGeometryInfo(2)->setType(KX_GEOM_CYLINDER);
  unit.updateBounds();
  expectVec(unit.getBounds()->maxpos, 5, 1, 3);
  // A quarter turn about y with a translation.
  KxMatrix turn = KxMatrix::IDENTITY;
  // Vectors are rows here and the translation sits in row 3, so a point (x, y, z) goes to (z + 10,
  // y, -x).
  turn.m[0][0] = 0, turn.m[0][2] = -1, turn.m[2][0] = 1, turn.m[2][2] = 0;
  turn.m[3][0] = 10;
  unit.reserveMatrix(turn, true);
  unit.update();
  // The box spanned x 0 to 5 and z 0 to 3. The turn makes x run from 0 + 10 to 3 + 10 and z from
  // -5 to 0, while y keeps -2 to 1.
  expectVec(unit.getBounds()->minpos, 10, -2, -5);
  expectVec(unit.getBounds()->maxpos, 13, 1, 0);
  // No active shape: the empty box.
  for (u32 i = 0; i < 3; ++i) unit.editGeometryInfo(i)->setActive(false);
  unit.updateBounds();
  // The empty box is inside out, its minimum above its maximum, so joining a real box to it gives
  // just that box.
  EXPECT_EQ(unit.getBounds()->minpos.x, FLT_MAX);
  EXPECT_EQ(unit.getBounds()->maxpos.x, -FLT_MAX);
}

TEST(ScrollCollisionGeometryRecord, TheWorldShiftMovesTheShapesOnlyWithoutAnOwner) {
  uScrollCollisionGeometry unit;
  unit.shiftOrigin({1, 2, 3}, {});
  auto* s = static_cast<KxGeomSphere*>(unit.getGeometry(0));
  EXPECT_EQ(s->mSphere.x, 1.0f);
  EXPECT_EQ(s->mSphere.z, 3.0f);
  // Only the flag is set and no owner is given, so the flag alone decides. A second shift that
  // still applied would bring x to 2.
  unit.mFlgEnableOwner = true;
  unit.shiftOrigin({1, 2, 3}, {});
  EXPECT_EQ(s->mSphere.x, 1.0f);
}

TEST(ScrollCollisionGeometryRecord, ThePropertyListInOrder) {
  uScrollCollisionGeometry unit;
  KxPropertyList base;
  // The qualified call lists only the base unit's properties. Their count is the offset for the
  // names below, so a change to the base does not break this test.
  unit.cUnit::registerProperties(&base);
  KxPropertyList list;
  unit.registerProperties(&list);
  const char* names[] = {"mFlgEnableOwner",       "mpOwner",           "mpPlusData",
                         "mFlgAlwayUpdate",       "mFlgUpdateOnce",    "mFlgStopSet",
                         "mFlgStopSetControl",    "mColliderGeometryArray", "ScrollType",
                         "ScrollGroup",           "ScrollGroupIndex",  "ScrollType(Bit)",
                         "MatrixReset",           "mFlgAutoSync",      "mFlgAutoSyncEnableMove",
                         "mFlgAutoSyncParentRotate", "mFlgReserveMatrixSet", "mFlgReserveResetSet",
                         "mReserveMatrix",        "MoveMatrix",        "mScrMatrix"};
  ASSERT_EQ(list.getCount(), base.getCount() + std::size(names));
  for (u32 i = 0; i < std::size(names); ++i)
    EXPECT_STREQ(list.getProperty(base.getCount() + i)->getName(), names[i]);
}

TEST(ScrollCollisionGeometryRecord, WritingTheIdentityMoveMatrixOnlyStoresIt) {
  uScrollCollisionGeometry unit;
  // A different matrix is put in first, so the check below shows that the identity really replaced
  // it.
  unit.mReserveMatrix = translation(5, 0, 0);
  unit.mFlgUpdateOnce = false;
  unit.setMoveMatrixProp(KxMatrix::IDENTITY);
  EXPECT_EQ(unit.mReserveMatrix, KxMatrix::IDENTITY);
  EXPECT_FALSE(unit.mFlgReserveMatrixSet);
  EXPECT_FALSE(unit.mFlgUpdateOnce);
  // Any other keeps the kind last applied.
  unit.mFlgStopSet = false;
  unit.setMoveMatrixProp(translation(1, 0, 0));
  EXPECT_TRUE(unit.mFlgReserveMatrixSet);
  EXPECT_TRUE(unit.mFlgUpdateOnce);
  // A new unit starts with this flag true, so false shows that the write took it from mFlgStopSet,
  // cleared just before.
  EXPECT_FALSE(unit.mFlgReserveResetSet);
  unit.update();
  EXPECT_EQ(unit.getMoveMatrixProp().m[3][0], 1.0f);
  // After the reset no matrix is held, and the property reads the identity instead of the last
  // translation.
  unit.matrixReset();
  EXPECT_FALSE(unit.isMatrixSet());
  EXPECT_EQ(unit.getMoveMatrixProp(), KxMatrix::IDENTITY);
}

// ---- through the collision frame ----

class ScrollCollisionGeometryFrame : public kxtest::ModelUnitFixture {
 protected:
  void SetUp() override {
    ModelUnitFixture::SetUp();
    // Units are not handed the collision system, so it has to exist before unit() calls setup(),
    // which registers with it.
    collision = new sCollision();
  }
  void afterUnits() override {
    delete collision;
    collision = nullptr;
  }
  uScrollCollisionGeometry* unit() {
    auto* u = new uScrollCollisionGeometry;
    units->addUnit(20, u, 0);
    u->setup();
    return u;
  }
  uCoord* coord() {
    auto* o = new uCoord;
    units->addUnit(10, o, 0);
    return o;
  }
  // Runs the collision side of a frame and no move lines. The unit references are refreshed first,
  // so a killed or deleted owner already reads as gone when the collision system runs its units.
  void frame() {
    cUnitRefBase::updateAll();
    collision->beginFrame();
    collision->update();
    collision->endFrame();
  }
  // Gives -2 for a unit without a registration, which keeps that case apart from the 0 (at rest)
  // and 1 (moving) that the tests expect.
  s32 treeKind(uScrollCollisionGeometry* u) {
    return u->getRegisterInfo() ? u->getRegisterInfo()->mTreeKind : -2;
  }
  sCollision* collision = nullptr;
};

// Auto sync as moves: the owner's steps move the unit, one still frame
// files it at rest, and then nothing is sent until the owner moves again.
TEST_F(ScrollCollisionGeometryFrame, AutoSyncMovesWithTheOwnerAndRestsAfterOneStillFrame) {
  uScrollCollisionGeometry* u = unit();
  uCoord* o = coord();
  u->setOwner(o);
  u->setAutoSync(true);
  u->mFlgAutoSyncEnableMove = true;
  EXPECT_TRUE(u->isOwnerCoord());
  frame();
  EXPECT_FALSE(u->isMatrixSet()) << "an owner at the origin drops the matrix";
  // Each minX is the owner's x minus the radius of 100, so 10 gives -90. The first step is filed
  // at rest because no matrix was held before it; only the second, with a matrix to move from,
  // counts as motion.
  struct Step {
    const char* what;
    KxVector3 pos;
    s32 kind;
    f32 minX;
  } steps[] = {
      {"first step", {10, 0, 0}, 0, -90},
      {"second step", {20, 0, 0}, 1, -80},
      {"still", {20, 0, 0}, 0, -80},
      {"still again", {20, 0, 0}, 0, -80},
      {"moving again", {30, 0, 0}, 1, -70},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    o->mPos = s.pos;
    frame();
    EXPECT_TRUE(u->isMatrixSet());
    EXPECT_EQ(treeKind(u), s.kind);
    EXPECT_FLOAT_EQ(u->getBounds()->minpos.x, s.minX);
    // The update flag must be used up in every frame, the still ones included, or the unit would
    // be sent again without need.
    EXPECT_FALSE(u->mFlgUpdateOnce);
  }
  // Placements instead of moves: at rest at once.
  u->mFlgAutoSyncEnableMove = false;
  // The step before left the unit filed as moving, so kind 0 here comes from the placement and not
  // from an earlier rest.
  o->mPos = {40, 0, 0};
  frame();
  EXPECT_EQ(treeKind(u), 0);
  EXPECT_FLOAT_EQ(u->getBounds()->minpos.x, -60);
}

TEST_F(ScrollCollisionGeometryFrame, ANullOwnerKeepsThePointerAndStopsAutoSync) {
  uScrollCollisionGeometry* u = unit();
  uCoord* o = coord();
  u->setOwner(o);
  u->setAutoSync(true);
  u->setOwner(nullptr);
  EXPECT_EQ(u->getOwner(), o);
  EXPECT_TRUE(u->mFlgEnableOwner);
  EXPECT_FALSE(u->isOwnerCoord());
  // The old owner is moved so that an auto sync still running would set a matrix and fail the
  // check below.
  o->mPos = {10, 0, 0};
  frame();
  EXPECT_FALSE(u->isMatrixSet());
  EXPECT_EQ(u->getBeFlag(), u32(cUnit::STATE_NEW));
}

// Killed, or killed and deleted: the unit ends at its next collision frame.
TEST_F(ScrollCollisionGeometryFrame, TheUnitEndsOnceItsOwnerIsGone) {
  for (const bool deleteOwner : {false, true}) {
    SCOPED_TRACE(deleteOwner);
    uScrollCollisionGeometry* u = unit();
    // One outside the unit lines may be deleted here.
    uCoord* o = deleteOwner ? new uCoord : coord();
    u->setOwner(o);
    // This first frame turns the pending registration into a filed one, so the kill is tested on a
    // unit that is really in the system.
    frame();
    ASSERT_TRUE(collision->isRegistered(u->getRegisterInfo()));
    o->kill();
    if (deleteOwner) delete o;
    frame();
    EXPECT_EQ(u->getBeFlag(), u32(cUnit::STATE_KILL));
    EXPECT_EQ(u->getRegisterInfo(), nullptr);
    // The unit drops its record at once, but the count is read only after one more frame. Zero in
    // the second round also shows that nothing stayed from the first.
    frame();
    EXPECT_EQ(collision->getSbcObject().getRegistNum(), 0u);
  }
  // A unit without an owner never watches one.
  uScrollCollisionGeometry* free = unit();
  frame();
  EXPECT_EQ(free->getBeFlag(), u32(cUnit::STATE_NEW));
}

// Killed in the frame of its setup and deleted before the collision frame:
// the pending registration is withdrawn and never read.
TEST_F(ScrollCollisionGeometryFrame, AUnitKilledInItsSetupFrameLeavesNoRecord) {
  // This unit is never added to a move line, so the test owns it and can delete it itself below.
  auto* u = new uScrollCollisionGeometry;
  u->setup();
  ASSERT_NE(u->getRegisterInfo(), nullptr);
  u->kill();
  EXPECT_EQ(u->getRegisterInfo(), nullptr);
  delete u;
  frame();
  EXPECT_EQ(collision->getSbcObject().getRegistNum(), 0u);
  // Both counts matter: an entry left in the pending list would not show up in the filed count,
  // yet would still point at the deleted unit.
  EXPECT_EQ(collision->getSbcObject().getRegistPendingNum(), 0);
}

}  // namespace
