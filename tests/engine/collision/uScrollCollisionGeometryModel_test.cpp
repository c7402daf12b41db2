// The geometry model unit: owners only from earlier move lines, the geometry
// and scroll units it makes, the active flag handed on as the scroll unit's
// Move flag, and the unit ending once its owner is killed, also when the
// owner has been deleted meanwhile.
#include "engine/collision/uScrollCollisionGeometryModel.h"

#include <gtest/gtest.h>

#include "engine/framework/sUnit.h"
#include "engine/geometry/KxGeometry.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "tests/engine/model/ModelTestSupport.h"

namespace {

rGeometry2* twoSpheres() {
  auto* r = new rGeometry2;
  auto* a = new rGeometry2::cGeometryArray;
  KxGeomSphere s;
  s.mSphere = {0, 1, 0, 0.5f};
  a->addGeometry(&s, nCollision::cGeometry::SET_COPY);
  s.mSphere = {1, 1, 0, 0.5f};
  a->addGeometry(&s, nCollision::cGeometry::SET_COPY);
  r->setGeometryArray(a);
  return r;
}

class GeometryModelTest : public kxtest::ModelUnitFixture {
 protected:
  void SetUp() override {
    ModelUnitFixture::SetUp();
    frame();
    kxtest::ModBuilder b;
    b.joints = {kxtest::chainJoint(1, 255, 0)};
    model = load<rModel>(b, "model\\geometrymodel");
    ASSERT_NE(model, nullptr);
  }
  uModel* addModel(u32 line) { return addModelUnit(line, model); }
  rModel* model = nullptr;
};

}  // namespace

TEST_F(GeometryModelTest, OnlyAnOwnerOnAnEarlierLineIsTaken) {
  struct Case {
    s32 ownerLine;  // -1: no model
    bool taken;
  };
  const Case cases[] = {{1, true}, {4, false}, {6, false}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ownerLine);
    auto* u = new uScrollCollisionGeometryModel;
    units->addUnit(4, u, 0);
    uModel* m = c.ownerLine >= 0 ? addModel(u32(c.ownerLine)) : nullptr;
    u->setOwnerModel(m);
    EXPECT_EQ(u->isOwnerRegist(), c.taken);
    EXPECT_EQ(u->getOwnerModel(), c.taken ? m : nullptr);
    u->kill();
    if (m) m->kill();
    gameFrame();
  }
}

TEST_F(GeometryModelTest, TheUnitsAreMadeAndTheActiveFlagBecomesTheMoveFlag) {
  uModel* m = addModel(1);
  auto* u = new uScrollCollisionGeometryModel;
  units->addUnit(4, u, 0);
  rGeometry2* r = twoSpheres();
  u->setResource(r);
  EXPECT_EQ(u->getGeometryUnit(), nullptr) << "no owner yet: nothing is made";
  u->setOwnerModel(m);
  ASSERT_NE(u->getGeometryUnit(), nullptr);
  ASSERT_NE(u->getScrUnit(), nullptr);
  EXPECT_EQ(u->getScrUnit()->getMoveLine(), 5u) << "the line after this unit's";
  EXPECT_EQ(u->getGeometryUnit()->getOwnerModel(), m);
  EXPECT_EQ(u->getShapeNum(), 2u);
  EXPECT_EQ(r->getRefCount(), 3) << "this unit's and its geometry unit's";
  gameFrame();
  u->setActive(false);
  u->move();
  EXPECT_FALSE(u->getScrUnit()->isMove());
  u->setActive(true);
  u->move();
  EXPECT_TRUE(u->getScrUnit()->isMove());
  u->setResource(nullptr);
  EXPECT_EQ(u->getGeometryUnit(), nullptr);
  EXPECT_EQ(r->getRefCount(), 1);
  r->release();
}

TEST_F(GeometryModelTest, TheUnitEndsInTheMoveAfterItsOwnerIsKilled) {
  // Outside group mode a kill request already counts; in group mode the
  // owner's reference empties and that counts as dying too.
  for (const bool group : {false, true}) {
    SCOPED_TRACE(group);
    uModel* m = addModel(1);
    auto* u = new uScrollCollisionGeometryModel;
    units->addUnit(4, u, 0);
    rGeometry2* r = twoSpheres();
    uGeometry2 shared;
    shared.setResource(r);
    if (group) u->setGroupMember(m, m, &shared);
    else u->setResource(r);
    if (!group) u->setOwnerModel(m);
    cUnitRef<uScrollCollisionGeometryModel> alive(u);
    gameFrame();
    gameFrame();
    EXPECT_EQ(alive.get(), u);
    m->kill();
    gameFrame();  // the owner's reference empties; this unit's move ends it
    gameFrame();
    EXPECT_EQ(alive.get(), nullptr);
    gameFrame();
    shared.setResource(nullptr);
    r->release();
  }
}
