// The group model unit: its labelled properties, the group unit and one
// geometry-model unit per geometry of its resource, the owner rule, the
// passes driving them, its end with the owner, and the geometry-model
// unit's records with the shapes and attributes of its geometries.
#include "engine/collision/uScrollCollisionGeometryGroupModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/collision/cScrGeometryParam.h"
#include "engine/core/KxPropertyList.h"
#include "engine/framework/sUnit.h"
#include "engine/geometry/KxGeometry.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "tests/engine/model/ModelTestSupport.h"

namespace {

constexpr u32 kLine = 4;

// Spheres along x; the second of each member carries an attribute record.
rGeometry2* member(f32 x, u32 attribute) {
  auto* r = new rGeometry2;
  auto* a = new rGeometry2::cGeometryArray;
  KxGeomSphere s;
  s.mSphere = {x, 0, 0, 0.5f};
  a->addGeometry(&s, nCollision::cGeometry::SET_COPY);
  // The same local is changed and added again, which works because the array keeps copies. The
  // radius 0.25 marks the second sphere for the checks below.
  s.mSphere = {x, 2, 0, 0.25f};
  a->addGeometry(&s, nCollision::cGeometry::SET_COPY);
  auto* param = new nCollision::cScrGeometryParam;
  param->mAttribute = attribute;
  param->mUserAttribute[2] = 7;
  // Element 0 gets no record on purpose, so one member covers both the default attribute and a
  // given one.
  a->getGeometryElement(1)->setAddonObject(param);
  r->setGeometryArray(a);
  return r;
}

rGeometry2Group* groupOf(u32 count) {
  auto* g = new rGeometry2Group;
  // Position and attribute both follow the index, so a mixed-up order shows: member 2 has its
  // spheres at x = 20 and the attribute 0x102.
  for (u32 i = 0; i < count; ++i) g->addGeometryResource(member(f32(i) * 10, 0x100 + i));
  return g;
}

class GroupModelTest : public kxtest::ModelUnitFixture {
 protected:
  void SetUp() override {
    ModelUnitFixture::SetUp();
    kxtest::ModBuilder b;
    b.joints = {kxtest::chainJoint(1, 255, 0)};
    model = load<rModel>(b, "model\\groupmodel");
    ASSERT_NE(model, nullptr);
  }
  uModel* addModel(u32 line) { return addModelUnit(line, model); }
  uScrollCollisionGeometryGroupModel* unit() {
    auto* u = new uScrollCollisionGeometryGroupModel;
    // Once added, the unit is run by gameFrame() and no test deletes it, so a test that outlives
    // it has to watch it through a weak reference.
    units->addUnit(kLine, u, 0);
    return u;
  }
  rModel* model = nullptr;
};

TEST(ScrollCollisionGeometryGroupModel, ThePropertiesCarryTheirLabels) {
  uScrollCollisionGeometryGroupModel u;
  KxPropertyList base;
  u.cUnit::registerProperties(&base);
  KxPropertyList list;
  u.registerProperties(&list);
  std::vector<std::string> own;
  // The base class registers its properties first, so skipping as many as it has alone leaves the
  // unit's own, and the check survives a change in the base.
  for (u32 i = base.getCount(); i < list.getCount(); ++i) own.push_back(list.getProperty(i)->getName());
  const std::vector<std::string> want = {"オーナー登録", "ジオメトリグループリソース(.geo2g)", "オーナーモデル(uModel)",
                                         "ジオメトリグループユニット", "ジオメトリユニットリスト"};
  EXPECT_EQ(own, want);
  EXPECT_STREQ(u.getName(), "uScrollCollisionGeometryGroupModel");
}

TEST_F(GroupModelTest, WithoutAnOwnerOnlyTheGroupUnitIsMade) {
  uScrollCollisionGeometryGroupModel* u = unit();
  rGeometry2Group* r = groupOf(3);
  u->setResource(r);
  ASSERT_NE(u->getGroupUnit(), nullptr);
  // The group unit exists but stays empty: its geometry units, like the geometry models, wait for
  // an owner that is accepted.
  EXPECT_EQ(u->getGroupUnit()->getGeometryNum(), 0u);
  EXPECT_EQ(u->getModelNum(), 0u);
  // An owner on this line or a later one is ignored.
  u->setOwner(addModel(kLine));
  u->setOwner(addModel(kLine + 2));
  EXPECT_FALSE(u->isOwnerRegist());
  EXPECT_EQ(u->getModelNum(), 0u);
  u->setResource(nullptr);
  EXPECT_EQ(u->getGroupUnit(), nullptr);
  EXPECT_EQ(r->getRefCount(), 1);
  r->release();
}

TEST_F(GroupModelTest, OneGeometryModelPerGeometryWithItsRecords) {
  uModel* m = addModel(1);
  uScrollCollisionGeometryGroupModel* u = unit();
  rGeometry2Group* r = groupOf(3);
  u->setResource(r);
  // The resource was set first, so it is this call that builds the elements. The three geometry
  // units and three models below exist as soon as it returns, without a frame.
  u->setOwner(m);
  ASSERT_TRUE(u->isOwnerRegist());
  ASSERT_EQ(u->getGroupUnit()->getGeometryNum(), 3u);
  ASSERT_EQ(u->getModelNum(), 3u);
  for (u32 i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    uScrollCollisionGeometryModel* e = u->getModel(i);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->isGroupMode());
    EXPECT_EQ(e->getOwnerModel(), m);
    // Elements and geometry units are paired by index, so model i must drive geometry i of the
    // group unit.
    EXPECT_EQ(e->getGeometryUnit(), u->getGroupUnit()->getGeometry(i));
    uScrollCollisionGeometry* scr = e->getScrUnit();
    ASSERT_NE(scr, nullptr);
    EXPECT_EQ(scr->getMoveLine(), kLine + 1) << "the line after the group model's";
    EXPECT_EQ(scr->getOwner(), e);
    ASSERT_EQ(scr->getGeometryInfoNum(), 2u);
    EXPECT_EQ(e->getShapeNum(), 2u);
    const auto* s = kxCast<KxGeomSphere>(scr->getGeometry(1));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mSphere.r, 0.25f);
    EXPECT_EQ(scr->getGeometryAttribute(0)->Attribute, 0x3fffffffu) << "no attribute record";
    // The values come from the record that member() hung on the second sphere, so element 2 reads
    // 0x102 here.
    EXPECT_EQ(scr->getGeometryAttribute(1)->Attribute, 0x100 + i);
    EXPECT_EQ(scr->getGeometryAttribute(1)->UserAttr[2], 7u);
    EXPECT_TRUE(scr->mFlgReserveMatrixSet) << "the identity, reserved";
  }
  // A smaller resource drops the surplus elements and their scroll units.
  cUnitRef<uScrollCollisionGeometry> dropped(u->getModel(2)->getScrUnit());
  rGeometry2Group* smaller = groupOf(2);
  u->setResource(smaller);
  EXPECT_EQ(u->getModelNum(), 2u);
  // Either outcome counts as dropped: the weak reference is already empty, or the scroll unit is
  // still there but marked as killed.
  EXPECT_EQ(dropped.get() ? dropped->getBeFlag() : u32(cUnit::STATE_KILL), u32(cUnit::STATE_KILL));
  // Back to the test's own reference: neither the model unit nor its group unit may still hold the
  // old resource after the change.
  EXPECT_EQ(r->getRefCount(), 1);
  r->release();
  smaller->release();
}

