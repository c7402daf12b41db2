// The spring-chain collision passes: the contact responses, node against
// node, the model-collision shapes, the ground plane and the scenery sweeps,
// and the collider contacts summed per thread slot.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollisionCollider.h"
#include "engine/constraint/rChainCol.h"
#include "tests/engine/collision/SbcTestMesh.h"
#include "tests/engine/constraint/TinyChainTestSupport.h"
#include "tools/builders/ChainBuilder.h"

namespace {

using kxtest::armChain;
using kxtest::CtcBuilder;
using kxtest::finite;
using kxtest::CtcGroup;
using kxtest::kLinks;
using kxtest::posOf;
using kxtest::Chain;
using kxtest::Group;
using kxtest::Node;

bool finiteVec(const KxVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The pool runs that candidate lists hold.
u32 runsInUse() {
  // A candidate list that isn't given back keeps its run marked, so a count of 0 after a pass
  // means that all were returned.
  const sCollision::HitListPool& pool = sCollision::get()->getHitListPool();
  u32 n = 0;
  for (u32 i = 0; i < pool.mBlockNum; ++i) n += pool.mpTable[i].mInUse ? 1 : 0;
  return n;
}

// The arm chain whose collider meets every attribute in list 0, one pass of each kind a step.
CtcBuilder colliding(u32 attr) {
  CtcBuilder b = armChain(attr);
  b.solveMdlColNum = b.solveSelColNum = b.solveScrColNum = b.solveChnColNum = 1;
  b.groups[0].colType = 1, b.groups[0].colGroup = 1, b.groups[0].colAttribute = 0xFFFFFFFF;
  return b;
}

// A chain on the arm with a collision system; a floor at y = 0 over
// [-100, 100] in x and z when asked for.
class ChainCollision : public kxtest::TinyChain {
 protected:
  void SetUp() override {
    TinyChain::SetUp();
    collision = new sCollision();
  }
  void afterUnits() override {
    // The mesh is unregistered while the system still exists, and released only after the system
    // is gone. Tests without a floor keep handle at -1 and mesh null, so both steps are skipped
    // for them.
    if (handle >= 0) collision->unregistSbc(handle);
    delete collision;
    if (mesh) mesh->release();
  }
  void addFloor() {
    mesh = kxtest::makeSourceMesh("attr 1\npart 3 0\nquad -100 0 -100  -100 0 100  100 0 100  100 0 -100\n");
    ASSERT_NE(mesh, nullptr);
    handle = collision->registSbc(mesh, 0xFFFFFFFF, 1, true);
    ASSERT_GE(handle, 0);
  }
  // Node i at rest at p: no velocity, the step starting there.
  static void place(Node* n, const KxVector3& p) {
    // Velocity is position minus mOldPos, so moving a node with setPos() alone would give it the
    // jump as speed.
    n->setPos(p);
    n->mOldPos = p;
    n->mStepStartPos = p;
  }
  // Nodes 0-4 at rest 10 apart along x at height y.
  static void line(Chain* c, f32 y) {
    for (u32 i = 0; i <= kLinks; ++i) place(nodeOf(c, i), KxVector3(10.0f * f32(i), y, 0));
  }

  sCollision* collision = nullptr;
  rCollision* mesh = nullptr;
  s32 handle = -1;
};

TEST_F(ChainCollision, TheSingleNodeResponseKeepsRestitutionAndFriction) {
  // Velocities are per step. In the first row 10 down turns into 1 up, a tenth of the speed; if
  // the response didn't rewrite mOldPos, the push alone would leave -10 + 1 = -9.
  struct Row {
    const char* what;
    f32 reflect, friction;
    u8 attach;
    KxVector3 velocity, push, after;
    f32 tolerance;
  } rows[] = {
      {"bounces with a tenth of its speed", 0.1f, 0, 0, {0, -10, 0}, {0, 1, 0}, {0, 1, 0}, 1e-4f},
      {"slides on without friction", 0, 0, 0, {5, -1, 0}, {0, 1, 0}, {5, 0, 0}, 1e-4f},
      {"friction takes speed along the surface", 0, 0.5f, 0, {5, 0, 0}, {0, 1, 0}, {2.95f, 1, 0}, 0.02f},
      {"a node that is not free stays", 0.1f, 0.5f, 1, {0, -10, 0}, {0, 1, 0}, {0, -10, 0}, 0},
  };
  Chain* c = chainOn(armChain());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Group* g = group(c);
    g->mReflectCoef = r.reflect;
    g->mFrictionCoef = r.friction;
    Node* n = nodeOf(c, 2);
    n->mAttach = r.attach;
    n->setPos(KxVector3(20, 0, 0));
    n->mOldPos = n->getPos() - r.velocity;
    g->respondNode(n, r.push);
    const KxVector3 v = n->getPos() - n->mOldPos;
    EXPECT_NEAR(v.x, r.after.x, r.tolerance);
    EXPECT_NEAR(v.y, r.after.y, r.tolerance);
    EXPECT_NEAR(v.z, r.after.z, r.tolerance);
  }
}

TEST_F(ChainCollision, ACapsuleLinkSharesItsPushByTheContactPoint) {
  struct Row {
    const char* what;
    bool withPoint;
    KxVector3 point;
    f32 shareA, shareB;
  } rows[] = {
      {"within the radius of a", true, {10.5f, 1, 0}, 1, 0},
      {"within the radius of b", true, {19.5f, 1, 0}, 0, 1},
      {"half way", true, {15, 1, 0}, 0.5f, 0.5f},
      {"no point: halves", false, {}, 0.5f, 0.5f},
  };
  Chain* c = chainOn(armChain());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    line(c, 0);
    // Link 1 joins nodes 1 and 2, at x = 10 and 20. A contact at 10.5 lies within 2 of the first,
    // which then takes the whole lift of 2; at 15, or with no point, each takes 1.
    group(c)->respondLink(1, KxVector3(0, 2, 0), r.withPoint ? &r.point : nullptr, 2.0f, false);
    EXPECT_FLOAT_EQ(nodeOf(c, 1)->getPos().y, 2 * r.shareA);
    EXPECT_FLOAT_EQ(nodeOf(c, 2)->getPos().y, 2 * r.shareB);
  }
}

