// The geometry-2 unit: the abstract base, the reference rule of setResource,
// translate restoring or moving the shapes, the shape accessors at their
// edges, the Num view, and a unit ending itself once its owner model goes.
#include "engine/collision/uGeometry2.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/collision/rGeometry2Group.h"
#include "engine/geometry/KxGeometry.h"
#include "engine/model/rModel.h"
#include "tests/engine/model/ModelTestSupport.h"

using Array = rGeometry2::cGeometryArray;

namespace {

// A resource of a sphere at (0, 1, 0) and a capsule, made without a manager.
rGeometry2* twoShapes() {
  // A new resource starts with one reference and hands it to the caller, which is why every test
  // that calls this ends with a release(). A count of 2 below therefore means the caller plus one
  // unit.
  auto* r = new rGeometry2;
  auto* a = new Array;
  KxGeomSphere s;
  s.mSphere = {0, 1, 0, 0.5f};
  KxGeomCapsule c;
  c.mCapsule = {KxVector3(0, 0, 0), KxVector3(0, 2, 0), 0.25f};
  // SET_COPY is needed because both shapes are locals: they are gone when this function returns,
  // while the array is still read by the units.
  a->addGeometry(&s, nCollision::cGeometry::SET_COPY);
  a->addGeometry(&c, nCollision::cGeometry::SET_COPY);
  r->setGeometryArray(a);
  return r;
}

KxVector3 sphereCentre(const uGeometry2& u) {
  // The cast is unchecked, so shape 0 must still be the sphere. The test that swaps in a box
  // compares getType() instead of calling this.
  const KxSphere& s = static_cast<const KxGeomSphere*>(u.getGeometryShape(0))->mSphere;
  return KxVector3(s.x, s.y, s.z);
}

}  // namespace

TEST(Geometry2Unit, TheBaseIsAbstractAndTheUnitIsMadeByItsRecord) {
  EXPECT_FALSE(uGeometry2Base::DTI.canCreate());
  EXPECT_TRUE(uGeometry2Base::DTI.isAbstract());
  std::unique_ptr<KxObject> made(uGeometry2::DTI.newInstance());
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->getDTI()->isKindOf(&uGeometry2Base::DTI));
  EXPECT_STREQ(static_cast<cUnit*>(made.get())->getName(), "uGeometry2");
}

TEST(Geometry2Unit, AGroupMemberIsNeitherReferencedNorReleased) {
  rGeometry2* alone = twoShapes();
  rGeometry2* member = twoShapes();
  rGeometry2Group group;  // only named as the member's parent
  // The parent link alone makes the difference: the unit counts a reference on a resource without
  // a parent and none on one that has a parent. The group never has the member added to it.
  member->setParentResource(&group);
  {
    uGeometry2 u;
    EXPECT_TRUE(u.setResource(alone));
    EXPECT_EQ(alone->getRefCount(), 2);
    EXPECT_EQ(u.getGeometryNum(), 2u);
    EXPECT_TRUE(u.setResource(member));
    EXPECT_EQ(alone->getRefCount(), 1) << "the old one released";
    EXPECT_EQ(member->getRefCount(), 1);
    // A second round trip catches a rule kept on one side only. The count of alone runs 1, 2, 1,
    // 2, 1, while member has to stay at 1; a release without a matching reference would free it
    // while the test still uses it.
    u.setResource(alone);
    u.setResource(member);
    EXPECT_EQ(member->getRefCount(), 1);
  }
  EXPECT_EQ(member->getRefCount(), 1) << "the destructor keeps the rule";
  EXPECT_EQ(alone->getRefCount(), 1);
  member->setParentResource(nullptr);
  member->release();
  alone->release();
}

TEST(Geometry2Unit, AResourceWithoutAnArrayKeepsTheShapes) {
  rGeometry2* shapes = twoShapes();
  auto* empty = new rGeometry2;
  uGeometry2 u;
  u.setResource(shapes);
  // The empty resource replaces the old one but has no array to copy from, so the two shapes taken
  // from the first resource remain in the unit.
  u.setResource(empty);
  EXPECT_EQ(u.getGeometryNum(), 2u);
  u.setResource(nullptr);
  empty->release();
  shapes->release();
}

TEST(Geometry2Unit, TheAccessorsStopAtTheShapeCount) {
  rGeometry2* r = twoShapes();
  uGeometry2 u;
  u.setResource(r);
  EXPECT_NE(u.getGeometryShape(1), nullptr);
  // With two shapes the valid indexes are 0 and 1, so 2 is the first one past the end. It has to
  // give null instead of reading beyond the array.
  EXPECT_EQ(u.getGeometryShape(2), nullptr);
  EXPECT_EQ(u.getGeometryParam(2), nullptr);
  EXPECT_EQ(u.getArrayParam(), nullptr);
  // Num is a view: writing it changes nothing.
  u.setPropertyU32("Num", 9);
  EXPECT_EQ(u.getGeometryNum(), 2u);
  u.setResource(nullptr);
  r->release();
}

