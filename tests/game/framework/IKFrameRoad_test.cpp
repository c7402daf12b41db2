// The bundle's IK chain on the game's main system: loaded through the
// resource manager onto an IK unit on the sample figure, the chain hangs on
// the figure's joints at the resource's priority and lets go when the unit is
// killed; on a model with a branch, an enabled effector target joint is
// computed before the chain's root.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/constraint/rCnsIK.h"
#include "engine/constraint/uCnsIK.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "game/framework/sAppUnit.h"
#include "tests/game/framework/BundleRoad.h"
#include "tools/builders/ModBuilder.h"

namespace {

// Each test puts a model unit and an IK unit on the main system through place, sets the chain up,
// runs frames and reads the joints back. The model comes either from the bundle or from bytes made
// by ModBuilder. IKFigureSolve adds a fixed setup and aim, which sets a target, runs the solver
// for two frames and returns the joint positions. The units are held by references that turn empty
// when a unit is gone, so TearDown can run after a test that killed one.
constexpr const char* kFigure = "chara\\sample\\figure";

// The priorities of the constraints in a joint's list, from its head.
std::vector<u32> listPriorities(const uModel::Joint* joint) {
  std::vector<u32> out;
  // The guard ends the walk after 64 entries, so a list linked into a circle gives a failed
  // comparison instead of a hang.
  u32 guard = 0;
  for (const uModel::Constraint* c = joint->mpConstraint; c && guard < 64; c = c->getNext(), ++guard)
    out.push_back(static_cast<const uConstraint*>(c->getUnit())->getPri());
  return out;
}

class IKFrameRoad : public kxtest::BundleRoad {
 protected:
  void TearDown() override {
    h.onGame([&] {
      if (ik) ik->kill();
      if (figure) figure->kill();
    });
    // A killed unit goes away during later frames, so some are run before the next test starts.
    h.frames(3);
  }
  // A model unit of `model` on line 18 and an IK unit on line 19.
  void place(rModel* model) {
    auto* u = new uModel;
    u->setModel(model);
    ASSERT_TRUE(sUnit::get()->addUnit(18, u, sAppUnit::MASK_STATIC));
    auto* unit = new uCnsIK;
    ASSERT_TRUE(sUnit::get()->addUnit(19, unit, sAppUnit::MASK_STATIC));
    // Set last, after both ASSERTs, so the two references are either both filled or both left as
    // they were.
    figure = u;
    ik = unit;
  }

