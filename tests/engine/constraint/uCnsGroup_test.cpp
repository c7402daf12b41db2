/*
 * Tests the group unit: a unit that holds groups of nodes, each node naming a model joint, with
 * one child constraint per node that links to that joint. uTestCnsGroup stands in for a concrete
 * unit and records callbacks, resource handovers and dependency resets, which the tests compare
 * with the model's own joint lists. setModel() and update() do the linking, the model's matrix
 * pass calls the linked constraints, and a frame's move clears the frame flag and takes over a
 * pending resource. Attaching is all or nothing for a group.
 */
#include "engine/constraint/uCnsGroup.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/constraint/rCnsTinyChain.h"
#include "engine/core/KxPropertyList.h"
#include "tests/engine/constraint/CnsGroupTestSupport.h"
#include "tests/engine/constraint/ConstraintTestSupport.h"
#include "tools/builders/CtcBuilder.h"

namespace {

using kxtest::ConstraintFixture;
using kxtest::ProbeConstraint;
using kxtest::uTestCnsGroup;
using Group = uCnsGroup::cGroup;

// Joints 0 (root), 1 under it, 2, 3 and 4 under 1: the sample figure's tree.
kxtest::ModBuilder figureJoints() {
  // The second argument is the parent's number, with 255 for none. Numbers 5 and up are not in
  // this figure, and the tests use 7, 8 and 9 as joints that cannot be found.
  kxtest::ModBuilder m;
  m.joints = {kxtest::chainJoint(0, 255, 0), kxtest::chainJoint(1, 0, 1), kxtest::chainJoint(2, 1, 1),
              kxtest::chainJoint(3, 1, 0.5f), kxtest::chainJoint(4, 1, 0.5f)};
  return m;
}

// Sets nothing but the joint numbers; all other node and group values stay at the builder's
// defaults. One inner vector makes one group.
kxtest::CtcBuilder chainOf(std::vector<std::vector<u8>> groups) {
  kxtest::CtcBuilder b;
  for (const auto& joints : groups) {
    kxtest::CtcGroup g;
    for (u8 j : joints) {
      kxtest::CtcNode n;
      n.jointNo = j;
      g.nodes.push_back(n);
    }
    b.groups.push_back(g);
  }
  return b;
}

// Holds the five-joint figure that the tests put on the models they make, plus helpers that judge
// links by comparing joint pointers.
class CnsGroup : public ConstraintFixture {
 protected:
  void SetUp() override {
    ConstraintFixture::SetUp();
    figure = load<rModel>(figureJoints(), "model\\groups");
    ASSERT_NE(figure, nullptr);
  }
  // A group unit on line 19 with groups of these joint numbers.
  uTestCnsGroup* groupUnit(std::vector<std::vector<u32>> groups) {
    // The unit goes to the line after its groups are set and is not deleted here; tests that want
    // it gone early call kill(). No model is set yet, so nothing is linked when this returns.
    auto* g = new uTestCnsGroup;
    EXPECT_TRUE(g->resizeGroups(u32(groups.size())));
    for (u32 i = 0; i < groups.size(); ++i) g->setGroupJoints(i, groups[i]);
    units->addUnit(19, g, 0);
    return g;
  }
  // True when each child sits on the very joint of this model that its node names. A group without
  // nodes counts as not linked, so a test cannot pass on an empty group.
  static bool linked(const Group* group, uModel* model) {
    for (u32 i = 0; i < group->getNodeNum(); ++i) {
      const uCnsGroup::cCnsChild* c = group->getChild(i);
      if (!c || c->getParentJnt() != model->getJointFromNo(s32(group->getNode(i)->mJointNo))) return false;
    }
    return group->getNodeNum() > 0;
  }
  // Looks at the children rather than the nodes, and is true for a group that has none.
  static bool noneLinked(const Group* group) {
    for (u32 i = 0; i < group->getChildNum(); ++i)
      if (group->getChild(i)->getParentJnt()) return false;
    return true;
  }

