// The geometry-2 collider: its contact and shape-link records made through
// their class records, the node built by attach (parameters by class, own
// groups, info reuse), what move offers to the collider, the contacts of a
// pass in the caller's slot, and an owner that goes.
#include "engine/collision/uGeometry2Collider.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "engine/collision/cColliderGeometryParam.h"
#include "engine/collision/cColliderNodeParam.h"
#include "engine/core/KxPropertyList.h"
#include "engine/geometry/KxGeometry.h"

using Collider = uGeometry2Collider;
using Array = rGeometry2::cGeometryArray;
using nCollision::cGeometryExpansion;

namespace {

// Node parameters as data writes them.
cColliderNodeParam* nodeParam(bool active, bool passive, u32 group = 0xFFFFFFFF) {
  // A group with all bits set stands for no group, and attach then gives the collider one of its
  // own.
  auto* p = new cColliderNodeParam;
  p->setPropertyBool("mFlgUseActive", active);
  p->setPropertyBool("mFlgUsePassive", passive);
  p->setPropertyU32("mGroup", group);
  // The shapes carry 9 and a node without parameters has all bits set, so a test can tell by the
  // value where an attribute came from.
  p->setPropertyU32("mAttribute", 6);
  return p;
}

// A resource of spheres at the given x, radius 1, with optional parameters.
rGeometry2* spheres(std::initializer_list<f32> xs, KxObject* arrayParam, bool shapeParams) {
  auto* r = new rGeometry2;
  auto* a = new Array;
  for (f32 x : xs) {
    KxGeomSphere s;
    s.mSphere = {x, 0, 0, 1};
    // The sphere is a local that ends with this pass of the loop, so the array has to take a copy.
    const s32 i = a->addGeometry(&s, nCollision::cGeometry::SET_COPY);
    if (shapeParams) {
      auto* g = new cColliderGeometryParam;
      g->setPropertyU32("mAttribute", 9);
      a->getGeometryElement(u32(i))->setAddonObject(g);
    }
  }
  // Node parameters sit on the array as a whole, shape parameters on its single elements. The
  // argument may be null, for a resource without node parameters.
  a->setAddonObject(arrayParam);
  r->setGeometryArray(a);
  return r;
}

// Runs the collider part of the collision system without a unit system, so the tests call move()
// by hand and choose the thread it runs on.
class ColliderUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Asked before the stacks are set up, because afterwards the answer would be yes either way.
    // TearDown then frees them only if this test made them.
    mOwnsStacks = !cDynamicBVHCollision::hasTraverseStack();
    cDynamicBVHCollision::initTraverseStack();
    system = std::make_unique<sCollision>();
  }
  void TearDown() override {
    // The units let go of their resources before the fixture gives up its own hold on them. The
    // traversal stacks go last, after the collision system.
    for (auto& u : units) u->setResource(nullptr);
    for (rGeometry2* r : resources) r->release();
    system.reset();
    if (mOwnsStacks) cDynamicBVHCollision::termTraverseStack();
  }
  uGeometry2* unitOf(rGeometry2* r) {
    resources.push_back(r);
    // Units are held by pointer, so the address returned here stays good when the vector grows
    // with later calls.
    units.push_back(std::make_unique<uGeometry2>());
    units.back()->setResource(r);
    return units.back().get();
  }
  void colliderPass() {
    sCollision::Collider& c = system->getCollider();
    c.update();
    c.endFrame();
  }
  sCollision::NodeList* list(u32 group = 0) {
    sCollision::Collider& c = system->getCollider();
    // The list of a group for the current frame. Its arrays have one entry per thread slot, so a
    // test must look under the slot of the thread that called move().
    return c.getList(group, c.mListIndex);
  }
  bool mOwnsStacks = false;
  std::unique_ptr<sCollision> system;
  std::vector<rGeometry2*> resources;
  std::vector<std::unique_ptr<uGeometry2>> units;
};

}  // namespace