TEST_F(ChainCollision, SelfCollisionNeverTestsTheDirectNeighbour) {
  struct Row {
    const char* what;
    KxVector3 node2;
    bool moved;
  } rows[] = {
      {"on its neighbour", {11, 0, 0}, false},
      {"on the node two before", {1, 0, 0}, true},
  };
  Chain* c = chainOn(armChain());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    line(c, 0);
    place(nodeOf(c, 2), r.node2);
    group(c)->selfCollision();
    // At x = 11 node 2 overlaps node 1 alone, so no movement means that the pair was skipped. At x
    // = 1 it is 1 away from node 0 with radii of 2 + 2, thus 3 deep.
    const f32 moved = (nodeOf(c, 2)->getPos() - r.node2).length();
    if (r.moved) {
      // Node 0 follows its joint: the free node takes its half of the 3 deep contact.
      EXPECT_NEAR(moved, 1.5f, 1e-4f);
      EXPECT_EQ(nodeOf(c, 0)->getPos(), KxVector3(0, 0, 0));
    } else {
      EXPECT_EQ(moved, 0.0f);
    }
    EXPECT_EQ(nodeOf(c, 1)->getPos(), KxVector3(10, 0, 0));
  }
}

TEST_F(ChainCollision, ChainCollisionPushesTheNodesOfTwoGroupsApart) {
  CtcBuilder b = armChain();
  b.groups.push_back(b.groups[0]);
  for (CtcGroup& g : b.groups) g.attr = 0x2;
  Chain* c = chainOn(b);
  line(c, 0);
  Group* other = c->chainGroup(1);
  for (u32 i = 0; i <= kLinks; ++i) place(other->node(i), KxVector3(10.0f * f32(i), 3, 0));
  // The lines are 3 apart and the radii add up to 4, so facing nodes overlap by 1, and two halves
  // of 0.5 take a free pair 4 apart. Nodes further along are over 10 away and don't meet.
  c->chainGroup(0)->chainCollision(other);
  // Free nodes meet 1 deep and each takes half; the two roots stay.
  EXPECT_NEAR(other->node(2)->getPos().y - nodeOf(c, 2)->getPos().y, 4.0f, 1e-4f);
  EXPECT_EQ(other->node(0)->getPos().y, 3.0f);
}