  cUnitRef<uModel> figure;
  cUnitRef<uCnsIK> ik;
};

TEST_F(IKFrameRoad, TheFiguresChainHangsOnItsJointsAndLetsGoWhenKilled) {
  h.onGame([&] {
    sResource* resources = sResource::get();
    auto* model = static_cast<rModel*>(resources->requestResource(&rModel::DTI, kFigure, sResource::REQUEST_NOW));
    auto* res = static_cast<rCnsIK*>(resources->requestResource(&rCnsIK::DTI, kFigure, sResource::REQUEST_NOW));
    ASSERT_NE(model, nullptr);
    ASSERT_NE(res, nullptr) << "no ik at " << kFigure;
    place(model);
    model->release();
    ik->setResource(res);
    res->release();  // the unit holds it
    ik->setModel(figure);
  });
  h.frames(2);
  h.onGame([&] {
    uCnsIK* unit = ik;
    uModel* u = figure;
    ASSERT_TRUE(unit && u);
    const rCnsIK* res = static_cast<const rCnsIK*>(unit->getResource());
    ASSERT_NE(res, nullptr);
    EXPECT_STREQ(unit->getName(), kFigure);
    EXPECT_EQ(unit->getJointNum(), 3);
    EXPECT_EQ(unit->getParentJnt(), u->getJointFromNo(0));
    // Entry 0 is not in this loop: the chain's first joint is the unit's own parent joint, checked
    // above, while entries 1 and 2 carry a joint constraint each.
    for (s32 i = 1; i < 3; ++i) EXPECT_EQ(unit->getJointInfo(i)->mCnsJoint.getParentJnt(), u->getJointFromNo(i)) << i;
    // Comparing whole lists also shows that each joint has this one constraint and no second one.
    for (s32 no = 0; no < 3; ++no)
      EXPECT_EQ(listPriorities(u->getJointFromNo(no)), std::vector<u32>{res->mPri}) << no;
    EXPECT_EQ(unit->getPri(), 1200u);
    unit->kill();
    // Checked in the same block as the kill: the constraints leave the joints at once, not when
    // the unit itself is removed some frames later.
    for (s32 no = 0; no < 5; ++no) EXPECT_EQ(u->getJointFromNo(no)->mpConstraint, nullptr) << no;
  });
  h.frames(3);
  h.onGame([&] {
    EXPECT_EQ(ik.get(), nullptr) << "the killed unit is gone";
    for (s32 no = 0; no < 5; ++no) EXPECT_EQ(figure->getJointFromNo(no)->mpConstraint, nullptr) << no;
  });
}

TEST_F(IKFrameRoad, AnEffectorTargetOnABranchIsComputedBeforeTheRoot) {
  // A chain 1-2-3 under the root 0, and joint 4 on a branch of its own.
  kxtest::ModBuilder m;
  for (u8 j = 0; j < 5; ++j) {
    kxtest::ModJoint joint;
    joint.number = j;
    // Gives the parents 255, 0, 1, 2, 0 for joints 0 to 4, where 255 marks the root.
    joint.parent = j == 0 ? u8(255) : j == 4 ? u8(0) : u8(j - 1);
    joint.offset = {0, 1, 0};
    // Element 13 is row 3, column 1 of a matrix stored by rows, the y translation, so it agrees
    // with the offset above.
    joint.local[13] = 1;
    m.joints.push_back(joint);
  }
  const std::vector<u8> bytes = m.build();
  // Turns a joint number into its index through the joint map, then finds that index's place in
  // the calculation order. With five joints the places are 0 to 4, so 99 means the joint was not
  // found.
  auto position = [&](u32 jointNo) {
    return h.onGameValue([&] {
      uModel* u = figure;
      const u32 index = u->getJointMap()[jointNo];
      for (u32 k = 0; k < u->getJointNum(); ++k)
        if (u->getCalcOrder()[k] == index) return k;
      return 99u;
    });
  };
  h.onGame([&] {
    KxMemoryStream in(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
    auto* model = static_cast<rModel*>(sResource::get()->loadFromStream(&in, &rModel::DTI, "model\\ikbranch", 2));
    ASSERT_NE(model, nullptr);
    place(model);
    model->release();
    ik->setModel(figure);
    figure->updateJointDependency();
  });
  h.frames(2);
  // The starting order, joint 1 before joint 4, is checked first so that the reversed order below
  // can be put down to the effector target.
  EXPECT_LT(position(1), position(4));
  h.onGame([&] {
    ik->setEffectorTargetJointNo(4);
    ik->mEffectorTargetModelEnable = true;
    // The order is worked out again here, so the target's number and its enable flag must be set
    // before this call.
    figure->updateJointDependency();
  });
  h.frames(2);
  EXPECT_LT(position(4), position(1));
}

// Row 3 holds the translation; rows 0 to 2 are the axes.
KxVector3 posOf(const KxMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }
f32 dist(const KxVector3& a, const KxVector3& b) { return (a - b).length(); }

// The figure with the bundle's chain (hips, spine, head), its head aimed by hand.
class IKFigureSolve : public IKFrameRoad {
 protected:
  void SetUp() override {
    IKFrameRoad::SetUp();
    // Without a started game there is nothing to place units on, so the setup stops here.
    if (notStarted()) return;
    h.onGame([&] {
      sResource* resources = sResource::get();
      auto* model = static_cast<rModel*>(resources->requestResource(&rModel::DTI, kFigure, sResource::REQUEST_NOW));
      auto* res = static_cast<rCnsIK*>(resources->requestResource(&rCnsIK::DTI, kFigure, sResource::REQUEST_NOW));
      ASSERT_TRUE(model && res);
      place(model);
      model->release();
      ik->setResource(res);
      res->release();
      ik->setModel(figure);
      ik->mManipulateEffectorPos = true;
    });
  }
  // Aims the head, runs two frames and gives the chain's joint positions.
  std::vector<KxVector3> aim(const KxVector3& target) {
    h.onGame([&] { ik->mEffectorPos = target; });
    h.frames(2);
    return h.onGameValue([&] {
      std::vector<KxVector3> out;
      for (s32 no = 0; no < 3; ++no) out.push_back(posOf(figure->getJointFromNo(no)->mWorldMatrix));
      return out;
    });
  }
  u32 status() { return h.onGameValue([&] { return ik->getStatus(); }); }
};

TEST_F(IKFigureSolve, TheHeadReachesItsTargetAndStretchesTowardOneOutOfReach) {
  // The expected direction below puts the hips at (0, 1, 0). This target is then (0.3, 0.6, 0.2)
  // away, a length of 0.7, within the 0.9 of the two bones; the later one is about 1.41 away,
  // beyond it.
  const KxVector3 target{0.3f, 1.6f, 0.2f};
  std::vector<KxVector3> p = aim(target);
  EXPECT_LT(dist(p[2], target), 1e-3f);
  EXPECT_EQ(status() & uCnsIK::STATUS_OUT_OF_REACH, 0u);
  EXPECT_NEAR(dist(p[1], p[0]), 0.4f, 1e-4);

  p = aim({1, 2, 0});
  EXPECT_EQ(status() & uCnsIK::STATUS_OUT_OF_REACH, u32(uCnsIK::STATUS_OUT_OF_REACH));
  const KxVector3 n = KxVector3{1, 1, 0}.normalized();
  EXPECT_LT(dist(p[1], p[0] + n * 0.4f), 1e-3f) << "straight toward the target";
  EXPECT_LT(dist(p[2], p[0] + n * 0.9f), 1e-3f);
}

TEST_F(IKFigureSolve, TheHeadIsLiftedOntoTheRoomsFloorAndLaidFlat) {
  s32 handle = -1;
  h.onGame([&] {
    handle = kxtest::registerRoom();
    ik->mCollisionEnable = true;
    ik->mHeelOffset = 0.5f;
    ik->mHeelHeight = 1.0f;
  });
  ASSERT_GE(handle, 0);
  h.frames(2);
  const std::vector<KxVector3> p = aim({0.2f, -0.5f, 0.3f});
  // The whole status is compared, so this also shows that the out-of-reach bit is clear.
  EXPECT_EQ(status(), u32(uCnsIK::STATUS_ON_GROUND | uCnsIK::STATUS_NEAR_GROUND | uCnsIK::STATUS_FIT_TO_GROUND));
  // The target's height of -0.5 is raised to 0.5, the heel offset over a floor at height 0, while
  // x and z stay.
  EXPECT_LT(dist(p[2], {0.2f, 0.5f, 0.3f}), 1e-3f) << "heel offset above the floor";
  const KxVector3 up = h.onGameValue([&] {
    const KxMatrix& m = figure->getJointFromNo(2)->mWorldMatrix;
    return KxVector3{m.m[1][0], m.m[1][1], m.m[1][2]}.normalized();
  });
  EXPECT_LT(dist(up, {0, 1, 0}), 1e-3f) << "the head's Y axis on the floor's normal";
  h.onGame([&] { sCollision::get()->unregistSbc(handle); });
}

TEST_F(IKFrameRoad, AFourJointChainOnABuiltModelBendsItsMiddleJointsOneWay) {
  kxtest::ModBuilder m;
  for (u8 j = 0; j < 5; ++j) {
    kxtest::ModJoint joint;
    joint.number = j;
    joint.parent = j == 0 ? u8(255) : u8(j - 1);
    joint.offset = {0, 1, 0};
    joint.local[13] = 1;
    m.joints.push_back(joint);
  }
  const std::vector<u8> bytes = m.build();
  h.onGame([&] {
    KxMemoryStream in(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
    auto* model = static_cast<rModel*>(sResource::get()->loadFromStream(&in, &rModel::DTI, "model\\ikfour", 2));
    ASSERT_NE(model, nullptr);
    place(model);
    model->release();
    ik->setModel(figure);
    // The built model has no IK resource, so the four chain entries are given joints 0 to 3 by
    // hand, after setModel.
    for (s32 i = 0; i < 4; ++i) ik->setJntNo(ik->getJointInfo(i), i);
    ik->mDir = 1, ik->mUp = 2;
    ik->mManipulateEffectorPos = true;
  });
  // From the root's local position (0, 1, 0) the farthest target is about 2.01 away, within three
  // bones of length 1. The z values change sign, so the chain is asked to reach to both sides.
  const KxVector3 targets[] = {{0.5f, 2, 1}, {0, 2.5f, -1}, {1, 1.5f, 0.5f}, {0, 3, 0.2f}};
  for (const KxVector3& t : targets) {
    h.onGame([&] { ik->mEffectorPos = t; });
    h.frames(2);
    h.onGame([&] {
      EXPECT_EQ(ik->getJointNum(), 4);
      const uCnsIK::JointInfo* e = ik->getJointInfo(0);
      for (u32 i = 1; i <= 2; ++i) {
        const KxMatrix &a = e[i].mSolvedFrame, &b = e[i - 1].mSolvedFrame;
        // The part of this joint's X axis along the Y axis of the joint before it, which is the
        // sine of the bend about Z. A bend of -30 degrees gives -0.5 and passes, +30 gives 0.5 and
        // fails; the tolerance allows a straight joint.
        const f32 y = a.m[0][0] * b.m[1][0] + a.m[0][1] * b.m[1][1] + a.m[0][2] * b.m[1][2];
        EXPECT_LE(y, 1e-4f) << "joint " << i << " bends against its direction";
      }
      EXPECT_LT(dist(posOf(figure->getJointFromNo(3)->mWorldMatrix), t), 1e-3f);
    });
  }
}

}  // namespace
