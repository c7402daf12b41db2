// The joint group on real model units: its elements follow the model's
// joints, a dying or deleted model detaches it, the motion-sequence rule
// switches it by the bits a playing motion reaches, the copies with their
// flags, the unique ids with a refused allocation, and its object file.
#include "engine/collision/cGeometryJointGroup.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/collision/cScrCommonFilter.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "engine/geometry/KxGeometry.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "tests/engine/collision/CollisionObjectFile.h"
#include "tests/engine/model/ModelTestSupport.h"
#include "tests/support/KxTestAllocator.h"
#include "tests/support/KxTestFileRoot.h"

using nCollision::cGeometry;
using nCollision::cGeometryJoint;
using nCollision::cGeometryJointGroup;
using nCollision::cMotionSequenceSupport;

namespace {

class JointGroupTest : public kxtest::ModelUnitFixture {
 protected:
  // The member root already exists when this body runs, and the constructor comes before SetUp(),
  // so every load there finds the test's own directory.
  JointGroupTest() { resourceRoot = root.path(); }
  void SetUp() override {
    ModelUnitFixture::SetUp();
    frame();  // the first frame has no delta time
    // Joint 1 at the model, joint 2 one above it.
    kxtest::ModBuilder b;
    b.joints = {kxtest::chainJoint(1, 255, 0), kxtest::chainJoint(2, 0, 1)};
    model = load<rModel>(b, "model\\joint_group");
    ASSERT_NE(model, nullptr);
    // Bit 0x4 in frames 5 and 6 of a 20-frame motion.
    kxtest::LmtMotion m;
    m.frameCount = 20;
    m.loopFrame = 0;
    m.events = true;
    // Each pair is a bit pattern and the number of frames it holds. The first covers frames 0 to
    // 4, the second 5 and 6, the third 7 to 19, and 5 + 2 + 13 gives the 20 frames of the motion.
    m.eventGroups[0] = {{0x1, 5}, {0x4, 2}, {0x2, 13}};
    kxtest::LmtBuilder lmt;
    lmt.motions.push_back(m);
    list = load<rMotionList>(lmt, "motion\\joint_group");
    ASSERT_NE(list, nullptr);
  }
  // The unit is handed to the unit list, so a test ends it with kill() and never deletes it. Only
  // the position is written here; tests run gameFrame() before they read anything placed by the
  // joints.
  uModel* addModel(const KxVector3& at, bool withList = false) {
    auto* u = new uModel;
    units->addUnit(0, u, 0);
    u->setModel(model);
    if (withList) u->setMotionList(list, 0);
    u->mPos = at;
    return u;
  }
  // A capsule from joint 1 to joint 2 and a sphere on joint 2.
  static void fillGroup(cGeometryJointGroup& g) {
    KxGeomCapsule c;
    // Both ends lie at the origin, so whatever distance the world capsule shows between them comes
    // from the two joints.
    c.mCapsule = {KxVector3(0, 0, 0), KxVector3(0, 0, 0), 0.25f};
    KxGeomSphere s;
    s.mSphere = {0, 0, 0, 0.5f};
    // The shapes are locals of this function, so the group has to hold copies; references would
    // dangle as soon as it returns. The returned index is the element's slot, which the loop below
    // and the tests rely on.
    ASSERT_EQ(g.addGeometry(&c, cGeometry::SET_COPY), 0);
    ASSERT_EQ(g.addGeometry(&s, cGeometry::SET_COPY), 1);
    for (u32 i = 0; i < 2; ++i) {
      cGeometryJoint* e = g.getJointElement(i);
      e->mAttachMode = 2;  // carried by the joint matrices
      // Element 0 runs from joint 1 to joint 2, while element 1 has joint 2 in both places.
      e->mJointNo[0] = i == 0 ? 1 : 2;
      e->mJointNo[1] = 2;
    }
  }

  KxTestFileRoot root;
  rModel* model = nullptr;
  rMotionList* list = nullptr;
};

}  // namespace