TEST_F(ChainCollision, ModelShapesPushNodesAndAnUnknownTypeIsIgnored) {
  using kxtest::CclShape;
  struct Row {
    u8 type;
    bool pushed;
  } rows[] = {{0, true}, {1, true}, {3, true}, {2, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.type));
    CclShape s;
    s.type = r.type;
    s.joint = 2, s.joint2 = 2;
    s.point = {0, -2, 0};  // under joint 2, in its space
    s.point2 = r.type == 3 ? std::array<f32, 3>{1, 1, 1} : std::array<f32, 3>{0, -2, 1};
    s.radius = 1.5f;
    auto* res = load<rChainCol>(kxtest::ChainBuilder::ccl({s}), ("cns\\col" + std::to_string(held.size())).c_str());
    ASSERT_NE(res, nullptr);
    Chain* c = chainOn(armChain());
    c->setModelColRes(res);
    line(c, 0);
    const KxVector3 joint2 = posOf(c->getModel()->getJointFromNo(2)->mWorldMatrix);
    // The shape's points are in the space of joint 2, so the node is set on that joint's world
    // position. It is then 2 above the shape's first point, within reach of the radii 2 and 1.5.
    place(nodeOf(c, 2), joint2);
    group(c)->modelCollision();
    // The limit of 0.4 is a lower bound shared by three shape types, while the ignored type must
    // leave the height exactly as it was.
    const f32 up = nodeOf(c, 2)->getPos().y - joint2.y;
    if (r.pushed)
      EXPECT_GT(up, 0.4f);
    else
      EXPECT_EQ(up, 0.0f);
  }
}

TEST_F(ChainCollision, TheGroundPlaneLiftsSpheresWithABounceAndCapsulesWhateverTheirAttach) {
  CtcBuilder b = armChain(0x8);
  b.attr = Chain::ATTR_GROUND_ONLY;
  b.groups[0].nodes[3].shapeScroll = 2;
  Chain* c = chainOn(b);
  c->mGroundLevel = 1.0f;
  line(c, 0);
  nodeOf(c, 1)->mOldPos = KxVector3(10, 10, 0);  // falling at 10 a step
  nodeOf(c, 4)->mAttach = 2;
  group(c)->scrollCollision();
  // Ground level 1 plus radius 2 gives 3. The fall of 10 a step comes back as a rise of 1, read as
  // the distance from mOldPos.
  EXPECT_FLOAT_EQ(nodeOf(c, 1)->getPos().y, 3.0f);
  EXPECT_NEAR(nodeOf(c, 1)->getPos().y - nodeOf(c, 1)->mOldPos.y, 1.0f, 1e-4f);
  // Node 0 follows its joint: the sphere rule leaves it.
  EXPECT_FLOAT_EQ(nodeOf(c, 0)->getPos().y, 0.0f);
  EXPECT_FLOAT_EQ(nodeOf(c, 3)->getPos().y, 3.0f);
  EXPECT_FLOAT_EQ(nodeOf(c, 4)->getPos().y, 3.0f) << "the capsule lifts a pinned end too";
}