TEST(Geometry2ColliderRecords, TheShapeLinkIsAUnitOfItsRealSize) {
  const KxDTI& record = Collider::cNodeGeometryInfo::DTI;
  EXPECT_EQ(record.getParent(), &cUnit::DTI);
  EXPECT_GE(record.getSize(), sizeof(Collider::cNodeGeometryInfo));
  std::unique_ptr<KxObject> made(record.newInstance());
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->getDTI()->isKindOf(&cUnit::DTI));
  auto* info = static_cast<Collider::cNodeGeometryInfo*>(made.get());
  // Written at the end of the object: asan sees a record of the smaller size.
  info->mpRegistGeometryParam = nullptr;
  // Only the parameter pointer was written above, so this null comes from the construction of the
  // object.
  EXPECT_EQ(info->mpRegistGeometry, nullptr);
  KxPropertyList props;
  info->registerProperties(&props);
  ASSERT_TRUE(props.getFirst());
  EXPECT_STREQ(props.getFirst()->getName(), "mpRegistGeometry");
}

TEST(Geometry2ColliderRecords, ContactLabelsArePaddedToThirteen) {
  Collider::cContactInfo c;
  EXPECT_EQ(c.mHitActiveNodeGeometryIndex, -1);
  EXPECT_EQ(c.mHitPassiveNodeGeometryIndex, -1);
  KxPropertyList props;
  c.registerProperties(&props);
  const char* names[] = {"mpHitActiveNode", "mpHitPassiveNode", "mHitActiveNodeGeometryIndex",
                         "mHitPassiveNodeGeometryIndex", "pos(X)", "pos(Y)", "pos(Z)", "normal(X)", "normal(Y)",
                         "normal(Z)", "distance", "toi", "bFind"};
  u32 i = 0;
  for (const KxProperty* p = props.getFirst(); p; p = p->getNewer(), ++i) {
    // Stops the loop before it reads past the table of names. The count after the loop catches the
    // opposite case, a list that is too short.
    ASSERT_LT(i, 13u);
    const std::string name = p->getName();
    SCOPED_TRACE(names[i]);
    if (i < 4) {
      EXPECT_EQ(name, names[i]);
    } else {
      // Labels are filled up with spaces: pos(X) has 6 characters and gets 7 spaces, toi has 3 and
      // gets 10. The first four are real member names and stay as they are.
      EXPECT_EQ(name.size(), 13u);
      EXPECT_EQ(name.substr(0, std::strlen(names[i])), names[i]);
      // Nothing but spaces may follow the label, so the search for another character has to fail.
      EXPECT_EQ(name.find_first_not_of(' ', std::strlen(names[i])), std::string::npos);
    }
  }
  EXPECT_EQ(i, 13u);
}

// Parameters on the array count only if they are of the node parameter class. An object of another
// class is passed over: it is not kept, the attribute has all bits set and the collider gets its
// own group.
TEST_F(ColliderUnitTest, AttachTakesNodeParametersByClass) {
  struct Row {
    const char* name;
    KxObject* param;
    bool ownGroup;
    u32 group, attribute;
    bool kept;
  };
  for (const Row& row : {Row{"node parameters with a group", nodeParam(true, false, 3), false, 3, 6, true},
                         Row{"node parameters without a group", nodeParam(true, false), true, 0, 6, true},
                         Row{"another class", new cColliderGeometryParam, true, 0, 0xFFFFFFFF, false}}) {
    SCOPED_TRACE(row.name);
    Collider a, b;
    uGeometry2* shapesA = unitOf(spheres({0}, row.param, false));
    a.attach(shapesA);
    // The second collider is given a group exactly when the first one has it. In the other rows
    // both must make their own, and the two are compared below.
    b.attach(unitOf(spheres({0}, nodeParam(true, false, row.ownGroup ? 0xFFFFFFFF : 3), false)));
    EXPECT_EQ(a.getColliderNode().Attribute, row.attribute);
    EXPECT_EQ(a.getRegistNodeParam() != nullptr, row.kept);
    EXPECT_EQ(a.getColliderNode().Owner, &a);
    EXPECT_EQ(a.getColliderNode().getGeometryNum(), 1u);
    if (row.ownGroup) {
      EXPECT_NE(a.getColliderNode().Group, 0xFFFFFFFFu);
      EXPECT_NE(a.getColliderNode().Group, b.getColliderNode().Group) << "two colliders, two groups";
    } else {
      EXPECT_EQ(a.getColliderNode().Group, row.group);
    }
    // Attaching null detaches: the node loses its shapes and the collider its hold on the
    // parameters.
    a.attach(nullptr);
    EXPECT_EQ(a.getColliderNode().getGeometryNum(), 0u);
    EXPECT_EQ(a.getRegistNodeParam(), nullptr);
  }
}