TEST(Geometry2Unit, TranslateRestoresWithAZeroBaseAndMovesOtherwise) {
  struct Row {
    const char* name;
    KxVector3 base;
    bool withResource;
    KxVector3 expected;
  };
  const KxVector3 v(1, 2, 3);
  // The sphere stands at (10, 1, 0) when the shift comes. Adding v = (1, 2, 3) gives (11, 3, 3),
  // whereas a restore copies (0, 1, 0) back from the resource. Only a zero base together with a
  // resource restores.
  for (const Row& row : {Row{"zero base restores", KxVector3(0, 0, 0), true, KxVector3(0, 1, 0)},
                         Row{"another base moves", KxVector3(0, 0, 1), true, KxVector3(11, 3, 3)},
                         Row{"zero base without resource moves", KxVector3(0, 0, 0), false, KxVector3(11, 3, 3)}}) {
    SCOPED_TRACE(row.name);
    rGeometry2* r = twoShapes();
    uGeometry2 u;
    u.setResource(r);
    // Dropping the resource leaves the unit's own shapes in place, so the cast below still finds a
    // sphere to move.
    if (!row.withResource) u.setResource(nullptr);
    auto* s = static_cast<KxGeomSphere*>(u.getGeometryShape(0));
    s->mSphere.x = 10;  // moved away from the resource's shape
    u.shiftOrigin(v, row.base);
    EXPECT_EQ(sphereCentre(u), row.expected);
    u.setResource(nullptr);
    r->release();
  }
}

TEST(Geometry2Unit, ARestoreLeavesAShapeOfAnotherType) {
  rGeometry2* r = twoShapes();
  uGeometry2 u;
  u.setResource(r);
  KxGeomOBB box;
  box.mOBB.coord = KxMatrix::IDENTITY;
  // Only the unit's element becomes a box; the resource still holds a sphere at index 0. The zero
  // base below asks for a restore, which has to skip this pair because the types differ.
  u.getGeometryArray().getGeometryElement(0)->setGeometry(&box, nCollision::cGeometry::SET_COPY);
  u.shiftOrigin(KxVector3(1, 1, 1), KxVector3(0, 0, 0));
  EXPECT_EQ(u.getGeometryShape(0)->getType(), u32(KX_GEOM_OBB));
  u.setResource(nullptr);
  r->release();
}

namespace {

class Geometry2OwnerTest : public kxtest::ModelUnitFixture {
 protected:
  void SetUp() override {
    ModelUnitFixture::SetUp();
    frame();
    kxtest::ModBuilder b;
    b.joints = {kxtest::chainJoint(1, 255, 0), kxtest::chainJoint(2, 0, 1)};
    model = load<rModel>(b, "model\\geometry2unit");
    // A fatal failure in SetUp keeps the test body from running, so the tests can use model
    // without checking it again.
    ASSERT_NE(model, nullptr);
  }
  rModel* model = nullptr;
};

}  // namespace

TEST_F(Geometry2OwnerTest, AUnitWhoseOwnerWasKilledEndsItselfAtItsNextMove) {
  uModel* m = addModelUnit(0, model);
  gameFrame();
  rGeometry2* r = twoShapes();
  // The unit lives on the stack and is not added to a line here, so it moves when the test calls
  // move(), and its state can still be read after it has ended itself.
  uGeometry2 u;
  u.setResource(r);
  u.setOwner(m);
  EXPECT_EQ(u.getGeometryArray().getAttachModel(), m);
  u.move();
  EXPECT_EQ(u.getBeFlag(), u32(cUnit::STATE_NEW));
  // With an owner the shapes are the owner's: translate does nothing.
  const KxVector3 before = sphereCentre(u);
  // The base is not zero, so a unit without an owner would add (5, 0, 0) here. The unchanged
  // centre shows that the owner is checked before the move.
  u.shiftOrigin(KxVector3(5, 0, 0), KxVector3(0, 0, 1));
  EXPECT_EQ(sphereCentre(u), before);
  m->kill();
  gameFrame();  // the model leaves; the frame refresh empties references to it
  u.move();
  EXPECT_EQ(u.getBeFlag(), u32(cUnit::STATE_KILL));
  u.setResource(nullptr);
  r->release();
}