TEST_F(ChainCollision, ScrollSweepsStopNodesOnTheFloorAndReleaseTheirCandidates) {
  addFloor();
  struct Row {
    const char* what;
    // 0x48 adds to 0x8 the bit that gathers candidates first. Without it the whole system is
    // swept, and a node of radius 0 is passed over and ends at -5.
    u32 attr;
    f32 r;
    f32 toY;
    bool stopped;
  } rows[] = {
      {"gathered", 0x48, 2, -5, true},
      {"gathered, radius 0 swept as a point", 0x48, 0, -5, true},
      {"whole system", 0x8, 2, -5, true},
      {"whole system skips radius 0", 0x8, 0, -5, false},
      {"gathered, nothing in the way", 0x48, 2, 4, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Chain* c = chainOn(armChain(r.attr));
    line(c, 5);
    // Node 1 falls too, so that the gathered box reaches the floor.
    for (u32 i : {1u, 2u}) {
      Node* n = nodeOf(c, i);
      n->mR = i == 2 ? r.r : 2.0f;
      // setPos() leaves mStepStartPos at y = 5, so the sweep covers the way from 5 to toY.
      n->setPos(KxVector3(n->getPos().x, r.toY, 0));
    }
    group(c)->scrollCollision();
    const f32 y = nodeOf(c, 2)->getPos().y;
    if (r.stopped)
      EXPECT_GE(y, -0.01f);
    else
      EXPECT_FLOAT_EQ(y, r.toY);
    EXPECT_EQ(runsInUse(), 0u);
  }
}

TEST_F(ChainCollision, BothSchedulesRunTheCollisionPassesUnlessTheUnitSwitchesThemOff) {
  struct Row {
    const char* what;
    u32 attr;
    bool held;
  } rows[] = {
      {"normal", 0, true},
      {"interleaved", Chain::ATTR_INTERLEAVE, true},
      {"no collision", Chain::ATTR_NO_COLLISION, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    CtcBuilder b = colliding(0x8);
    b.attr = Chain::ATTR_GROUND_ONLY | r.attr;
    uModel* m = nullptr;
    Chain* c = chainOn(b, &m);
    c->mGroundLevel = -5.0f;
    for (u32 f = 0; f < 60; ++f) gameFrame();
    f32 lowest = 0.0f;
    // The lowest point of a sphere is its centre minus its radius. Held chains stay within
    // rounding of the plane at -5; with collision off the chain must hang at least a full unit
    // deeper, so the two outcomes can't be confused.
    for (u32 i = 0; i <= kLinks; ++i) lowest = std::min(lowest, nodeOf(c, i)->getPos().y - nodeOf(c, i)->mR);
    if (r.held)
      EXPECT_GE(lowest, -5.0f - 1e-3f);
    else
      EXPECT_LT(lowest, -6.0f);
    m->kill();
    c->kill();
    gameFrame();
  }
}

// A sphere node of the collision system's lists, in another collider group.
struct OtherNode {
  explicit OtherNode(const KxVector3& at, f32 r) {
    sphere.mSphere = KxSphere{at.x, at.y, at.z, r};
    node.Group = 77;
    node.Attribute = 0xFFFFFFFF;
    node.addGeometry(&sphere, 0);
    node.update();
  }
  KxGeomSphere sphere;
  // Declared after the sphere, so it is destroyed first, while the geometry it was given still
  // exists.
  sCollision::Node node;
};

TEST_F(ChainCollision, ColliderContactsPushTheHitNodesOnceTheListsAreUpdated) {
  Chain* c = chainOn(colliding(0x10));
  line(c, 0);
  // The sphere's centre is 2.5 below node 2 and the radii add up to 3.5, so the contact is 1 deep.
  // The node takes all of it, not half as between two free chain nodes.
  OtherNode other(KxVector3(20, -2.5f, 0), 1.5f);
  sCollision::Collider& collider = collision->getCollider();
  collider.registNode(&other.node, 1);
  // Registering alone isn't enough: contacts come from lists that update() fills, so this first
  // call finds none.
  group(c)->colliderContact();
  EXPECT_EQ(nodeOf(c, 2)->getPos().y, 0.0f) << "no list updated yet";
  collider.update();
  group(c)->colliderContact();
  EXPECT_NEAR(nodeOf(c, 2)->getPos().y, 1.0f, 1e-3f);
  EXPECT_TRUE(nodeOf(c, 2)->mHitFlag & 0x20);
  // The summed push must be cleared once applied, or the next pass would add it again.
  EXPECT_EQ(nodeOf(c, 2)->mPush, KxVector3());
  EXPECT_EQ(nodeOf(c, 3)->getPos().y, 0.0f);
}

TEST_F(ChainCollision, RegisteredCollidersAreOfferedInTheirTypesLists) {
  CtcBuilder b = armChain(0x20);
  // colType is a bit mask and its bit number names the list: 0x2 is bit 1, looked up below as list
  // 1.
  b.groups[0].colType = 0x2;
  b.groups[0].colGroup = 5;
  b.groups[0].nodes[1].shapeObject = 2;
  Chain* c = chainOn(b);
  gameFrame();
  const sCollision::Node& node = group(c)->mCollider;
  ASSERT_EQ(node.getGeometryNum(), kLinks + 1);
  EXPECT_EQ(node.getGeometry(0)->getType(), u32(KX_GEOM_SPHERE));
  EXPECT_EQ(node.getGeometry(1)->getType(), u32(KX_GEOM_CAPSULE));
  EXPECT_EQ(node.Group, 5u);
  bool offered = false;
  for (const auto& slot : collision->getCollider().getList(1, 0)->mNodeArray)
    for (const auto* n : slot) offered = offered || n == &node;
  EXPECT_TRUE(offered);
}

TEST_F(ChainCollision, CoincidentNodesAndZeroPushesKeepEveryPositionFinite) {
  addFloor();
  CtcBuilder b = colliding(0x1 | 0x8 | 0x10 | 0x40);
  b.groups[0].nodes[2].shapeObject = 2;
  b.groups[0].nodes[3].shapeScroll = 2;
  Chain* c = chainOn(b);
  OtherNode other(KxVector3(0, 0, 0), 2.0f);
  collision->getCollider().registNode(&other.node, 1);
  collision->getCollider().update();
  for (u32 f = 0; f < 10; ++f) {
    // Nodes at one point have no direction between them, and normalising a zero vector divides by
    // zero. Putting them back before each frame makes the passes meet that case again; node 0 is
    // left to its joint.
    for (u32 i = 1; i <= kLinks; ++i) place(nodeOf(c, i), KxVector3(0, 0, 0));
    gameFrame();
    group(c)->respondNode(nodeOf(c, 1), KxVector3());
    // The contact point is node 2's own mOldPos, a field of one of the two nodes the link joins,
    // and push and radius are both 0.
    group(c)->respondLink(2, KxVector3(), &nodeOf(c, 2)->mOldPos, 0.0f, true);
  }
  for (u32 i = 0; i <= kLinks; ++i) {
    EXPECT_TRUE(finiteVec(nodeOf(c, i)->getPos())) << i;
    EXPECT_TRUE(finiteVec(nodeOf(c, i)->mOldPos)) << i;
    EXPECT_TRUE(finite(c->getModel()->getJoint(i)->mWorldMatrix)) << i;
  }
}

// Models on a parallel line: each chain tests its collider on the job thread
// that updates its model's joints, against the same registered sphere.
class ChainCollisionParallel : public ChainCollision {
 protected:
  // Set in the constructor because gtest builds the fixture before it calls SetUp(), so the flag
  // is in place by then.
  ChainCollisionParallel() { serialLines = false; }
};

TEST_F(ChainCollisionParallel, ContactsFromJobThreadsAddUpAsOnOneThread) {
  // On a serial line the comparison below would prove nothing about threads, so the test stops
  // here first.
  ASSERT_TRUE(units->getMoveLine(18)->isParallel());
  OtherNode other(KxVector3(20, -8, 0), 6.0f);
  collision->getCollider().registNode(&other.node, 1);
  collision->getCollider().update();
  std::vector<Chain*> chains;
  for (u32 i = 0; i < 4; ++i) chains.push_back(chainOn(colliding(0x10), nullptr, KxVector3::ONE, false));
  // A chain with no collision bits gives the pose without contact. The last check needs it,
  // because four chains that all missed the sphere would be equal too.
  Chain* free = chainOn(colliding(0), nullptr, KxVector3::ONE, false);
  for (u32 f = 0; f < 30; ++f) gameFrame();
  // The chains are built alike, so their positions must match exactly; a contact lost or counted
  // twice on one thread would set a chain apart.
  for (u32 i = 1; i < chains.size(); ++i)
    for (u32 j = 0; j <= kLinks; ++j) EXPECT_EQ(nodeOf(chains[i], j)->getPos(), nodeOf(chains[0], j)->getPos());
  EXPECT_NE(nodeOf(chains[0], kLinks)->getPos(), nodeOf(free, kLinks)->getPos()) << "the sphere was met";
}

}  // namespace