TEST_F(ColliderUnitTest, ShapeLinksAreReusedAndOthersReplaced) {
  uGeometry2* shapes = unitOf(spheres({0, 3}, nodeParam(true, false), true));
  Collider c;
  c.attach(shapes);
  sCollision::Node& node = c.getColliderNode();
  ASSERT_EQ(node.getGeometryNum(), 2u);
  auto* e0 = kxCast<cGeometryExpansion>(node.getElement(0));
  // The link from a shape in the node back to its parameters travels in the user pointer of the
  // node's element.
  auto* info = kxCast<Collider::cNodeGeometryInfo>(e0->getUserPtr());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->mpRegistGeometry, node.getElement(0));
  EXPECT_EQ(info->mpRegistGeometryParam, shapes->getGeometryParam(0));
  EXPECT_EQ(e0->Attribute, 9u);
  // The node points at the shape the unit has placed in the world, not at a copy of the one in the
  // resource.
  EXPECT_EQ(node.getGeometry(0), shapes->getGeometryArray().getElementAttachGeometry(0)) << "the world shape";
  // An info of another class on shape 1.
  auto* e1 = kxCast<cGeometryExpansion>(node.getElement(1));
  // An object of a class the collider does not know. The next attach must not take it for a link,
  // so it puts a new one in its place, while shape 0 keeps the link it had.
  e1->setUserPtr(new KxObject);
  c.attach(shapes);
  EXPECT_EQ(kxCast<cGeometryExpansion>(node.getElement(0))->getUserPtr(), info) << "reused";
  auto* replaced = kxCast<Collider::cNodeGeometryInfo>(kxCast<cGeometryExpansion>(node.getElement(1))->getUserPtr());
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->mpRegistGeometry, node.getElement(1));
  // A unit without shape parameters: attribute -1 and no info.
  c.attach(unitOf(spheres({0, 3}, nullptr, false)));
  // The links left by the earlier attach must not survive on shapes that have no parameters.
  EXPECT_EQ(kxCast<cGeometryExpansion>(node.getElement(0))->getUserPtr(), nullptr);
  EXPECT_EQ(kxCast<cGeometryExpansion>(node.getElement(0))->Attribute, 0xFFFFFFFFu);
}

TEST_F(ColliderUnitTest, MoveOffersTheNodeAsItsParametersAsk) {
  struct Row {
    const char* name;
    bool active, passive, forceActive, forcePassive;
    size_t actives, plains;
  };
  const u32 slot = sCollision::getThreadSlot();
  // The active and the plain list are filled independently of each other. The force flags add to
  // the parameters: the last row has both parameters off and still lands in both lists.
  for (const Row& row : {Row{"neither", false, false, false, false, 0, 0},
                         Row{"active", true, false, false, false, 1, 0},
                         Row{"passive", false, true, false, false, 0, 1},
                         Row{"both by force", false, false, true, true, 1, 1}}) {
    SCOPED_TRACE(row.name);
    // A new frame for each row, so that the counts come from this row's move alone.
    system->getCollider().beginFrame();
    Collider c;
    c.mFlgForceRegistActive = row.forceActive;
    c.mFlgForceRegistPassive = row.forcePassive;
    c.attach(unitOf(spheres({0}, nodeParam(row.active, row.passive), false)));
    c.move();
    EXPECT_EQ(list()->mActiveArray[slot].size(), row.actives);
    EXPECT_EQ(list()->mNodeArray[slot].size(), row.plains);
    if (row.actives) {
      EXPECT_EQ(list()->mActiveArray[slot][0]->mMode, 1u) << "the default function ID";
    }
    system->getCollider().beginFrame();
  }
}

