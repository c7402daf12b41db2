// The geometry group unit: one geometry unit per member of its resource, the
// property list, the move on the calling thread or as delay jobs by the unit
// count, the ticket buffer following every change of that count, the order
// in which a resource is let go, and the group ending with its owner.
#include "engine/collision/uGeometry2Group.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sMain.h"
#include "engine/geometry/KxGeometry.h"
#include "engine/model/rModel.h"
#include "tests/engine/model/ModelTestSupport.h"

namespace {

rGeometry2* oneSphere(f32 x) {
  auto* r = new rGeometry2;
  auto* a = new rGeometry2::cGeometryArray;
  KxGeomSphere s;
  s.mSphere = {x, 0, 0, 0.5f};
  a->addGeometry(&s, nCollision::cGeometry::SET_COPY);
  r->setGeometryArray(a);
  return r;
}

void addMembers(rGeometry2Group* group, u32 count) {
  for (u32 i = 0; i < count; ++i) group->addGeometryResource(oneSphere(f32(group->getGeometryResourceNum())));
}

rGeometry2Group* groupOf(u32 count) {
  auto* g = new rGeometry2Group;
  addMembers(g, count);
  return g;
}

class Geometry2GroupTest : public kxtest::ModelUnitFixture {};

}  // namespace

TEST(Geometry2Group, ThePropertiesInOrderWithTheirLabels) {
  uGeometry2Group u;
  KxPropertyList list;
  u.registerProperties(&list);
  std::vector<std::string> names;
  for (KxProperty* e = list.getFirst(); e; e = e->getNewer()) names.push_back(e->getName());
  KxPropertyList base;
  static_cast<cUnit&>(u).cUnit::registerProperties(&base);
  u32 skip = 0;
  for (KxProperty* e = base.getFirst(); e; e = e->getNewer()) ++skip;
  const std::vector<std::string> own(names.begin() + skip, names.end());
  const std::vector<std::string> want = {"OwnerInfo", "Resource", "描画ON", "描画OFF", "リロード",
                                         "マルチスレッドON/OFF", "最小グループ数", "GeometryGroup",
                                         "mGeometryGroupArray", "mOwnerSystem", "Resource"};
  EXPECT_EQ(own, want);
  EXPECT_TRUE(u.mMultiThread);
  EXPECT_EQ(u.mMinGroupNum, 10u);
  EXPECT_STREQ(u.getName(), "uGeometry2Group");
}

TEST_F(Geometry2GroupTest, TheUnitCountChoosesTheCallingThreadOrDelayJobs) {
  struct Case {
    u32 units;
    bool multiThread;
    u64 jobs;
  };
  const Case cases[] = {{10, true, 0}, {11, true, 11}, {11, false, 0}, {1, true, 0}};
  sMain* main = sMain::get();
  ASSERT_NE(main, nullptr);
  ASSERT_GT(main->getDelayJobThreadNum(), 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    rGeometry2Group* r = groupOf(c.units);
    uGeometry2Group u;
    u.setResource(r);
    r->release();
    u.mMultiThread = c.multiThread;
    ASSERT_EQ(u.getGeometryNum(), c.units);
    EXPECT_EQ(u.getJobTicketNum(), c.units);
    const u64 before = main->getDelayJobWritePt();
    u.move();
    EXPECT_EQ(main->getDelayJobWritePt() - before, c.jobs);
    // Every job has run when move returns.
    EXPECT_EQ(main->getDelayJobReadPt(), main->getDelayJobWritePt());
    for (u32 i = 0; i < c.units; ++i) {
      EXPECT_EQ(u.getGeometry(i)->getParent(), &u);
      EXPECT_EQ(u.getGeometry(i)->getGeometryNum(), 1u);
    }
    u.moveSecond();
    u.moveThird();
    u.draw(nullptr);
  }
}

TEST(Geometry2Group, AResourceOfNoGeometryDeletesEveryUnit) {
  rGeometry2Group* three = groupOf(3);
  rGeometry2Group* none = groupOf(0);
  uGeometry2Group u;
  u.setResource(three);
  EXPECT_EQ(u.getGeometryNum(), 3u);
  u.setResource(none);
  EXPECT_EQ(u.getGeometryNum(), 0u);
  EXPECT_EQ(u.getJobTicketNum(), 0u);
  u.setResource(three);
  EXPECT_EQ(u.getGeometryNum(), 3u);
  u.setResource(nullptr);
  EXPECT_EQ(u.getGeometryNum(), 0u) << "no resource: no units";
  EXPECT_EQ(three->getRefCount(), 1);
  three->release();
  none->release();
}

TEST_F(Geometry2GroupTest, TheTicketsFollowAResourceThatGrows) {
  // The resource grows under the group; slot 17 reloads it and the next
  // move queues one job per unit into a buffer of that size.
  rGeometry2Group* r = groupOf(2);
  uGeometry2Group u;
  u.setResource(r);
  EXPECT_EQ(u.getJobTicketNum(), 2u);
  addMembers(r, 12);
  u.onResourceChanged();
  EXPECT_EQ(u.getGeometryNum(), 14u);
  EXPECT_EQ(u.getJobTicketNum(), 14u);
  const u64 before = sMain::get()->getDelayJobWritePt();
  u.move();
  EXPECT_EQ(sMain::get()->getDelayJobWritePt() - before, 14u);
  for (u32 i = 0; i < 14; ++i) EXPECT_EQ(u.getGeometry(i)->getResource(), r->getGeometryResource(i));
  u.reload();  // the same count again changes nothing
  EXPECT_EQ(u.getJobTicketNum(), 14u);
  u.setResource(nullptr);
  r->release();
}

TEST(Geometry2Group, AnotherResourceIsTakenBeforeTheOldOneGoes) {
  // The units read their members of the old resource while they take the new
  // ones: the old one may be freed only after that (asan sees the order).
  rGeometry2Group* a = groupOf(4);
  rGeometry2Group* b = groupOf(2);
  uGeometry2Group u;
  u.setResource(a);
  a->release();  // the group holds the last reference
  u.setResource(b);
  EXPECT_EQ(u.getGeometryNum(), 2u);
  EXPECT_EQ(u.getGeometry(1)->getResource(), b->getGeometryResource(1));
  u.setResource(b);  // the same one again keeps it
  EXPECT_EQ(b->getRefCount(), 2);
  b->release();
}

TEST_F(Geometry2GroupTest, TheGroupEndsOnceItsOwnerIsKilledAndDeleted) {
  frame();
  kxtest::ModBuilder builder;
  builder.joints = {kxtest::chainJoint(1, 255, 0)};
  rModel* model = load<rModel>(builder, "model\\geometry2group");
  ASSERT_NE(model, nullptr);
  uModel* m = addModelUnit(0, model);
  gameFrame();
  rGeometry2Group* r = groupOf(2);
  uGeometry2Group u;
  u.setOwner(m);
  u.setResource(r);
  r->release();
  EXPECT_EQ(u.getGeometry(1)->getOwnerModel(), m) << "units made after setOwner take the owner";
  u.setDraw(false);
  EXPECT_FALSE(u.getGeometry(0)->getTrans());
  u.move();
  EXPECT_EQ(u.getBeFlag(), u32(cUnit::STATE_NEW));
  m->kill();
  gameFrame();
  gameFrame();  // deleted by now: the group must not read it
  u.move();
  EXPECT_EQ(u.getBeFlag(), u32(cUnit::STATE_KILL));
}
