// The IK unit's solve on a model: the chain solves and limits, the
// pipeline's target, pole and guards, the ground probe and the write-back.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/constraint/uCnsIK.h"
#include "engine/framework/uCoord.h"
#include "tests/engine/constraint/ConstraintTestSupport.h"

namespace {

using kxtest::chainJoint;
using kxtest::ModBuilder;

KxVector3 posOf(const KxMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }
KxVector3 rowOf(const KxMatrix& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }
f32 dist(const KxVector3& a, const KxVector3& b) { return (a - b).length(); }

bool finiteMatrix(const KxMatrix& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!std::isfinite(m.m[i][j])) return false;
  return true;
}

// A leg hanging from a pelvis 30 up: hip 1 on it, knee 2 ten below, ankle 3
// ten below that, toe 4 five below the ankle; each bone along -Y.
ModBuilder leg() {
  ModBuilder m;
  m.joints = {chainJoint(0, 255, 30), chainJoint(1, 0, 0), chainJoint(2, 1, -10), chainJoint(3, 2, -10),
              chainJoint(4, 3, -5)};
  return m;
}

class IKSolve : public kxtest::ConstraintFixture {
 protected:
  void SetUp() override {
    ConstraintFixture::SetUp();
    legModel = load<rModel>(leg(), "model\\leg");
    ASSERT_NE(legModel, nullptr);
    unit = lineModel(legModel);
    ik = new uCnsIK;
    units->addUnit(19, ik, 0);
    ik->setModel(unit);
    ik->mUseScale = false;
  }
  void chain(std::initializer_list<s32> numbers) {
    s32 i = 0;
    for (s32 n : numbers) ik->setJntNo(ik->getJointInfo(i++), n);
    for (; i < 4; ++i) ik->setJntNo(ik->getJointInfo(i), -1);
  }
  // The motion's pose, then the pose with the constraints.
  void pose() {
    unit->updateLocalMatrix();
    unit->updateWorldMatrixEx(uModel::UPDATE_NO_CONSTRAINTS);
    for (u32 i = 0; i < 5; ++i) before[i] = unit->getJoint(i)->mWorldMatrix;
    unit->updateWorldMatrix();
  }
  void aimAt(const KxVector3& target) {
    ik->mManipulateEffectorPos = true;
    ik->mEffectorPos = target;
  }
  KxVector3 at(u32 joint) const { return posOf(unit->getJoint(joint)->mWorldMatrix); }
  const KxMatrix& world(u32 joint) const { return unit->getJoint(joint)->mWorldMatrix; }

  rModel* legModel = nullptr;
  uModel* unit = nullptr;
  uCnsIK* ik = nullptr;
  KxMatrix before[5];
};

TEST_F(IKSolve, TheMotionPoseIsALegAlongMinusY) {
  pose();
  EXPECT_NEAR(at(1).y, 30, 1e-5);
  EXPECT_NEAR(at(2).y, 20, 1e-5);
  EXPECT_NEAR(at(3).y, 10, 1e-5);
  EXPECT_NEAR(at(4).y, 5, 1e-5);
}

TEST_F(IKSolve, ThreeJointChainReachesFoldsAndStretches) {
  struct Case {
    const char* what;
    std::initializer_list<s32> joints;
    KxVector3 target;
    u32 effector;
    KxVector3 expected;  // where the effector ends
    bool outOfReach;
  };
  const Case cases[] = {
      {"within reach", {1, 2, 3}, {0, 15, 5}, 3, {0, 15, 5}, false},
      {"within reach, sideways", {1, 2, 3}, {8, 22, -3}, 3, {8, 22, -3}, false},
      {"exactly a + b: straight", {1, 2, 3}, {0, 10, 0}, 3, {0, 10, 0}, true},
      {"beyond reach: straight toward it", {1, 2, 3}, {0, 0, 0}, 3, {0, 10, 0}, true},
      {"below |a - b|: folded", {2, 3, 4}, {0, 17, 0}, 4, {0, 15, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chain(c.joints);
    aimAt(c.target);
    pose();
    EXPECT_LT(dist(at(c.effector), c.expected), 1e-3f);
    EXPECT_EQ((ik->getStatus() & uCnsIK::STATUS_OUT_OF_REACH) != 0, c.outOfReach);
    for (u32 i = 0; i < 5; ++i) EXPECT_TRUE(finiteMatrix(world(i))) << i;
  }
}

TEST_F(IKSolve, ReverseBendsTheKneeToTheOtherSide) {
  chain({1, 2, 3});
  aimAt({0, 15, 0});
  pose();
  const f32 forward = at(2).z;
  EXPECT_GT(std::fabs(forward), 5.0f);
  ik->getJointInfo(1)->mReverse = true;
  pose();
  EXPECT_NEAR(at(2).z, -forward, 1e-4);
  EXPECT_LT(dist(at(3), {0, 15, 0}), 1e-3f);
}

}  // namespace