TEST_F(ColliderUnitTest, AContactLandsInThePassAndSlotOfItsThread) {
  Collider active, passive;
  // The radii are 1, so the spheres at 0 and 1.5 overlap by 2 - 1.5 = 0.5, while the one at 10 is
  // 8.5 away. Exactly one contact is expected, with index 0 on both sides.
  active.attach(unitOf(spheres({0, 10}, nodeParam(true, false), false)));
  passive.attach(unitOf(spheres({1.5f}, nodeParam(false, true), false)));
  for (Collider* c : {&active, &passive}) {
    c->mFlgUseResourceType = true;
    c->mDefaultType = 1;  // group 0 only
  }
  system->getCollider().beginFrame();
  // Registered from a thread outside the pools, then from this one.
  std::thread other([&] { active.move(); });
  // The first registration must be finished before this thread registers and runs the pass.
  other.join();
  passive.move();
  colliderPass();
  // The pass runs on this thread, so the contact belongs in this thread's slot, even though the
  // active collider was registered from another one.
  const u32 slot = sCollision::getThreadSlot();
  ASSERT_EQ(active.getPassNum(), 1u);
  ASSERT_EQ(active.getContactNum(0, slot), 1u);
  for (u32 s = 0; s < sCollision::kThreadSlotNum; ++s) {
    if (s != slot) {
      EXPECT_EQ(active.getContactNum(0, s), 0u) << s;
    }
  }
  const Collider::cContactInfo* hit = active.getContact(0, slot, 0);
  EXPECT_EQ(hit->mpHitActiveNode, &active.getColliderNode());
  EXPECT_EQ(hit->mpHitPassiveNode, &passive.getColliderNode());
  EXPECT_EQ(hit->mHitActiveNodeGeometryIndex, 0);
  EXPECT_EQ(hit->mHitPassiveNodeGeometryIndex, 0);
  EXPECT_TRUE(hit->mFind);
  EXPECT_GT(hit->mDistance, 0.0f) << "the penetration depth";
  for (u32 s = 0; s < sCollision::kThreadSlotNum; ++s) {
    EXPECT_EQ(passive.getContactNum(0, s), 0u) << "a passive node records nothing";
  }
  // The next move as active empties the lists of every pass.
  system->getCollider().beginFrame();
  active.move();
  // The old contact is gone as soon as move() returns, before any new pass has run. Contacts must
  // therefore be read between a pass and the next move.
  EXPECT_EQ(active.getContactNum(0, slot), 0u);
}

TEST_F(ColliderUnitTest, AnOwnerThatGoesEndsTheCollider) {
  cUnit owner;
  Collider c;
  c.setMoveLine(2);
  c.setOwner(&owner);
  c.attach(unitOf(spheres({0}, nodeParam(true, false), false)));
  c.move();
  // The owner is alive and no unit system is running, so the move leaves the state as it was.
  EXPECT_EQ(c.getBeFlag(), u32(cUnit::STATE_NEW));
  owner.kill();
  // The kill only marks the owner. The collider notices the mark in its next move, asks for its
  // own end and drops the pointer.
  c.move();
  EXPECT_EQ(c.getBeFlag(), u32(cUnit::STATE_KILL));
  EXPECT_EQ(c.getOwner(), nullptr);
}

TEST_F(ColliderUnitTest, AnAttachedUnitDeletedLeavesAnEmptyNode) {
  Collider c;
  c.attach(unitOf(spheres({0, 1}, nodeParam(true, true), false)));
  // TearDown clears the resource only of units still in the vector, so it is done here before this
  // one is deleted. The resource itself stays in the fixture's list and is released there.
  units.back()->setResource(nullptr);
  units.pop_back();
  system->getCollider().beginFrame();
  // The collider learns in move() that its unit is gone. It empties the node and offers nothing,
  // although the parameters ask for an active node.
  c.move();
  EXPECT_EQ(c.getAttachGeometry(), nullptr);
  EXPECT_EQ(c.getColliderNode().getGeometryNum(), 0u);
  EXPECT_EQ(list()->mActiveArray[sCollision::getThreadSlot()].size(), 0u);
}
