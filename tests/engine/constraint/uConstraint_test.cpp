/*
 * Exercises constraint units that hang in a linked list on a model's joint, from joining and
 * ordering through to what happens when the model or the unit goes away. The joint stores the head
 * alone; the model walks the list from there when it updates its world matrices, so list order is
 * also run order. Probes named by a letter record that order, and the list cases compare it with
 * the expected string. The life cases drive whole game frames, because blend weights, the dropping
 * of dead models and the deletion of killed units happen during those passes. The last cases check
 * the property listing and the static matrix helpers.
 */
#include "engine/constraint/uConstraint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/constraint/rConstraint.h"
#include "engine/core/KxPropertyList.h"
#include "tests/engine/constraint/ConstraintTestSupport.h"

namespace {

using kxtest::ConstraintFixture;
using kxtest::listOf;
using kxtest::ProbeConstraint;

// A constraint resource of its own, since rConstraint makes nothing.
class rTestConstraint : public rConstraint {
  KX_DECLARE_DTI(rTestConstraint)
};
KX_DEFINE_DTI(rTestConstraint, rConstraint, 0);

// A resource that is not derived from rConstraint, so that setResource has something of the wrong
// type to ignore.
class rNotConstraint : public cResource {
  KX_DECLARE_DTI(rNotConstraint)
};
KX_DEFINE_DTI(rNotConstraint, cResource, 0);

class ConstraintList : public ConstraintFixture {
 protected:
  // Every member's links agree with its neighbours' and name the joint.
  static void expectLinked(const uModel::Joint* joint) {
    // An empty list passes, so a caller that expects members has to check for them separately.
    const uModel::Constraint* head = joint->mpConstraint;
    if (!head) return;
    // The cast holds for lists made of uConstraint units alone; a joint that carries some other
    // kind of uModel::Constraint must not be passed here.
    const auto* c = static_cast<const uConstraint*>(head->getUnit());
    EXPECT_EQ(c->getPrevCns(), nullptr);
    EXPECT_EQ(head->getPrev(), nullptr);
    // The bound of 64 is twice the longest legal list, so links that form a ring end the walk
    // instead of hanging it.
    for (u32 n = 0; c && n < 64; c = c->getNextCns(), ++n) {
      EXPECT_EQ(c->getParentJnt(), joint);
      if (c->getNextCns()) {
        EXPECT_EQ(c->getNextCns()->getPrevCns(), c);
      }
    }
  }
};

TEST_F(ConstraintList, OperationsKeepTheListInAscendingPriority) {
  using Probes = std::vector<std::unique_ptr<ProbeConstraint>>;
  // One scenario: probes are attached with the given priorities, `then` changes something, and
  // `list` gives the probe names from head to tail.
  struct Case {
    const char* what;
    std::vector<u32> priorities;  // of a, b, c..., attached in that order
    std::function<void(Probes&, uModel::Joint*)> then;
    const char* list;
  };
  const auto nothing = [](Probes&, uModel::Joint*) {};
  // The sort is not stable. With 2, 2, 1 the list a b c has a exchanged with c, giving "cba",
  // where a stable sort would give "cab". In the unsigned case a signed comparison would see
  // 0x80000000 as negative and leave a in front. Attaching again takes a out of "ab" and appends
  // it behind its equal b, hence "ba".
  const Case cases[] = {
      {"2000 then 1000: the second heads the list", {2000, 1000}, nothing, "ba"},
      {"unsigned: a priority above 0x7FFFFFFF sorts last", {0x80000000u, 5}, nothing, "ba"},
      {"2, 2, 1: the exchange sort swaps a with c", {2, 2, 1}, nothing, "cba"},
      {"attaching again appends and re-sorts", {1000, 1000},
       [](Probes& p, uModel::Joint* j) { EXPECT_TRUE(p[0]->attachJoint(j)); }, "ba"},
      {"a priority set re-sorts at once", {1, 2, 3}, [](Probes& p, uModel::Joint*) { p[0]->setPri(10); }, "bca"},
      {"the same priority still resets the joint's head", {1000, 1000},
       [](Probes& p, uModel::Joint* j) {
         // Points the head at the second member on purpose. Setting the priority b already has
         // must still bring the head back to a, so setPri may not return early on an unchanged
         // value.
         j->mpConstraint = p[1]->getCns();
         p[1]->setPri(1000);
       },
       "ab"},
      {"detaching the head of three", {1, 2, 3}, [](Probes& p, uModel::Joint*) { EXPECT_TRUE(p[0]->detachJoint()); },
       "bc"},
      {"detaching the middle", {1, 2, 3}, [](Probes& p, uModel::Joint*) { EXPECT_TRUE(p[1]->detachJoint()); }, "ac"},
      {"detaching the only member clears the joint", {1},
       [](Probes& p, uModel::Joint*) { EXPECT_TRUE(p[0]->detachJoint()); }, ""},
      {"detaching twice", {1, 2},
       [](Probes& p, uModel::Joint*) {
         EXPECT_TRUE(p[1]->detachJoint());
         EXPECT_FALSE(p[1]->detachJoint());
       },
       "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the probes, which keep a pointer to it, so that it is destroyed after them.
    std::string trace;
    uModel* u = lineModel();
    uModel::Joint* joint = u->getJoint(1);
    Probes probes;
    for (u32 i = 0; i < c.priorities.size(); ++i) {
      probes.push_back(std::make_unique<ProbeConstraint>(std::string(1, char('a' + i)), &trace));
      // Set while the probe is still unlinked, so the ordering is done by the attach that follows.
      probes.back()->setPri(c.priorities[i]);
      EXPECT_TRUE(probes.back()->attachJoint(joint));
    }
    c.then(probes, joint);
    EXPECT_EQ(listOf(joint), c.list);
    expectLinked(joint);
    // The model runs the list, in its order, through the head alone.
    u->updateWorldMatrix();
    // The string starts empty and is compared after a single update, so a member that ran twice,
    // or already ran while being attached, would show up here.
    EXPECT_EQ(trace, c.list);
    // The probes go while the model and its joint still exist, because a probe's destructor has to
    // take it out of the joint's list.
    probes.clear();
    EXPECT_EQ(joint->mpConstraint, nullptr) << "a deleted unit leaves its list";
    u->kill();
  }
}

TEST_F(ConstraintList, AttachingReplacesAConstraintOfAnotherKindAndRefusesANullJoint) {
  uModel* u = lineModel();
  uModel::Joint* joint = u->getJoint(2);
  // A bare list node with no uConstraint behind it. It is declared before the probe and so
  // outlives it.
  uModel::Constraint foreign;
  joint->setConstraint(&foreign);
  ProbeConstraint a("a");
  EXPECT_TRUE(a.attachJoint(joint));
  EXPECT_EQ(joint->mpConstraint, a.getCns());
  EXPECT_EQ(a.getCns()->getUnit(), &a);
  // A refused attach is not without effect: the old link is given up before the null joint is
  // turned down, so the probe ends unlinked and joint 2 is empty.
  EXPECT_FALSE(a.attachJoint(nullptr));
  EXPECT_EQ(a.getParentJnt(), nullptr);
  EXPECT_EQ(joint->mpConstraint, nullptr);
}

// A list holds 32 members: the 33rd is refused and stays unlinked, and no
// sort of a full list drops anyone.
TEST_F(ConstraintList, AFullListRefusesTheNextMemberAndSortsAll) {
  uModel* u = lineModel();
  uModel::Joint* joint = u->getJoint(1);
  std::vector<std::unique_ptr<ProbeConstraint>> probes;
  // Runs one step past the limit, so the last probe made is the one that finds the list full.
  for (u32 i = 0; i <= uConstraint::LIST_MAX; ++i) {
    probes.push_back(std::make_unique<ProbeConstraint>(std::string(1, char('0' + i))));
    // Priorities fall from 100 to 68, so each new member belongs at the head and every attach has
    // to reorder the list.
    probes.back()->setPri(100 - i);
    EXPECT_EQ(probes.back()->attachJoint(joint), i < uConstraint::LIST_MAX) << i;
  }
  EXPECT_EQ(probes.back()->getParentJnt(), nullptr);
  EXPECT_FALSE(probes.back()->attachJointNo(u, 1)) << "by number the same";
  EXPECT_EQ(probes.back()->getParentJnt(), nullptr);
  EXPECT_EQ(probes.back()->getNextCns(), nullptr);
  EXPECT_EQ(probes.back()->getPrevCns(), nullptr);
  // Counts from the joint along the nodes' own next links, whereas the walk further down uses the
  // units' links; both have to reach the same members.
  auto count = [&] {
    u32 n = 0;
    for (const uModel::Constraint* c = joint->mpConstraint; c && n < 64; c = c->getNext()) ++n;
    return n;
  };
  EXPECT_EQ(count(), uConstraint::LIST_MAX);
  // Probe 5 had 95 and sat near the tail; 0 makes it the smallest and so the new head. Probe 0 was
  // already last with 100 and stays there with the largest unsigned value.
  probes[5]->setPri(0);
  probes[0]->setPri(0xFFFFFFFFu);
  EXPECT_EQ(count(), uConstraint::LIST_MAX);
  expectLinked(joint);
  EXPECT_EQ(joint->mpConstraint, probes[5]->getCns());
  u32 last = 0;
  for (const uConstraint* c = probes[5].get(); c; c = c->getNextCns()) {
    EXPECT_GE(c->getPri(), last);
    last = c->getPri();
  }
  // Reaching the largest value shows that the walk got to the tail and did not stop at a broken
  // link.
  EXPECT_EQ(last, 0xFFFFFFFFu);
}

TEST_F(ConstraintList, AttachJointNoRefusesWhatTheModelLacks) {
  uModel* u = lineModel();
  uModel* bare = lineModel();
  // Taking the resource away leaves a model that exists but has no joints, which is a different
  // refusal from a null model.
  bare->setModel(nullptr);
  struct Case {
    const char* what;
    uModel* model;
    u32 number;
    bool linked;
  };
  // 256 cut to eight bits would be 0, the number of the root joint, so a narrowing before the
  // range check would link the probe instead of refusing it.
  const Case cases[] = {
      {"a joint of the model", u, 2, true},
      {"no model", nullptr, 1, false},
      {"number 256", u, 256, false},
      {"a number without joint", u, 7, false},
      {"a model without joints", bare, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeConstraint p;
    // Each case starts from a linked probe, which lets the last check show that the old link is
    // dropped even when the new one is refused.
    ASSERT_TRUE(p.attachJoint(u->getJoint(0)));
    EXPECT_EQ(p.attachJointNo(c.model, c.number), c.linked);
    EXPECT_EQ(p.getParentJnt(), c.linked ? u->getJoint(2) : nullptr);
    EXPECT_EQ(u->getJoint(0)->mpConstraint, nullptr) << "detached first";
  }
}

class ConstraintLife : public ConstraintFixture {
 protected:
  ProbeConstraint* lineProbe(uModel* model) {
    auto* p = new ProbeConstraint("p");
    p->changeModel(model);
    if (model) {
      EXPECT_TRUE(p->attachJointNo(model, 1));
    }
    units->addUnit(19, p, 0);
    return p;
  }
};

// mBlend is the target, mBlendWeight the current value, and mBlendSpeed the step for one unit of
// delta time.
TEST_F(ConstraintLife, BlendWeightMovesTowardsItsTargetOnTheModelsClock) {
  struct Case {
    const char* what;
    f32 blend, speed, start;
    bool model;
    f32 lineSpeed;  // of the model's line
    u32 frames;
    f32 weight;
  };
  // Worked values: 1 - 25 * 0.02 = 0.5; on a line with delta time 2, 3 * 0.1 * 2 = 0.6; without a
  // model the same three frames give 3 * 0.1 = 0.3. Where the steps would overshoot, as 60 * 0.02
  // = 1.2 does, the weight must land on the target itself.
  const Case cases[] = {
      {"falls 0.02 a frame", 0.0f, 0.02f, 1.0f, true, 1.0f, 25, 0.5f},
      {"stops exactly at 0", 0.0f, 0.02f, 1.0f, true, 1.0f, 60, 0.0f},
      {"speed 0 never moves", 0.0f, 0.0f, 1.0f, true, 1.0f, 60, 1.0f},
      {"rises on the model's doubled clock", 1.0f, 0.1f, 0.0f, true, 2.0f, 3, 0.6f},
      {"stops exactly at the target", 0.75f, 0.1f, 0.0f, true, 2.0f, 10, 0.75f},
      {"no model: the main system's clock", 1.0f, 0.1f, 0.0f, false, 2.0f, 3, 0.3f},
      {"at the target: nothing", 0.4f, 0.1f, 0.4f, true, 1.0f, 5, 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    units->getMoveLine(18)->setDeltaTime(c.lineSpeed);
    uModel* u = c.model ? lineModel() : nullptr;
    ProbeConstraint* p = lineProbe(u);
    p->mBlend = c.blend;
    p->mBlendSpeed = c.speed;
    p->mBlendWeight = c.start;
    for (u32 k = 0; k < c.frames; ++k) gameFrame();
    // A weight that was clamped to its target or never moved must match exactly; one built up from
    // repeated float steps needs a tolerance.
    if (c.weight == 0.0f || c.weight == c.blend || c.weight == c.start) {
      EXPECT_EQ(p->mBlendWeight, c.weight);
    } else {
      EXPECT_NEAR(p->mBlendWeight, c.weight, 1e-5f);
    }
    // Picks out the row that falls to 0 and replays it from 1: after 49 frames 1 - 49 * 0.02 =
    // 0.02 is left, so the weight got there by steps and did not jump early.
    if (c.blend == 0.0f && c.speed > 0.0f && c.frames == 60) {
      // Past 49 frames it was not yet there.
      p->mBlendWeight = 1.0f;
      for (u32 k = 0; k < 49; ++k) gameFrame();
      EXPECT_GT(p->mBlendWeight, 0.0f);
    }
    p->kill();
    if (u) u->kill();
    // The move line is shared by all cases, so its normal speed is restored, and two frames then
    // let the killed units be deleted before the next case.
    units->getMoveLine(18)->setDeltaTime(1.0f);
    gameFrame();
    gameFrame();
  }
}

// A killed model is dropped at the next move; one deleted while the
// constraint's line stood still is dropped as well, without reading it.
TEST_F(ConstraintLife, ADeadModelIsDroppedAtTheNextMove) {
  for (bool lineMoves : {true, false}) {
    SCOPED_TRACE(lineMoves);
    uModel* u = lineModel();
    ProbeConstraint* p = lineProbe(u);
    // Shows later that the constraint itself survived the death of its model.
    cUnitRef<ProbeConstraint> ref(p);
    gameFrame();
    ASSERT_EQ(p->getModel(), u);
    // With false the probe cannot notice the kill while the model object still exists; when it
    // moves again its model has already been deleted.
    p->setMove(lineMoves);
    u->kill();
    for (u32 k = 0; k < 4; ++k) gameFrame();  // deleted two passes after the kill
    p->setMove(true);
    gameFrame();
    ASSERT_TRUE(ref.get());
    EXPECT_EQ(p->getModel(), nullptr);
    EXPECT_EQ(p->getParentJnt(), nullptr);
    EXPECT_GE(p->removes, 1u);
    // From then on the main system's clock.
    p->mBlend = 0.0f;
    p->mBlendWeight = 1.0f;
    // One frame at delta time 1 takes 0.25 off the weight, leaving 0.75.
    p->mBlendSpeed = 0.25f;
    gameFrame();
    EXPECT_FLOAT_EQ(p->mBlendWeight, 0.75f);
    p->kill();
  }
}

TEST_F(ConstraintLife, KillUnlinksUnlessFixed) {
  uModel* u = lineModel();
  for (bool fixed : {true, false}) {
    SCOPED_TRACE(fixed);
    ProbeConstraint* p = lineProbe(u);
    gameFrame();
    // A fixed unit ignores kill() completely: it stays active and keeps its joint. Otherwise the
    // link is gone as soon as kill() returns, with no frame needed.
    p->setFix(fixed);
    p->kill();
    EXPECT_EQ(p->getBeFlag(), fixed ? u32(cUnit::STATE_ACTIVE) : u32(cUnit::STATE_KILL));
    EXPECT_EQ(p->getParentJnt(), fixed ? u->getJoint(1) : nullptr);
    // Releases the probe that was fixed so that it really goes, leaving joint 1 empty for the next
    // round.
    p->setFix(false);
    p->kill();
  }
}

// The model frees or rebuilds its joints only after its constraints left them.
TEST_F(ConstraintLife, AModelTakingAnotherResourceUnlinksItsConstraints) {
  kxtest::ModBuilder longer = kxtest::constrainedChain();
  longer.joints.push_back(kxtest::chainJoint(3, 2, 1));
  // Keeps the joint count and changes one joint's number, so comparing counts would not be enough
  // to decide that the joints must be rebuilt.
  kxtest::ModBuilder renumbered = kxtest::constrainedChain();
  renumbered.joints[1].number = 4;
  rModel* other[] = {load<rModel>(longer, "model\\longer"), load<rModel>(renumbered, "model\\renumbered"), nullptr};
  for (rModel* next : other) {
    SCOPED_TRACE(next ? next->getPath() : "none");
    uModel* u = lineModel();
    ProbeConstraint a("a"), b("b");
    // Only a is told its model; b is merely attached to the joint. Both have to be unlinked, so
    // the model must reach them through its joints' lists.
    a.changeModel(u);
    ASSERT_TRUE(a.attachJointNo(u, 1));
    ASSERT_TRUE(b.attachJointNo(u, 1));
    u->setModel(next);
    EXPECT_EQ(a.getParentJnt(), nullptr);
    EXPECT_EQ(b.getParentJnt(), nullptr);
    EXPECT_EQ(b.getPrevCns(), nullptr);
    for (u32 i = 0; i < u->getJointNum(); ++i) EXPECT_EQ(u->getJoint(i)->mpConstraint, nullptr);
    EXPECT_GE(a.removes, 1u);
    u->kill();
  }
  // The same resource again keeps the joints and the list.
  uModel* u = lineModel();
  ProbeConstraint a("a");
  ASSERT_TRUE(a.attachJointNo(u, 1));
  u->setModel(model);
  EXPECT_EQ(a.getParentJnt(), u->getJoint(1));
  // A model deleted outright leaves no constraint pointing into it.
  auto* loose = new uModel;
  loose->setModel(model);
  ASSERT_TRUE(a.attachJointNo(loose, 2));
  delete loose;
  EXPECT_EQ(a.getParentJnt(), nullptr);
}

TEST_F(ConstraintLife, SetModelMovesTheUnitAndSetResourceTakesOnlyConstraintResources) {
  // A kind whose update links to joint 1 of its model.
  struct Linking : ProbeConstraint {
    // setModel calls update() after storing the model, which makes the link; changeModel stores
    // the model without that call, and the checks below tell the two apart by the parent joint.
    void update() override { attachJointNo(getModel(), 1); }
  };
  uModel* first = lineModel();
  uModel* second = lineModel();
  Linking p;
  p.setModel(first);
  EXPECT_EQ(p.getParentJnt(), first->getJoint(1));
  p.setModel(second);
  EXPECT_EQ(first->getJoint(1)->mpConstraint, nullptr);
  EXPECT_EQ(p.getParentJnt(), second->getJoint(1));
  p.changeModel(second);  // the same one: removed, stored, not linked again
  EXPECT_EQ(p.getParentJnt(), nullptr);
  EXPECT_EQ(p.getModel(), second);
  p.changeModel(nullptr);
  EXPECT_EQ(p.getModel(), nullptr);

  rTestConstraint res;
  res.mPri = 0;  // a sort would put it first
  res.mID = 99;
  ProbeConstraint high("h"), low("l");
  high.setPri(5);
  ASSERT_TRUE(high.attachJoint(first->getJoint(2)));
  ASSERT_TRUE(low.attachJoint(first->getJoint(2)));
  low.setPri(1);
  ASSERT_EQ(listOf(first->getJoint(2)), "lh");
  // Copies priority and ID from the resource but leaves the list alone: high now has 0 and still
  // stands behind low with 1. Code that needs the order has to call setPri, which sorts.
  high.setResource(&res);
  EXPECT_EQ(high.getPri(), 0u);
  EXPECT_EQ(high.mID, 99u);
  EXPECT_EQ(listOf(first->getJoint(2)), "lh") << "stored without a sort";
  rNotConstraint other;
  // Neither a resource of another type nor null changes the values taken before.
  high.setResource(&other);
  high.setResource(nullptr);
  EXPECT_EQ(high.getPri(), 0u);
  high.setPri(3);
  high.mID = 12;
  // The opposite direction: the resource takes its values from the unit.
  res.setFromUnit(&high);
  EXPECT_EQ(res.mPri, 3u);
  EXPECT_EQ(res.mID, 12u);
  // The two base classes cannot be created through their type information, while the nested list
  // node can.
  EXPECT_EQ(rConstraint::DTI.newInstance(), nullptr);
  EXPECT_EQ(uConstraint::DTI.newInstance(), nullptr);
  KxObject* bare = uConstraint::cConstraint::DTI.newInstance();
  ASSERT_NE(bare, nullptr);
  auto* cns = static_cast<uConstraint::cConstraint*>(bare);
  EXPECT_EQ(cns->getUnit(), nullptr);
  EXPECT_EQ(cns->getNext(), nullptr);
  EXPECT_EQ(cns->getDependNum(), 0u);
  // A node without a unit has nothing to pass the call on to, so apply must simply return.
  cns->apply(first->getJoint(0), first);
  delete bare;
}

TEST(ConstraintProperties, ListedInOrderWithTheirAttributeBits) {
  struct Entry {
    const char* name;
    u16 type, flags;
  };
  // The order of this table matters, since the entries are compared one after another as they were
  // registered.
  const Entry unit[] = {
      {"Pri", KX_PROP_U32, 0x80},          {"mID", KX_PROP_U32, 0},
      {"mpPrevCns", KX_PROP_CLASSREF, 0x13}, {"mpNextCns", KX_PROP_CLASSREF, 0x13},
      {"mpParentJnt", KX_PROP_CLASSREF, 0x13}, {"update", KX_PROP_EVENT, 0xA},
      {"remove", KX_PROP_EVENT, 0xA},      {"mEnable", KX_PROP_BOOL, 0},
      {"mBlend", KX_PROP_F32, 0},          {"mBlendSpeed", KX_PROP_F32, 0},
      {"mBlendWeight", KX_PROP_F32, 0x1},  {"mpModel", KX_PROP_CLASSREF, 0x90},
  };
  ProbeConstraint p;
  KxPropertyList list;
  p.registerProperties(&list);
  KxPropertyList base;
  // The qualified call bypasses the override and lists the base class's entries alone.
  p.cUnit::registerProperties(&base);
  // The base entries come first, so their count is the index of the first entry that the
  // constraint adds.
  KxProperty* e = list.getProperty(base.getCount());
  for (const Entry& want : unit) {
    ASSERT_NE(e, nullptr) << want.name;
    EXPECT_STREQ(e->getName(), want.name);
    EXPECT_EQ(e->getType(), want.type) << want.name;
    EXPECT_EQ(e->getFlags(), want.flags) << want.name;
    e = e->getNewer();
  }
  // The list ends right after the table, so a property added to the class needs a row here too.
  EXPECT_EQ(e, nullptr);
  rTestConstraint res;
  list.clear();
  res.registerProperties(&list);
  KxProperty* pri = list.findProperty("mPri");
  ASSERT_NE(pri, nullptr);
  ASSERT_NE(pri->getNewer(), nullptr);
  EXPECT_STREQ(pri->getNewer()->getName(), "mID");
  list.clear();
  p.getCns()->registerProperties(&list);
  ASSERT_EQ(list.getCount(), 1u);
  EXPECT_STREQ(list.getFirst()->getName(), "mpParent");
  EXPECT_EQ(list.getFirst()->getFlags(), 0x2);
}

TEST_F(ConstraintLife, RefJointMatrixIsTheReferenceLocalUnderTheCurrentParent) {
  uModel* u = lineModel();
  u->mPos = KxVector3{5, 0, 0};
  u->updateLocalMatrix();
  u->updateWorldMatrix();
  // Joint 1 stands where the motion put it; its reference local is one up.
  u->getJoint(0)->mWorldMatrix.m[3][2] = 3.0f;
  const KxMatrix child = uConstraint::getRefJointMatrix(u, 2);
  // The reference local is applied to the parent's current world matrix, so joint 2 comes out one
  // unit above wherever joint 1 is now.
  EXPECT_FLOAT_EQ(child.m[3][1], u->getJoint(1)->mWorldMatrix.m[3][1] + 1.0f);
  const KxMatrix root = uConstraint::getRefJointMatrix(u, 0);
  EXPECT_FLOAT_EQ(root.m[3][0], 5.0f) << "a root joint stands under the model";
  // Unknown numbers, numbers beyond the range and a null model all yield the identity, so callers
  // get a usable matrix but no sign that the joint was missing.
  EXPECT_EQ(uConstraint::getRefJointMatrix(u, 9), KxMatrix::IDENTITY);
  EXPECT_EQ(uConstraint::getRefJointMatrix(u, 300), KxMatrix::IDENTITY);
  EXPECT_EQ(uConstraint::getRefJointMatrix(nullptr, 0), KxMatrix::IDENTITY);
}

// An axis code holds the axis in its low two bits, 1 for X, 2 for Y and 3 for Z, and 4 reverses
// it. Code 6 is thus -Y: 6 & 3 = 2 and 6 & 4 is set, so the Y row points along -dir.
TEST(ConstraintAxisMatrix, BuildsARightHandedBasisForEveryAxisPair) {
  // The two vectors are neither unit length nor perpendicular (their dot product is -0.24), so the
  // function has to normalize and straighten them itself.
  const KxVector3 dir{0.3f, -2.0f, 0.5f}, up{0.2f, 0.4f, 1.0f};
  const KxVector4 t{1, 2, 3, 1};
  for (u32 d = 1; d <= 7; ++d)
    for (u32 u = 1; u <= 7; ++u) {
      // Skips code 4, which names no axis, and pairs on the same axis; 24 pairs remain. The
      // skipped kinds appear among the edge cases.
      if ((d & 3) == 0 || (u & 3) == 0 || (d & 3) == (u & 3)) continue;
      SCOPED_TRACE(std::to_string(d) + "," + std::to_string(u));
      KxMatrix m = KxMatrix::ZERO;
      uConstraint::makeAxisMatrix(&m, d, u, dir, up, t);
      const KxVector3 row[3] = {{m.m[0][0], m.m[0][1], m.m[0][2]},
                                {m.m[1][0], m.m[1][1], m.m[1][2]},
                                {m.m[2][0], m.m[2][1], m.m[2][2]}};
      const KxVector3 dv = (d & 4) ? -dir : dir, uv = (u & 4) ? -up : up;
      const KxVector3 along = row[(d & 3) - 1], lean = row[(u & 3) - 1];
      for (u32 k = 0; k < 3; ++k) EXPECT_NEAR(row[k].length(), 1.0f, 1e-6f);
      EXPECT_NEAR(along.dot(dv.normalized()), 1.0f, 1e-6f) << "the direction axis points along dir";
      EXPECT_NEAR(along.dot(lean), 0.0f, 1e-6f);
      // The up row must stay perpendicular to the direction, so it can only lean towards up; the
      // sign is checked, not equality.
      EXPECT_GT(lean.dot(uv), 0.0f) << "the up axis leans towards up";
      const KxVector3 z = row[0].cross(row[1]);
      EXPECT_NEAR(z.dot(row[2]), 1.0f, 1e-6f) << "X x Y = Z";
      for (u32 r = 0; r < 3; ++r) EXPECT_EQ(m.m[r][3], 0.0f);
      EXPECT_EQ(m.m[3][0], 1.0f);
      EXPECT_EQ(m.m[3][3], 1.0f);
    }
}

TEST(ConstraintAxisMatrix, EdgeCases) {
  // Filled with distinct values from 0.5 to 15.5, so any element that gets written by mistake
  // stands out.
  KxMatrix sentinel;
  for (u32 r = 0; r < 4; ++r)
    for (u32 c = 0; c < 4; ++c) sentinel.m[r][c] = f32(r * 4 + c) + 0.5f;
  struct Case {
    const char* what;
    u32 dir, up;
    KxVector3 d, u;
    KxMatrix want;
    bool fourthRow;  // the translation written
  };
  // The -Y axis along (0, -1, 0) puts +Y at (0, 1, 0), and with Z up the rotation is the identity.
  KxMatrix negY = KxMatrix::IDENTITY;
  negY.m[3][0] = 4, negY.m[3][1] = 5, negY.m[3][2] = 6, negY.m[3][3] = 1;
  // When direction and up span no plane there is no basis to build: the three rotation rows stay
  // as they were, yet the translation is still written.
  KxMatrix keptRows = sentinel;
  keptRows.m[3][0] = 4, keptRows.m[3][1] = 5, keptRows.m[3][2] = 6, keptRows.m[3][3] = 1;
  // The two kinds of failure differ. Usable axis codes with degenerate vectors still write the
  // fourth row, whereas bad codes leave the whole matrix untouched. Up code 5 with direction code
  // 1 is such a pair, since 5 & 3 = 1 names the same axis.
  const Case cases[] = {
      {"-Y along (0, -1, 0), +Z up", 6, 3, {0, -1, 0}, {0, 0, 1}, negY, true},
      {"dir parallel to up keeps the rotation rows", 2, 3, {0, 0, 2}, {0, 0, 1}, keptRows, true},
      {"a zero direction keeps the rotation rows", 1, 2, {0, 0, 0}, {0, 1, 0}, keptRows, true},
      {"direction axis 0", 0, 2, {1, 0, 0}, {0, 1, 0}, sentinel, false},
      {"up axis 4 (reversed nothing)", 1, 4, {1, 0, 0}, {0, 1, 0}, sentinel, false},
      {"the same axis twice", 1, 5, {1, 0, 0}, {0, 1, 0}, sentinel, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KxMatrix m = sentinel;
    uConstraint::makeAxisMatrix(&m, c.dir, c.up, c.d, c.u, KxVector4{4, 5, 6, 1});
    for (u32 r = 0; r < 4; ++r)
      for (u32 k = 0; k < 4; ++k) EXPECT_NEAR(m.m[r][k], c.want.m[r][k], 1e-6f) << r << "," << k;
  }
}

}  // namespace
