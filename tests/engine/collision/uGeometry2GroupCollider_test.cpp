// The group collider: one collider per geometry unit of its group, attached
// in order and given the owner; the same group again rebuilds nothing; a
// group or owner deleted first is seen as gone.
#include "engine/collision/uGeometry2GroupCollider.h"

#include <gtest/gtest.h>

#include "engine/geometry/KxGeometry.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "tests/engine/model/ModelTestSupport.h"

namespace {

rGeometry2Group* groupOf(u32 count) {
  auto* g = new rGeometry2Group;
  for (u32 i = 0; i < count; ++i) {
    auto* r = new rGeometry2;
    auto* a = new rGeometry2::cGeometryArray;
    KxGeomSphere s;
    s.mSphere = {f32(i), 0, 0, 0.5f};
    a->addGeometry(&s, nCollision::cGeometry::SET_COPY);
    r->setGeometryArray(a);
    g->addGeometryResource(r);
  }
  return g;
}

class GroupColliderTest : public kxtest::ModelUnitFixture {};

}  // namespace

TEST(Geometry2GroupCollider, OneColliderPerUnitAndTheSameGroupAgainKeepsThem) {
  rGeometry2Group* three = groupOf(3);
  rGeometry2Group* five = groupOf(5);
  uGeometry2Group group;
  group.setResource(three);
  uGeometry2GroupCollider u;
  EXPECT_TRUE(u.mFlgRegistCollider);
  EXPECT_STREQ(u.getName(), "uGeometry2GroupCollider");
  u.setGroupUnit(&group);
  ASSERT_EQ(u.getColliderNum(), 3u);
  for (u32 j = 0; j < 3; ++j) EXPECT_EQ(u.getCollider(j)->getAttachGeometry(), group.getGeometry(j));
  group.setResource(five);
  u.setGroupUnit(&group);
  EXPECT_EQ(u.getColliderNum(), 3u) << "the same group: no rebuild";
  uGeometry2Group other;
  other.setResource(five);
  u.setGroupUnit(&other);
  EXPECT_EQ(u.getColliderNum(), 5u);
  other.setResource(three);
  u.setGroupUnit(&group);
  u.setGroupUnit(&other);
  EXPECT_EQ(u.getColliderNum(), 3u) << "surplus colliders deleted";
  u.setGroupUnit(nullptr);
  EXPECT_EQ(u.getColliderNum(), 0u);
  three->release();
  five->release();
}

TEST_F(GroupColliderTest, TheOwnerReachesTheCollidersAndItsEndEndsTheUnit) {
  frame();
  kxtest::ModBuilder b;
  b.joints = {kxtest::chainJoint(1, 255, 0)};
  rModel* model = load<rModel>(b, "model\\groupcollider");
  ASSERT_NE(model, nullptr);
  uModel* m = addModelUnit(0, model);
  gameFrame();
  rGeometry2Group* r = groupOf(2);
  auto* group = new uGeometry2Group;
  group->setResource(r);
  r->release();
  uGeometry2GroupCollider u;
  u.setOwner(m);
  u.setGroupUnit(group);
  EXPECT_EQ(u.getCollider(1)->getOwner(), m);
  u.move();
  u.draw(nullptr);
  EXPECT_EQ(u.getBeFlag(), u32(cUnit::STATE_NEW));
  delete group;  // the group goes first: the unit sees no group
  EXPECT_EQ(u.getGroupUnit(), nullptr);
  u.move();
  u.draw(nullptr);
  m->kill();
  gameFrame();
  gameFrame();  // the owner is deleted by now
  u.move();
  EXPECT_EQ(u.getBeFlag(), u32(cUnit::STATE_KILL));
}