TEST_F(JointGroupTest, TheElementsFollowTheJointsOfTheModel) {
  uModel* m = addModel({3, 0, 0});
  // The frame brings the joint matrices to the position that addModel() has just written.
  gameFrame();
  cGeometryJointGroup g;
  fillGroup(g);
  g.setAttachModel(m);
  EXPECT_EQ(g.getJointElement(0)->getAttachModel(), m);
  g.update();
  // Both pointers are kept across the second update() below, so the group has to move these world
  // shapes in place and not replace them.
  auto* capsule = static_cast<KxGeomCapsule*>(g.getElementAttachGeometry(0));
  auto* sphere = static_cast<KxGeomSphere*>(g.getElementAttachGeometry(1));
  ASSERT_NE(capsule, nullptr);
  ASSERT_NE(sphere, nullptr);
  // Joint 1 stands at (3, 0, 0) and joint 2 at (3, 1, 0), so the capsule spans the two and the
  // sphere sits on the upper one.
  EXPECT_NEAR(capsule->mCapsule.p0.x, 3.0f, 1e-5f);
  EXPECT_NEAR(capsule->mCapsule.p1.y, 1.0f, 1e-5f);
  EXPECT_NEAR(sphere->mSphere.y, 1.0f, 1e-5f);
  // The sphere decides both limits: 3 - 0.5 = 2.5 against the capsule's 2.75, and 1 + 0.5 = 1.5
  // against its 1.25.
  EXPECT_NEAR(g.BoundingAABB.minpos.x, 2.5f, 1e-5f);
  EXPECT_NEAR(g.BoundingAABB.maxpos.y, 1.5f, 1e-5f);
  // Joint 2 moves to (-4, 3, 0), one above the new position of the model.
  m->mPos = KxVector3(-4, 2, 0);
  gameFrame();
  g.update();
  EXPECT_NEAR(sphere->mSphere.x, -4.0f, 1e-5f);
  EXPECT_NEAR(sphere->mSphere.y, 3.0f, 1e-5f);
  // setupElement gives an element the model and a free object of the group's class.
  g.mGeometryFreeObjectDTI.setTargetDTI(&nCollision::cScrCommonFilter::DTI);
  KxGeomSphere s;
  s.mSphere = {0, 0, 0, 1};
  const s32 third = g.addGeometry(&s, cGeometry::SET_COPY);
  // This element joined after setAttachModel(), so the call has to work for an element that was
  // not there when the model was attached.
  g.setupElement(u32(third));
  EXPECT_EQ(g.getJointElement(u32(third))->getAttachModel(), m);
  ASSERT_NE(g.getElementFreeObject(u32(third)), nullptr);
  EXPECT_EQ(g.getElementFreeObject(u32(third))->getDTI(), &nCollision::cScrCommonFilter::DTI);
  g.setupElement(9);  // no element: nothing
}

TEST_F(JointGroupTest, ADyingOrDeletedModelDetachesTheGroup) {
  // The first pass looks at a unit that has been killed but has had no further frame; the second
  // lets frames run until the unit is gone. The group must let go in both.
  for (bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "deleted" : "dying");
    uModel* m = addModel({3, 0, 0});
    gameFrame();
    cGeometryJointGroup g;
    fillGroup(g);
    g.setAttachModel(m);
    // The model plays no motion, and an active rule without a motion list reads as off. Switching
    // the rule off keeps it from deciding the outcome of this test.
    g.createMotionSequenceSupport(true)->mFlgActive = false;
    g.update();
    m->kill();
    if (deleted) {
      // The frames give the unit list time to delete the killed unit. From here on m must not be
      // dereferenced.
      for (int f = 0; f < 4; ++f) gameFrame();
    }
    g.update();  // reads nothing of the unit once it is gone
    EXPECT_EQ(g.getAttachModel(), nullptr);
    EXPECT_EQ(g.getJointElement(0)->getAttachModel(), nullptr);
    EXPECT_EQ(g.getJointElement(1)->getAttachModel(), nullptr);
    auto* sphere = static_cast<KxGeomSphere*>(g.getElementAttachGeometry(1));
    EXPECT_EQ(sphere->mSphere.x, 0.0f) << "back to the local shape";
  }
}