  rModel* figure = nullptr;
};

// Two groups cover all five joints, so every joint of the figure carries a child, and joint 3
// carries the unit as well.
TEST_F(CnsGroup, ChildrenLinkToTheirJointsAndTheModelCallsTheGroupsInItsJointOrder) {
  uModel* u = lineModel(figure);
  uTestCnsGroup* g = groupUnit({{0, 1, 2}, {3, 4}});
  g->setModel(u);
  for (u32 i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(g->getGroup(i)->isAttached());
    EXPECT_TRUE(linked(g->getGroup(i), u));
    EXPECT_EQ(g->traceGroup(i)->attached, 1u);
    for (u32 n = 0; n < g->getGroup(i)->getChildNum(); ++n) {
      EXPECT_EQ(g->getGroup(i)->getChild(n)->getGroup(), g->getGroup(i));
      EXPECT_EQ(g->getGroup(i)->getChild(n)->getIndex(), n);
    }
  }
  // One list at a time: the unit ends at the last attached group's first joint.
  EXPECT_EQ(g->getParentJnt(), u->getJointFromNo(3));
  EXPECT_GE(g->dependResets, 1u);

  // Drops the calls recorded while linking, so that the list holds one frame.
  g->calls.clear();
  gameFrame();
  // Every node once, on its own joint, in the order the model evaluates its
  // joints; the unit runs first on its joint, before its child there.
  const u8* order = u->getCalcOrder();
  // 100 marks the unit's own callback, a value no joint here has. It is put in front of joint 3,
  // the first joint of the last attached group, because the unit runs ahead of its children.
  std::vector<u32> want;
  for (u32 k = 0; k < u->getJointNum(); ++k) {
    const u32 no = u->getJoint(order[k])->mNo;
    if (no == 3) want.push_back(100);
    want.push_back(no);
  }
  std::vector<u32> seen;
  for (const uTestCnsGroup::Call& c : g->calls) {
    // A call without a group is the unit's own. Its node field then carries the frame flag as the
    // callback found it: 0 in the first pass of a frame and 1 in a later one.
    if (!c.group) {
      EXPECT_EQ(c.node, 0u) << "the first callback of the frame";
      seen.push_back(100);
      continue;
    }
    // With two groups, a call that is not for group 0 has to be for group 1; the joint number
    // check after it confirms the choice.
    const u32 gi = c.group == g->getGroup(0) ? 0 : 1;
    EXPECT_EQ(c.jointNo, g->getGroup(gi)->getNode(c.node)->mJointNo);
    seen.push_back(c.jointNo);
  }
  EXPECT_EQ(seen, want);
  // The unit's move (after the model's line) cleared the frame's flag; the
  // next pass sets it, and a pass after that finds it set.
  EXPECT_FALSE(g->frameDone());
  u->updateWorldMatrix();
  EXPECT_TRUE(g->frameDone());
  g->calls.clear();
  u->updateWorldMatrix();
  ASSERT_FALSE(g->calls.empty());
  for (const uTestCnsGroup::Call& c : g->calls) {
    if (!c.group) {
      EXPECT_EQ(c.node, 1u);
    }
  }
  g->move();
  EXPECT_FALSE(g->frameDone()) << "cleared at every move";
}

// Shows that a group is attached whole or not at all. In {1, 7, 2} joint 1 exists, but the missing
// joint 7 leaves all three children free. One bad group does not hold back the others: of {2}, {1,
// 9}, {4, 3}, {0, 8} the first and third attach, and the unit goes to joint 4, the first joint of
// the third.
TEST_F(CnsGroup, UpdateLeavesUnlinkedWhatCannotBeAttached) {
  struct Case {
    const char* what;
    std::vector<std::vector<u32>> groups;
    bool model;
    bool attachable;
    std::vector<bool> attached;  // per group
    s32 unitJoint;               // -1: unlinked
  };
  const Case cases[] = {
      {"no model", {{0, 1}}, false, true, {false}, -1},
      {"no groups", {}, true, true, {}, -1},
      {"an unmapped second node unlinks the first too", {{1, 7, 2}}, true, true, {false}, -1},
      {"a number above 255", {{1, 300}}, true, true, {false}, -1},
      {"a group without nodes", {{}}, true, true, {false}, -1},
      {"the unit joins the last attached group", {{2}, {1, 9}, {4, 3}, {0, 8}}, true, true, {true, false, true, false},
       4},
      {"canAttach refuses", {{0, 1}}, true, false, {false}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uModel* u = lineModel(figure);
    uTestCnsGroup* g = groupUnit(c.groups);
    // Must be set before setModel(), which already links the groups; the update() after it has to
    // arrive at the same result.
    g->attachable = c.attachable;
    g->setModel(c.model ? u : nullptr);
    g->update();
    ASSERT_EQ(g->getGroupNum(), c.attached.size());
    for (u32 i = 0; i < c.attached.size(); ++i) {
      EXPECT_EQ(g->getGroup(i)->isAttached(), c.attached[i]) << i;
      if (c.attached[i]) {
        EXPECT_TRUE(linked(g->getGroup(i), u)) << i;
      } else {
        EXPECT_TRUE(noneLinked(g->getGroup(i))) << i;
      }
    }
    EXPECT_EQ(g->getParentJnt(), c.unitJoint < 0 ? nullptr : u->getJointFromNo(c.unitJoint));
    // Both units are killed so that the next case starts with a model whose joints carry no
    // constraint.
    g->kill();
    u->kill();
  }
}

TEST_F(CnsGroup, ChildrenRunAtThePriorityAfterTheUnitsAndSaturateAtTheTop) {
  uModel* u = lineModel(figure);
  uTestCnsGroup* g = groupUnit({{1, 2}, {3}});
  g->setModel(u);
  // Collects the priorities of all children over all groups, in group and node order.
  auto childPris = [&] {
    std::vector<u32> out;
    for (u32 i = 0; i < g->getGroupNum(); ++i)
      for (u32 n = 0; n < g->getGroup(i)->getChildNum(); ++n) out.push_back(g->getGroup(i)->getChild(n)->getPri());
    return out;
  };
  // A child's priority is the unit's plus one, so these come from a unit at 1000, and setPri(500)
  // has to move the existing children to 501.
  EXPECT_EQ(childPris(), (std::vector<u32>{1001, 1001, 1001})) << "made after the unit's own";
  g->setPri(500);
  EXPECT_EQ(childPris(), (std::vector<u32>{501, 501, 501}));
  // A constraint of the unit's priority on a child's joint runs before it.
  ProbeConstraint p("p");
  // mpConstraint is the head of the joint's list, the constraint that runs first. With p at 500
  // and the child at 501, p has to be the head.
  p.setPri(500);
  ASSERT_TRUE(p.attachJointNo(u, 2));
  EXPECT_EQ(u->getJointFromNo(2)->mpConstraint, p.getCns());
  // Adding one here would wrap to 0 and move the children in front of everything else on their
  // joints. They stay at the top value instead, and p keeps the head of the list.
  g->setPri(0xFFFFFFFFu);
  EXPECT_EQ(childPris(), (std::vector<u32>(3, 0xFFFFFFFFu))) << "no wrap to 0";
  EXPECT_EQ(u->getJointFromNo(2)->mpConstraint, p.getCns()) << "a child at the top still runs last";
  // A group made later takes the current priority too.
  ASSERT_TRUE(g->insertGroup(2));
  g->setGroupJoints(2, {4});
  EXPECT_EQ(g->getGroup(2)->getChild(0)->getPri(), 0xFFFFFFFFu);
}

// Nodes and children behave differently here. Node objects keep their address and their joint
// number when the array grows, while the children are made anew, so a pointer to a child must not
// be kept across a resize.
TEST_F(CnsGroup, ANodeResizeKeepsTheFirstNodesAndReplacesEveryChild) {
  uModel* u = lineModel(figure);
  uTestCnsGroup* g = groupUnit({{0, 1, 2}});
  g->setModel(u);
  Group* group = g->getGroup(0);
  ASSERT_TRUE(group->isAttached());
  std::vector<const uCnsGroup::cNode*> before;
  // Remembers the addresses, since equal joint numbers alone would not show that the nodes are the
  // same objects.
  for (u32 i = 0; i < 3; ++i) before.push_back(group->getNode(i));

  ASSERT_TRUE(group->resizeNodes(5));
  EXPECT_EQ(group->getNodeNum(), 5u);
  EXPECT_EQ(group->getChildNum(), 5u);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(group->getNode(i), before[i]) << i;
  for (u32 i = 3; i < 5; ++i) {
    ASSERT_NE(group->getNode(i), nullptr);
    EXPECT_EQ(group->getNode(i)->mJointNo, 255u) << "a new node names no joint";
  }
  EXPECT_FALSE(group->isAttached()) << "detached until the next update";
  EXPECT_TRUE(noneLinked(group));
  for (u32 j = 0; j < u->getJointNum(); ++j) {
    // The unit itself may still be linked to a joint after the resize, so a non-empty list is fine
    // as long as its head belongs to g. An old child left behind would show up as another unit.
    if (u->getJoint(j)->mpConstraint) {
      EXPECT_EQ(u->getJoint(j)->mpConstraint->getUnit(), g) << "no old child stays";
    }
  }
  // The new nodes start at 255, so naming real joints and calling update() is what brings the
  // group back; until then the whole group stays off the model.
  group->getNode(3)->mJointNo = 3;
  group->getNode(4)->mJointNo = 4;
  g->update();
  EXPECT_TRUE(linked(group, u));

  ASSERT_TRUE(group->resizeNodes(5));
  EXPECT_TRUE(group->isAttached()) << "the same count changes nothing";
  // Shrinking to nothing is allowed, and index 0 then gives null for both the node and the child.
  ASSERT_TRUE(group->resizeNodes(0));
  EXPECT_EQ(group->getNodeNum(), 0u);
  EXPECT_EQ(group->getChildNum(), 0u);
  EXPECT_EQ(group->getNode(0), nullptr);
  EXPECT_EQ(group->getChild(0), nullptr);
  for (u32 j = 0; j < u->getJointNum(); ++j) {
    if (u->getJoint(j)->mpConstraint) {
      EXPECT_EQ(u->getJoint(j)->mpConstraint->getUnit(), g);
    }
  }
}

TEST_F(CnsGroup, InsertAndRemoveGroupsCheckTheirIndex) {
  uTestCnsGroup* g = groupUnit({});
  // Spells out the groups by their node counts: groups of 1, 2 and 3 nodes read "123". The counts
  // act as names, so the string shows both the order and which group was moved or lost.
  auto order = [&] {
    std::string s;
    for (u32 i = 0; i < g->getGroupNum(); ++i) s += char('0' + g->getGroup(i)->getNodeNum());
    return s;
  };
  EXPECT_FALSE(g->removeGroup(0)) << "no group";
  // The index may equal the count, which appends, but not exceed it. With no groups, 0 is accepted
  // and 1 is refused.
  EXPECT_FALSE(g->insertGroup(1)) << "beyond the end";
  ASSERT_TRUE(g->insertGroup(0));
  g->setGroupJoints(0, {1});
  ASSERT_TRUE(g->insertGroup(1));
  g->setGroupJoints(1, {1, 2, 3});
  // Inserting at 1 pushes the three-node group to index 2, which turns "13" into "123".
  ASSERT_TRUE(g->insertGroup(1));
  g->setGroupJoints(1, {1, 2});
  EXPECT_EQ(order(), "123");
  EXPECT_FALSE(g->removeGroup(3)) << "an index must be below the count";
  // The largest index shows that the check does not add one to it: the sum would wrap to 0 and
  // seem to be in range.
  EXPECT_FALSE(g->removeGroup(0xFFFFFFFFu));
  EXPECT_EQ(order(), "123");
  ASSERT_TRUE(g->removeGroup(1));
  EXPECT_EQ(order(), "13");
  ASSERT_TRUE(g->removeGroup(1));
  ASSERT_TRUE(g->removeGroup(0));
  EXPECT_EQ(g->getGroupNum(), 0u);

  // A unit at GROUP_MAX refuses one group more through either call and keeps the count it had.
  ASSERT_TRUE(g->resizeGroups(uCnsGroup::GROUP_MAX));
  EXPECT_FALSE(g->insertGroup(0)) << "a 256th group";
  EXPECT_FALSE(g->resizeGroups(uCnsGroup::GROUP_MAX + 1));
  EXPECT_EQ(g->getGroupNum(), uCnsGroup::GROUP_MAX);
  ASSERT_TRUE(g->resizeGroups(2));
  EXPECT_EQ(g->getGroupNum(), 2u);
}

// The unit sits on joint 3, from the last attached group, so joints 1 and 2 carry nothing but the
// children of group 0 and have to be empty once it is removed. The surviving group moves down to
// index 0.
TEST_F(CnsGroup, RemovingAnAttachedGroupUnlinksItsChildren) {
  uModel* u = lineModel(figure);
  uTestCnsGroup* g = groupUnit({{1, 2}, {3, 4}});
  g->setModel(u);
  ASSERT_TRUE(linked(g->getGroup(0), u));
  ASSERT_TRUE(g->removeGroup(0));
  EXPECT_EQ(u->getJointFromNo(1)->mpConstraint, nullptr);
  EXPECT_EQ(u->getJointFromNo(2)->mpConstraint, nullptr);
  EXPECT_TRUE(linked(g->getGroup(0), u)) << "the other group stays";
}

TEST_F(CnsGroup, AResourceWaitsForTheNextMoveAndNullIsHandedOverAtOnce) {
  uModel* u = lineModel(figure);
  kxtest::CtcBuilder b = chainOf({{0, 1, 2}, {3, 4}});
  b.pri = 700;
  b.id = 9;
  auto* chain = load<rCnsTinyChain>(b, "chara\\groups");
  auto* other = load<rCnsTinyChain>(chainOf({{4}}), "chara\\other");
  ASSERT_TRUE(chain && other);
  uTestCnsGroup* g = groupUnit({});
  g->setModel(u);
  // The resource is set the way an editor or a file would do it, through the custom property's
  // handler with a type and a path as text, not through a direct call.
  KxPropertyList list;
  KxProperty* p = kxtest::property(list, g, "mpResource");
  ASSERT_NE(p, nullptr);
  KxCustomPropertyHandler* handler = KxProperty::getCustomHandler(p->getType());
  ASSERT_NE(handler, nullptr);
  auto write = [&](const char* type, const char* path) {
    const KxPropertyTextPair pairs[] = {{"rtype", type}, {"path", path}};
    handler->write(p, pairs, 2);
  };
  // Taken before the first write. One reference more than this is the pending one, and the same
  // count as this means it was given back.
  const s32 refs = chain->getRefCount();

  // Two writes without a move in between: the second takes the place of the first, which must lose
  // its reference and never reach the unit.
  write("rCnsTinyChain", "chara\\other");
  write("rCnsTinyChain", "chara\\groups");
  EXPECT_EQ(g->getPendingResource(), chain) << "the newer replaces the pending one";
  EXPECT_EQ(other->getRefCount(), 1) << "the replaced one is let go";
  EXPECT_EQ(chain->getRefCount(), refs + 1);
  EXPECT_EQ(g->resourceCalls, 0u);
  EXPECT_EQ(g->getGroupNum(), 0u);

  // The move hands the pending resource over once and then releases it. Priority 700 and id 9 come
  // from the file, and the groups are linked without a separate update().
  gameFrame();
  EXPECT_EQ(g->resourceCalls, 1u);
  EXPECT_EQ(g->lastResource, chain);
  EXPECT_EQ(g->getPendingResource(), nullptr);
  EXPECT_EQ(chain->getRefCount(), refs);
  EXPECT_EQ(g->getPri(), 700u);
  EXPECT_EQ(g->mID, 9u);
  ASSERT_EQ(g->getGroupNum(), 2u);
  EXPECT_TRUE(linked(g->getGroup(0), u)) << "updated at the same move";
  EXPECT_TRUE(linked(g->getGroup(1), u));

  // Clearing does not wait for a move. The frame after it must not deliver the null a second time,
  // so the count stays at 2.
  write("null", "");
  EXPECT_EQ(g->resourceCalls, 2u) << "null at once";
  EXPECT_EQ(g->lastResource, nullptr);
  gameFrame();
  EXPECT_EQ(g->resourceCalls, 2u);
}

// Takes one unit through the ways a model can go: replaced by another, given new joints, set to
// null, and killed. After each of them no child may still point at a joint that was left.
TEST_F(CnsGroup, ModelChangesRelinkAndADeadModelIsLetGo) {
  uModel* a = lineModel(figure);
  uModel* b = lineModel(figure);
  uTestCnsGroup* g = groupUnit({{0, 1}, {2}});
  g->setModel(a);
  ASSERT_TRUE(linked(g->getGroup(0), a));
  g->setModel(b);
  EXPECT_TRUE(linked(g->getGroup(0), b));
  EXPECT_TRUE(linked(g->getGroup(1), b));
  // Even the unit's own link is gone from the old model, as no joint of it may have any constraint
  // left.
  for (u32 j = 0; j < a->getJointNum(); ++j) EXPECT_EQ(a->getJoint(j)->mpConstraint, nullptr);

  // The model takes other joints: every child leaves the freed ones, and
  // the next update links them to the new ones.
  b->setModel(model);
  for (u32 j = 0; j < b->getJointNum(); ++j) EXPECT_EQ(b->getJoint(j)->mpConstraint, nullptr);
  // Group 0 gets three joints before the update, so the relinking is also tested with a changed
  // set of nodes.
  g->setGroupJoints(0, {0, 1, 2});
  g->update();
  EXPECT_TRUE(linked(g->getGroup(0), b));

  g->setModel(nullptr);
  EXPECT_TRUE(noneLinked(g->getGroup(0)));
  EXPECT_EQ(g->getParentJnt(), nullptr);

  g->setModel(a);
  ASSERT_TRUE(linked(g->getGroup(0), a));
  // Killing takes effect during the next frame, which is when the unit has to notice and drop its
  // model without being told.
  a->kill();
  gameFrame();
  EXPECT_EQ(g->getModel(), nullptr);
  EXPECT_TRUE(noneLinked(g->getGroup(0)));
  EXPECT_TRUE(noneLinked(g->getGroup(1)));
  EXPECT_EQ(g->getParentJnt(), nullptr);
}

TEST_F(CnsGroup, DestructionUnlinksEverythingAndLetsAPendingResourceGo) {
  uModel* u = lineModel(figure);
  auto* chain = load<rCnsTinyChain>(chainOf({{1}}), "chara\\pending");
  ASSERT_NE(chain, nullptr);
  const s32 refs = chain->getRefCount();
  // This unit is not put on a line, so the test owns it and can delete it directly.
  auto* g = new uTestCnsGroup;
  ASSERT_TRUE(g->resizeGroups(2));
  g->setGroupJoints(0, {0, 1, 2});
  g->setGroupJoints(1, {3, 4});
  g->setModel(u);
  ProbeConstraint p("p");
  // p shares joint 1 with a child of group 0. Deleting the unit has to take that child out of the
  // middle of the list and leave p alone on the joint.
  ASSERT_TRUE(p.attachJointNo(u, 1));
  g->setResourceForProperty(chain);
  EXPECT_EQ(chain->getRefCount(), refs + 1);
  delete g;
  EXPECT_EQ(chain->getRefCount(), refs);
  for (u32 j = 0; j < u->getJointNum(); ++j) {
    const uModel::Constraint* c = u->getJoint(j)->mpConstraint;
    // Joint 1 keeps p and every other joint ends up empty. The neighbour pointers of p are checked
    // afterwards, since a stale one would point at a deleted child.
    EXPECT_EQ(c, u->getJointFromNo(1) == u->getJoint(j) ? p.getCns() : nullptr) << j;
  }
  EXPECT_EQ(p.getPrevCns(), nullptr);
  EXPECT_EQ(p.getNextCns(), nullptr);
}

TEST_F(CnsGroup, PropertiesAndRegistry) {
  uTestCnsGroup* g = groupUnit({{1, 2}});
  Group* group = g->getGroup(0);
  KxPropertyList list;
  group->registerProperties(&list);
  const char* names[] = {"Update", "Remove", "Depend Reset", "NodeNum", "Nodes"};
  // Walks from the first entry to newer ones, so the names are compared in the order of
  // registration, and the null at the end shows there are no others.
  KxProperty* e = list.getFirst();
  for (const char* name : names) {
    ASSERT_NE(e, nullptr) << name;
    EXPECT_STREQ(e->getName(), name);
    e = e->getNewer();
  }
  EXPECT_EQ(e, nullptr);
  KxProperty* nodes = list.findProperty("Nodes");
  EXPECT_EQ(nodes->getArrayCount(), 2u);
  // Changing the array size through the property goes through the same resize as resizeNodes(), so
  // nodes and children keep the same number.
  nodes->setArrayCount(4);
  EXPECT_EQ(group->getNodeNum(), 4u);
  EXPECT_EQ(group->getChildNum(), 4u);
  // The count field goes through the resize too, so it never leaves its arrays.
  list.findProperty("NodeNum")->setInteger(1);
  EXPECT_EQ(group->getNodeNum(), 1u);
  EXPECT_EQ(group->getChildNum(), 1u);

  uModel* u = lineModel(figure);
  g->setModel(u);
  group->getNode(0)->mJointNo = 2;
  // Read after setModel(), which may count resets of its own. From here each event has to add
  // exactly one.
  const u32 resets = g->dependResets;
  // The node was moved from joint 1 to joint 2 by hand, which changes no link by itself; the event
  // does the relinking.
  list.findProperty("Update")->callEvent();
  EXPECT_TRUE(linked(group, u));
  EXPECT_EQ(g->dependResets, resets + 1) << "the event notifies";
  list.findProperty("Remove")->callEvent();
  EXPECT_TRUE(noneLinked(group));
  EXPECT_EQ(g->dependResets, resets + 2);

  KxPropertyList nodeList;
  group->getNode(0)->registerProperties(&nodeList);
  ASSERT_NE(nodeList.findProperty("mJointNo"), nullptr);
  EXPECT_EQ(nodeList.getCount(), 1u);
  KxPropertyList childList;
  group->getChild(0)->registerProperties(&childList);
  EXPECT_EQ(childList.getCount(), 0u) << "a child lists nothing";

  KxPropertyList unitList, base;
  g->registerProperties(&unitList);
  g->uConstraint::registerProperties(&base);
  // The unit adds a single entry to those of its base, the resource property, and its type lies in
  // the custom range that goes through a handler.
  ASSERT_EQ(unitList.getCount(), base.getCount() + 1);
  EXPECT_STREQ(unitList.getNewest()->getName(), "mpResource");
  EXPECT_GE(unitList.getNewest()->getType(), KX_PROP_CUSTOM);

  const struct {
    const char* name;
    const KxDTI* parent;
  } records[] = {{"uCnsGroup", &uConstraint::DTI},
                 {"uCnsGroup::cGroup", &KxObject::DTI},
                 {"uCnsGroup::cNode", &KxObject::DTI},
                 {"uCnsGroup::cCnsChild", &uConstraint::DTI}};
  for (const auto& r : records) {
    const KxDTI* record = KxDTI::findByName(r.name);
    ASSERT_NE(record, nullptr) << r.name;
    EXPECT_EQ(record->getParent(), r.parent) << r.name;
  }
  EXPECT_EQ(KxDTI::findByName("uCnsGroup")->newInstance(), nullptr) << "abstract";
}

}  // namespace