// The passes run the group unit and then every element; the elements copy
// their geometries' shapes into the scroll units' records.
TEST_F(GroupModelTest, ThePassesDriveTheElementsAndTheUnitEndsWithItsOwner) {
  uModel* m = addModel(1);
  uScrollCollisionGeometryGroupModel* u = unit();
  rGeometry2Group* r = groupOf(2);
  u->setResource(r);
  u->setOwner(m);
  // The geometry units are switched on before the frame whose results are checked below, where
  // each scroll unit must report that it moves.
  for (u32 i = 0; i < u->getGroupUnit()->getGeometryNum(); ++i) u->getGroupUnit()->getGeometry(i)->setActive(true);
  // The unit is deleted during this test, so its end is read through this weak reference; u must
  // not be used after the last frame.
  cUnitRef<uScrollCollisionGeometryGroupModel> alive(u);
  gameFrame();
  for (u32 i = 0; i < 2; ++i) {
    uScrollCollisionGeometry* scr = u->getModel(i)->getScrUnit();
    ASSERT_NE(scr, nullptr);
    EXPECT_TRUE(scr->isMove());
    const auto* s = kxCast<KxGeomSphere>(scr->getGeometry(0));
    ASSERT_NE(s, nullptr);
    // Sphere 0 of member i was made at x = i * 10, so the two records must read 0 and 10.
    EXPECT_FLOAT_EQ(s->mSphere.x, f32(i) * 10);
  }
  m->kill();
  gameFrame();
  gameFrame();
  // Being marked as killed is not enough here: after the second frame the unit must be gone. The
  // resource outlives it through the test's reference, which is released last.
  EXPECT_EQ(alive.get(), nullptr);
  r->release();
}

}  // namespace