// Each row plays the motion on a new unit with a new group, so no sequence state carries over from
// one speed to the next.
TEST_F(JointGroupTest, RuleTwoTurnsTheGroupOnWhileItsBitIsCurrentOrPassed) {
  struct Row {
    const char* name;
    f32 speed;
    int updates;
    std::vector<int> on;  // the updates after which the group is active
  } rows[] = {
      // Frames 1, 2, ...: bit 0x4 is current at 5 and 6 and passed on the way to 7.
      {"one frame a step", 1, 9, {5, 6, 7}},
      // Frames 4, 8, 12, 16: the step to 8 passes frames 5 and 6.
      {"a step over the bit", 4, 4, {2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    uModel* m = addModel({0, 0, 0}, true);
    // The motion is looked up in the list that addModel() attached, which is why the unit is
    // created with its list here.
    ASSERT_TRUE(m->setMotion(0, 0x0000, 0, 0, 0, row.speed));
    cGeometryJointGroup g;
    fillGroup(g);
    g.setAttachModel(m);
    cMotionSequenceSupport* rule = g.createMotionSequenceSupport(true);
    EXPECT_EQ(rule->Rule, 2u);
    // Only the target is set by hand; the current bits come from the playing motion through
    // update().
    rule->mTargetSequenceBit = 0x4;
    std::vector<int> on;
    for (int n = 1; n <= row.updates; ++n) {
      // The frame advances the motion first and update() then reads it, so update n sees the
      // motion at frame n times the speed.
      gameFrame();
      g.update();
      if (g.isActive()) on.push_back(n);
    }
    EXPECT_EQ(on, row.on);
    // Without this the unit would live on and run in the frames of the next row.
    m->kill();
  }
}

// The target 0x6 is made of bits 0x2 and 0x4. In these rows rule 1 wants both bits, rule 2 at
// least one, rule 3 is met when one is absent, and rule 4 when neither is there. The numbers 0 and
// 9 are met even with no bit in common.
TEST(MotionSequenceSupportTest, TheRulesCompareTargetAndNow) {
  struct Row {
    u32 rule, target, now;
    bool met;
  } rows[] = {
      {1, 0x6, 0x6, true}, {1, 0x6, 0x2, false}, {2, 0x6, 0x2, true}, {2, 0x6, 0x1, false},
      {3, 0x6, 0x2, true}, {3, 0x6, 0x6, false}, {4, 0x6, 0x1, true}, {4, 0x6, 0x2, false},
      {0, 0x6, 0x1, true}, {9, 0x6, 0x1, true},
  };
  for (const Row& row : rows) {
    cMotionSequenceSupport s;
    s.Rule = row.rule;
    s.mTargetSequenceBit = row.target;
    s.mNowSequenceBit = row.now;
    EXPECT_EQ(s.isRuleMet(), row.met) << row.rule << " " << row.now;
    // A rule that is switched off counts as met, also in the rows that have just failed, so it
    // never holds a group back.
    s.mFlgActive = false;
    EXPECT_TRUE(s.isRuleMet());
  }
  // Without a model, its first motion list, or with a layer or page out of range: off.
  cMotionSequenceSupport s;
  EXPECT_FALSE(s.updateSequence(nullptr));
  uModel bare;
  EXPECT_FALSE(s.updateSequence(&bare));
  s.mFlgActive = false;
  // The same unit that failed above now passes, because an inactive rule needs no motion to look
  // at.
  EXPECT_TRUE(s.updateSequence(&bare));
}

TEST_F(JointGroupTest, CopyFromTakesShapesJointsAndFreeWordsByItsFlags) {
  uModel* m = addModel({0, 0, 0});
  gameFrame();
  cGeometryJointGroup source;
  fillGroup(source);
  KxGeomSphere s;
  s.mSphere = {0, 2, 0, 0.75f};
  source.addGeometry(&s, cGeometry::SET_COPY);
  // The values 10, 11 and 12 differ per element, so a copy that mixed up the elements would show.
  for (u32 i = 0; i < 3; ++i) source.getJointElement(i)->Free2 = 10 + i;
  source.setAttachModel(m);
  source.mpFreeObject = new nCollision::cScrCommonFilter;
  source.resizeUniqueID(2);
  source.setUniqueID(77, 1);
  cMotionSequenceSupport* rule = source.createMotionSequenceSupport(true);
  rule->Rule = 4;
  rule->mTargetSequenceBit = 0x8;
  // The current bits are set to a value other than 0 so that the 0 expected in the copy proves
  // they are left behind.
  rule->mNowSequenceBit = 0x8;

  cGeometryJointGroup deep;
  // With all three flags set the copy takes the shapes, the joint settings and the free words.
  deep.copyFrom(&source, true, true, true);
  ASSERT_EQ(deep.getGeometryNum(), 3u);
  for (u32 i = 0; i < 3; ++i) {
    const cGeometryJoint* e = deep.getJointElement(i);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->getGeometry(), nullptr) << i;
    EXPECT_EQ(e->getGeometry()->getType(), source.getGeometry(i)->getType());
    EXPECT_EQ(e->mJointNo[0], source.getJointElement(i)->mJointNo[0]);
    EXPECT_EQ(e->Free2, 10 + i);
  }
  EXPECT_EQ(static_cast<const KxGeomSphere*>(deep.getGeometry(2))->mSphere.r, 0.75f);
  // The unit is shared by both groups, whereas the free object below is a second instance.
  EXPECT_EQ(deep.getAttachModel(), m);
  ASSERT_NE(deep.getFreeObject(), nullptr);
  EXPECT_NE(deep.getFreeObject(), source.getFreeObject());
  EXPECT_EQ(deep.getUniqueIDNum(), 2u);
  EXPECT_EQ(deep.getUniqueID(1), 77u);
  ASSERT_NE(deep.getMotionSequenceSupport(), nullptr);
  EXPECT_EQ(deep.getMotionSequenceSupport()->Rule, 4u);
  EXPECT_EQ(deep.getMotionSequenceSupport()->mTargetSequenceBit, 0x8u);
  // The current bits describe a motion in progress, so the copy starts without them, while the
  // rule number and target come across.
  EXPECT_EQ(deep.getMotionSequenceSupport()->mNowSequenceBit, 0u);

  // copy alone: elements of the element class, their contents not copied.
  cGeometryJointGroup shallow;
  shallow.copy(&source);
  ASSERT_EQ(shallow.getGeometryNum(), 3u);
  for (u32 i = 0; i < 3; ++i) {
    ASSERT_NE(shallow.getJointElement(i), nullptr);
    EXPECT_EQ(shallow.getGeometry(i), nullptr);
    EXPECT_EQ(shallow.getJointElement(i)->Free2, 0u);
  }
  EXPECT_NE(shallow.getFreeObject(), nullptr) << "copy takes the free object";

  // Without a rule in the source, the copy's rule is switched off.
  cGeometryJointGroup ruleless;
  // The rule object made by the earlier copy stays and is only deactivated, so the group is no
  // longer limited by it. The two ids go too, as the source has none.
  deep.copyFrom(&ruleless, false, false, false);
  ASSERT_NE(deep.getMotionSequenceSupport(), nullptr);
  EXPECT_FALSE(deep.getMotionSequenceSupport()->mFlgActive);
  EXPECT_EQ(deep.getUniqueIDNum(), 0u);
  m->kill();
}

TEST(GeometryJointGroupTest, ARefusedUniqueIdAllocationLeavesNoIds) {
  cGeometryJointGroup g;
  g.resizeUniqueID(3);
  g.setUniqueID(5, 2);
  EXPECT_EQ(g.getUniqueID(2), 5u);
  g.setUniqueID(6, 3);  // past the count: nothing
  // Reading past the count gives 0, the same answer as for a group without ids.
  EXPECT_EQ(g.getUniqueID(3), 0u);
  // The old block goes back to the allocator it came from before the swap.
  g.resizeUniqueID(0);
  EXPECT_EQ(g.getUniqueIDNum(), 0u);
  KxTestAllocator failing;
  failing.fail = true;
  // The id block is drawn from the allocator of the group's own category, so replacing that one is
  // enough to refuse it.
  const u32 category = cGeometryJointGroup::DTI.getCategory();
  KxAllocator* saved = gKxMemoryRoot->getCategoryAllocator(category);
  gKxMemoryRoot->setCategoryAllocator(category, &failing);
  g.resizeUniqueID(0x40000000);
  // The allocator must be restored before the test ends. Locals die in reverse order, so the
  // failing one is gone before g is destroyed, and the memory root would keep a pointer to it.
  gKxMemoryRoot->setCategoryAllocator(category, saved);
  // This shows that the request reached the allocator and was refused there, not turned away
  // earlier because of its size.
  EXPECT_GT(failing.allocations, 0);
  EXPECT_EQ(g.getUniqueIDNum(), 0u);
  EXPECT_EQ(g.getUniqueID(0), 0u);
  // With no block behind the ids the write has to be dropped; the test only needs the call to
  // return.
  g.setUniqueID(1, 0);
}

TEST_F(JointGroupTest, AnObjectFileKeepsTheElementsAndTheRule) {
  cGeometryJointGroup g;
  fillGroup(g);
  g.mID = 12;
  g.Free1 = 3;
  g.resizeUniqueID(2);
  g.setUniqueID(41, 0);
  g.setUniqueID(42, 1);
  cMotionSequenceSupport* rule = g.createMotionSequenceSupport(true);
  rule->Rule = 1;
  rule->SequencePageNo = 2;
  rule->mTargetSequenceBit = 0x10;
  // The group is written out and read into a new object, so all that is checked below has gone
  // through the file.
  const std::unique_ptr<cGeometryJointGroup> back = kxtest::throughObjectFile(g);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->getGeometryNum(), 2u);
  ASSERT_NE(back->getJointElement(0), nullptr);
  ASSERT_NE(back->getGeometry(0), nullptr);
  EXPECT_EQ(back->getGeometry(0)->getType(), u32(KX_GEOM_CAPSULE));
  EXPECT_EQ(static_cast<const KxGeomSphere*>(back->getGeometry(1))->mSphere.r, 0.5f);
  // Element 1 is the sphere, whose first joint fillGroup() set to 2.
  EXPECT_EQ(back->getJointElement(1)->mJointNo[0], 2u);
  EXPECT_EQ(back->mID, 12u);
  EXPECT_EQ(back->Free1, 3u);
  EXPECT_EQ(back->getUniqueIDNum(), 2u);
  EXPECT_EQ(back->getUniqueID(1), 42u);
  ASSERT_NE(back->getMotionSequenceSupport(), nullptr);
  EXPECT_EQ(back->getMotionSequenceSupport()->Rule, 1u);
  EXPECT_EQ(back->getMotionSequenceSupport()->SequencePageNo, 2u);
  EXPECT_EQ(back->getMotionSequenceSupport()->mTargetSequenceBit, 0x10u);
}
