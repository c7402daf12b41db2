// The IK unit's solve on a model: the chain solves and limits, the
// pipeline's target, pole and guards, the ground probe and the write-back.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/constraint/nCnsIKMath.h"
#include "engine/constraint/uCnsIK.h"
#include "engine/core/KxStream.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uCoord.h"
#include "tests/engine/collision/SbcTestMesh.h"
#include "tests/engine/constraint/ConstraintTestSupport.h"
#include "tools/builders/SbcBuilder.h"

namespace {

using kxtest::chainJoint;
using kxtest::ModBuilder;

// Matrices use row vectors: row 3 holds the position and rows 0 to 2 hold the axes.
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

// Puts one leg model and one IK unit on it, without scale. A test picks the joints with chain(),
// sets a target and calls pose(), then reads the joints through at() or world(). before[] holds
// the same frame's pose without constraints.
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
    // Slots without a number get -1, so three numbers give the three-joint solve and four the
    // four-joint one. Calling it again fully replaces the earlier chain.
    s32 i = 0;
    for (s32 n : numbers) ik->setJntNo(ik->getJointInfo(i++), n);
    for (; i < 4; ++i) ik->setJntNo(ik->getJointInfo(i), -1);
  }
  // The motion's pose, then the pose with the constraints.
  void pose() {
    // Local matrices are rebuilt first so that every call starts from the motion. The first world
    // pass skips the constraints and is kept in before[]; the second runs the IK on the same
    // locals.
    unit->updateLocalMatrix();
    unit->updateWorldMatrixEx(uModel::UPDATE_NO_CONSTRAINTS);
    for (u32 i = 0; i < 5; ++i) before[i] = unit->getJoint(i)->mWorldMatrix;
    unit->updateWorldMatrix();
  }
  void aimAt(const KxVector3& target) {
    // Without this flag the solve takes the target from the motion's pose and the position set
    // here would be lost.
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

// The numbers the other tests build on: the hip at 30, then two bones of 10 and one of 5 straight
// down.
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
  // Chain 1, 2, 3 starts at y = 30 with bones 10 + 10, so its reach is 20. The target (0, 0, 0) is
  // 30 away and the ankle stops at 30 - 20 = 10; a distance of exactly 20 already sets the status.
  // Chain 2, 3, 4 starts at y = 20 with bones 10 and 5 and cannot come nearer than 10 - 5 = 5: a
  // target 3 away leaves the toe at 15 without the status.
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

TEST_F(IKSolve, AScaledLegKeepsItsScaleAndReachesWithIt) {
  chain({1, 2, 3});
  ik->mUseScale = true;
  // Scaling the hip doubles both bones, so the ankle hangs at 30 - 40 = -10.
  unit->getJoint(1)->mScale = KxVector3{2, 2, 2};
  pose();
  ASSERT_NEAR(at(3).y, -10, 1e-4) << "the motion's leg is twice as long";
  // This target is about 26.2 from the hip: out of range for the unscaled 20, in range for the
  // scaled 40. Reaching it proves the solve uses the scaled lengths.
  aimAt({0, 5, 8});
  pose();
  EXPECT_FLOAT_EQ(ik->getChainScale(), 2);
  EXPECT_LT(dist(at(3), {0, 5, 8}), 1e-3f);
  // Each axis keeps length 2, so the solved frames are written back with the scale and not as pure
  // rotations.
  for (u32 j = 1; j <= 3; ++j)
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(rowOf(world(j), r).length(), 2, 1e-4) << j << " row " << r;
}

TEST_F(IKSolve, ReverseBendsTheKneeToTheOtherSide) {
  chain({1, 2, 3});
  // The target is 15 below the hip, which with two bones of 10 puts the knee sqrt(100 - 7.5 *
  // 7.5), about 6.6, to one side. Reversing has to mirror that z and leave the ankle in place.
  aimAt({0, 15, 0});
  pose();
  const f32 forward = at(2).z;
  EXPECT_GT(std::fabs(forward), 5.0f);
  ik->getJointInfo(1)->mReverse = true;
  pose();
  EXPECT_NEAR(at(2).z, -forward, 1e-4);
  EXPECT_LT(dist(at(3), {0, 15, 0}), 1e-3f);
}

// A frame whose X axis points at `angle` degrees in the XY plane, tilted
// out of it by `lift`.
KxMatrix boneAt(f32 angle, f32 lift = 0) {
  // Computed in f64 so that the angles are near exact before they are narrowed. The position (1,
  // 2, 3) is there to show that a limit leaves it alone.
  const f64 a = angle * 3.14159265358979 / 180;
  KxMatrix m = KxMatrix::IDENTITY;
  uConstraint::makeAxisMatrix(&m, 1, 3, KxVector3{f32(std::cos(a)), f32(std::sin(a)), lift}, KxVector3::UNIT_Z,
                              KxVector4{1, 2, 3, 1});
  return m;
}

f32 angleOf(const KxMatrix& m) { return f32(std::atan2(m.m[0][1], m.m[0][0]) * 180 / 3.14159265358979); }

TEST_F(IKSolve, RotationLimitKeepsTheBoneInItsArc) {
  struct Case {
    const char* what;
    f32 bone, a, b;
    bool withSide;
    bool moved;
    f32 expected;  // the bone's angle after
  };
  // Without a side vector a bone outside the arc goes to the nearer limit. For the range -180 to
  // 0, a bone at 100 is 80 from 180 and 100 from 0, so it goes to 180, while one at 80 goes to 0.
  // In the last case, -90 is nearer to -30, but the fresh side vector picks 30.
  const Case cases[] = {
      {"a = b clamps to exactly that direction", 80, 30, 30, false, true, 30},
      {"the full circle never acts", 123, -180, 180, false, false, 123},
      {"half plane of negative Y: inside", -90, -180, 0, false, false, -90},
      {"half plane of negative Y: to the nearer limit", 100, -180, 0, false, true, 180},
      {"half plane of negative Y: the other limit", 80, -180, 0, false, true, 0},
      {"inside an arc", 10, -30, 30, false, false, 10},
      {"outside, to the nearer limit", -90, -30, 30, false, true, -30},
      {"the first side vector is the max limit", -90, -30, 30, true, true, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KxMatrix m = boneAt(c.bone);
    KxVector3 side;
    EXPECT_EQ(ik->limitRotation(&m, KxMatrix::IDENTITY, c.withSide ? &side : nullptr, c.a, c.b), c.moved);
    const f32 got = angleOf(m);
    // 180 and -180 are the same direction, so a difference near 360 counts as none.
    EXPECT_NEAR(std::fabs(got - c.expected) > 359 ? 0 : got - c.expected, 0, 1e-3);
    EXPECT_EQ(posOf(m), (KxVector3{1, 2, 3}));
  }
}

TEST_F(IKSolve, RotationLimitRemembersTheSide) {
  KxVector3 side;
  KxMatrix m = boneAt(-25);
  // Inside near the min: the min becomes the side, and a swing through the
  // forbidden arc then clamps back to it, not to the nearer max.
  EXPECT_FALSE(ik->limitRotation(&m, KxMatrix::IDENTITY, &side, -30, 30));
  // The remembered side is the direction of the min limit: sin(-30 degrees) = -0.5.
  EXPECT_NEAR(side.y, -0.5f, 1e-6);
  // 150 is 120 away from the max and 180 from the min, so the nearer limit would be 30. The kept
  // side wins, which stops a bone from jumping across the forbidden arc from one frame to the
  // next.
  m = boneAt(150);
  EXPECT_TRUE(ik->limitRotation(&m, KxMatrix::IDENTITY, &side, -30, 30));
  EXPECT_NEAR(angleOf(m), -30, 1e-3);
}

TEST_F(IKSolve, RotationLimitKeepsTheLiftAndSkipsABoneOnTheNormal) {
  // The X axis (cos 80, sin 80, 4/3) has length 5/3, so once normalized it has 0.6 in the plane
  // and 0.8 along Z. The limit turns the 0.6 part to 30 degrees and must keep the 0.8.
  KxMatrix m = boneAt(80, 0.8f / 0.6f);
  EXPECT_TRUE(ik->limitRotation(&m, KxMatrix::IDENTITY, nullptr, 30, 30));
  const f64 c = std::cos(3.14159265358979 / 6), s = std::sin(3.14159265358979 / 6);
  EXPECT_NEAR(m.m[0][0], 0.6 * c, 1e-5);
  EXPECT_NEAR(m.m[0][1], 0.6 * s, 1e-5);
  EXPECT_NEAR(m.m[0][2], 0.8, 1e-5);
  // A bone along the plane's normal has no in-plane direction: no limit.
  KxMatrix up = KxMatrix::IDENTITY;
  uConstraint::makeAxisMatrix(&up, 1, 2, KxVector3::UNIT_Z, KxVector3::UNIT_Y, KxVector4{0, 0, 0, 1});
  const KxMatrix was = up;
  KxVector3 side;
  EXPECT_FALSE(ik->limitRotation(&up, KxMatrix::IDENTITY, &side, 30, 30));
  EXPECT_EQ(up, was);
  EXPECT_TRUE(finiteMatrix(up));
}

TEST_F(IKSolve, EffectorLimitBoundsPitchRotationAndDistance) {
  struct Case {
    const char* what;
    KxVector3 target;
    f32 pitch;  // expected angle out of the XY plane, degrees
    f32 rotation;
    f32 distance;
    bool moved;
  };
  const f64 r60 = 3.14159265358979 / 3;
  // Targets are measured from the origin against pitch -45 to 45, rotation -90 to 90 and distance
  // 20 to 100. The first has length 50 at a pitch of 60 and comes down to 45. The last stands at
  // 135 degrees and goes to 90. The return value reports the rotation limit alone: pitch and
  // distance clamps give false.
  const Case cases[] = {
      {"pitch above 45 clamps", {f32(50 * std::cos(r60)), 0, f32(50 * std::sin(r60))}, 45, 0, 0, false},
      {"pitch below -45 clamps", {f32(50 * std::cos(r60)), 0, f32(-50 * std::sin(r60))}, -45, 0, 0, false},
      {"inside the pitch range", {40, 0, 10}, f32(std::atan2(10, 40) * 180 / 3.14159265358979), 0, 0, false},
      {"far: the max distance", {500, 0, 0}, 0, 0, 100, false},
      {"near: the min distance", {5, 0, 0}, 0, 0, 20, false},
      {"rotation beyond 90 clamps", {-30, 30, 0}, 0, 90, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KxMatrix F = KxMatrix::IDENTITY;
    KxVector3 D = c.target, E = c.target;
    const bool moved =
        ik->limitEffector(&F, &D, &E, KxVector3::UNIT_Z, nullptr, KxMatrix::IDENTITY, -45, 45, -90, 90, 20, 100);
    EXPECT_EQ(moved, c.moved);
    const f32 len = D.length();
    EXPECT_NEAR(std::asin(D.z / len) * 180 / 3.14159265358979, c.pitch, 1e-3);
    EXPECT_NEAR(std::atan2(D.y, D.x) * 180 / 3.14159265358979, c.rotation, 1e-3);
    // A distance of 0 in the table means that the length is not checked.
    if (c.distance > 0) {
      EXPECT_NEAR(len, c.distance, 1e-4);
    }
    EXPECT_LT(dist(D, E), 1e-5f);  // L stands at the origin
    // The X axis of F has to follow the clamped direction, not the one that came in.
    EXPECT_LT(dist(rowOf(F, 0), D.normalized()), 1e-5f);
  }
}

// The angle of a's X axis in b's XY plane, degrees.
f32 angleIn(const KxMatrix& a, const KxMatrix& b) {
  // Signed: the sign tells to which side the joint bends.
  const KxVector3 x = rowOf(a, 0);
  return f32(std::atan2(x.dot(rowOf(b, 1)), x.dot(rowOf(b, 0))) * 180 / 3.14159265358979);
}

TEST_F(IKSolve, FourJointMiddleJointsBendOneWayWithoutJointLimits) {
  chain({1, 2, 3, 4});
  // The targets lie on different sides of the leg and at different distances, since a solve that
  // picks its side from the target would flip between them. The side may depend on mReverse alone:
  // angles at or below 0 without it, at or above 0 with it.
  const KxVector3 targets[] = {{0, 12, 6}, {0, 20, -4}, {5, 15, 3}, {0, 8, 0}, {0, 25, 2}};
  for (bool reverse : {false, true}) {
    ik->getJointInfo(1)->mReverse = reverse;
    ik->getJointInfo(2)->mReverse = reverse;
    for (const KxVector3& t : targets) {
      SCOPED_TRACE(testing::Message() << "reverse " << reverse << " target " << t.x << "," << t.y << "," << t.z);
      aimAt(t);
      pose();
      EXPECT_FALSE(ik->mJointLimitEnable);
      const uCnsIK::JointInfo* e = ik->getJointInfo(0);
      for (u32 i = 1; i <= 2; ++i) {
        const f32 a = angleIn(e[i].mSolvedFrame, e[i - 1].mSolvedFrame);
        if (reverse) EXPECT_GE(a, -1e-3f) << i;
        else EXPECT_LE(a, 1e-3f) << i;
      }
      // Half of 10 + 10 + 5.
      EXPECT_FLOAT_EQ(ik->mHalfChainLength, 12.5f);
      for (u32 i = 0; i < 5; ++i) EXPECT_TRUE(finiteMatrix(world(i))) << i;
    }
  }
  // Only the position is left to check: with the plain bend side, the toe has to land on a target
  // about 19 from the hip, inside the reach of 25.
  ik->getJointInfo(1)->mReverse = ik->getJointInfo(2)->mReverse = false;
  aimAt({0, 12, 6});
  pose();
  EXPECT_LT(dist(at(4), {0, 12, 6}), 1e-3f);
}

TEST_F(IKSolve, FourJointFixedBlendTakesOnlyTheDistanceBlend) {
  chain({1, 2, 3, 4});
  ik->mFourJointFixedBlend = 1;
  // The two triangles treat one middle joint as straight each: 10 against 10 + 5 = 15, and 10 + 10
  // = 20 against 5. A and B are their angles at the root.
  const f32 l0 = 10, l12 = 15, l01 = 20, l2 = 5;
  for (const KxVector3& t : {KxVector3{0, 12, 6}, KxVector3{3, 18, -5}}) {
    aimAt(t);
    pose();
    const f32 d = dist(t, {0, 30, 0});
    // The clamp matters for the second target: d is about 13.3, less than 20 - 5, so the cosine
    // for B comes to about 1.04 and B has to be 0 instead of NaN.
    auto clampedAcos = [](f32 c) { return std::acos(c < -1 ? -1 : c > 1 ? 1 : c); };
    const f32 A = clampedAcos((l0 * l0 + d * d - l12 * l12) / (2 * l0 * d));
    const f32 B = clampedAcos((d * d + l01 * l01 - l2 * l2) / (2 * l01 * d));
    const KxMatrix& r = ik->getJointInfo(0)->mSolveRotation;
    // With the fixed blend at 1 the root turns by the mean of both angles. For the first target A
    // is about 0.903 and B about 0.252, which gives about 0.577 radians.
    EXPECT_NEAR(std::atan2(r.m[0][1], r.m[0][0]), 0.5f * (A + B), 1e-4);
  }
}

TEST_F(IKSolve, JointLimitsHoldTheHipAndKeepTheKneeOneSided) {
  chain({1, 2, 3});
  ik->mJointLimitEnable = true;
  uCnsIK::JointInfo* e = ik->getJointInfo(0);
  // The hip gets a narrow range that the target forces it to leave, the knee one so wide that it
  // could bend either way. The knee must still stay at or below 0, as mReverse is not set.
  e[0].mRotMin = -10, e[0].mRotMax = 10;
  e[1].mRotMin = -170, e[1].mRotMax = 170;
  aimAt({0, 12, 9});
  pose();
  EXPECT_TRUE(e[0].mRotLimited);
  const f32 hip = angleIn(e[0].mSolvedFrame, e[0].mFrame);
  EXPECT_GE(hip, -10.001f);
  EXPECT_LE(hip, 10.001f);
  EXPECT_LE(angleIn(e[1].mSolvedFrame, e[0].mSolvedFrame), 1e-3f);
  for (u32 i = 0; i < 5; ++i) EXPECT_TRUE(finiteMatrix(world(i))) << i;
}

// Compares exactly, without a tolerance: a solve that was skipped has to leave the motion's
// matrices as they were.
bool samePose(const KxMatrix* a, const KxMatrix* b) {
  for (u32 i = 0; i < 5; ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

TEST_F(IKSolve, TheLimitFrameOfLimitCoordinateOneTurnsTheJointLimits) {
  // The offset turns the reference pose 0.3 radians about X, which is -17.19
  // degrees in the hip's own frame: the hip's limit of 10 lands at -7.19.
  const struct {
    s32 coord;
    f32 hip;
  } cases[] = {{0, 10}, {1, f32(10 - 0.3 * 180 / 3.14159265358979)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.coord);
    chain({1, 2, 3});
    ik->mJointLimitEnable = true;
    ik->mLimitCoord = c.coord;
    ik->mLimitCoordOffset = KxVector3{0.3f, 0, 0};
    uCnsIK::JointInfo* e = ik->getJointInfo(0);
    e[0].mRotMin = -10, e[0].mRotMax = 10;
    e[1].mRotMin = -170, e[1].mRotMax = 170;
    // Reaching this target would turn the hip by acos(7.5 / 10), about 41 degrees, so the limit
    // acts for both coordinates and the measured angle is the limit itself.
    aimAt({0, 15, 0});
    pose();
    EXPECT_TRUE(e[0].mRotLimited);
    EXPECT_NEAR(angleIn(e[0].mSolvedFrame, e[0].mFrame), c.hip, 1e-2);
  }
}

TEST_F(IKSolve, TheEffectorTurnsTowardTheWantedRotation) {
  chain({1, 2, 3});
  KxMatrix wanted = KxMatrix::IDENTITY;
  wanted.setRotationXYZ(0.4f, 0.2f, -0.3f, KxVector3{});
  // The wanted rotation is given in world space, so the ankle's rows are compared with it
  // directly, whatever turns the hip and knee took.
  ik->mManipulateEffectorRot = true;
  ik->setEffectorRot(wanted);
  aimAt({0, 15, 6});
  pose();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(world(3).m[r][c], wanted.m[r][c], 1e-4) << r << c;
  EXPECT_LT(dist(at(3), {0, 15, 6}), 1e-3f) << "only the turn changes";
  // Effector Behavior 1 does the same for an unmanipulated rotation, which
  // the solve took from the motion's pose: the foot keeps its world turn
  // while the knee bends.
  ik->mManipulateEffectorRot = false;
  ik->mEffectorBehavior = 1;
  pose();
  const KxMatrix motion = before[3];
  // Without a turned knee the next check would prove nothing, because an untouched leg also keeps
  // the foot's rotation.
  EXPECT_GT(std::fabs(world(2).m[1][1] - motion.m[1][1]), 1e-2f) << "the knee turned";
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(world(3).m[r][c], motion.m[r][c], 1e-4) << r << c;
}

TEST_F(IKSolve, SlopeOffsetMovesTheTarget) {
  chain({1, 2, 3});
  ik->mEffectorControl = 1;
  ik->mOffsetMat = KxMatrix::IDENTITY;
  // The motion's ankle is at (0, 10, 0), so this offset moves the target to (1, 12, 3), about 18.3
  // from the hip and within the reach of 20.
  ik->mOffsetMat.m[3][0] = 1, ik->mOffsetMat.m[3][1] = 2, ik->mOffsetMat.m[3][2] = 3;
  pose();
  EXPECT_LT(dist(ik->mEffectorPos, {1, 12, 3}), 1e-4f);
  EXPECT_LT(dist(at(3), {1, 12, 3}), 1e-3f);
}

TEST_F(IKSolve, GuardsLeaveTheMotionPose) {
  chain({1, 2, 3});
  aimAt({0, 0, 0});
  pose();
  // Shows that the solve does run with this setup, before the cases switch it off one by one.
  ASSERT_EQ(ik->getStatus(), u32(uCnsIK::STATUS_OUT_OF_REACH));
  struct Case {
    const char* what;
    void (*setup)(uCnsIK*);
  };
  const Case cases[] = {
      {"duplicate chain numbers", [](uCnsIK* k) { k->setJntNo(k->getJointInfo(2), 2); }},
      {"a Dir code outside 0-5", [](uCnsIK* k) { k->mDir = 7; }},
      {"an Up code outside 0-5", [](uCnsIK* k) { k->mUp = -1; }},
      {"disabled", [](uCnsIK* k) { k->mEnable = false; }},
      {"faded out", [](uCnsIK* k) { k->mBlendWeight = 0; }},
      {"a joint the model lacks", [](uCnsIK* k) { k->getJointInfo(2)->mJntNo = 9; }},
      {"the target on the root", [](uCnsIK* k) { k->mEffectorPos = KxVector3{0, 30, 0}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every field that a case may have changed is set back and solved once, so the one change made
    // by setup is what stops the solve. The last pose() also renews before[] for the comparison.
    chain({1, 2, 3});
    ik->mDir = 4, ik->mUp = 2, ik->mEnable = true, ik->mBlendWeight = 1;
    aimAt({0, 0, 0});
    pose();
    c.setup(ik);
    pose();
    KxMatrix after[5];
    for (u32 i = 0; i < 5; ++i) after[i] = world(i);
    EXPECT_TRUE(samePose(before, after));
  }
}

TEST_F(IKSolve, DuplicateNumbersKeepTheLastStatus) {
  chain({1, 2, 3});
  aimAt({0, 0, 0});
  pose();
  ik->setJntNo(ik->getJointInfo(2), 1);
  aimAt({0, 15, 5});
  pose();
  // The new target is in reach, so a solve would have cleared the status. A refused chain returns
  // before the status is touched, and callers see the value of the last real solve.
  EXPECT_EQ(ik->getStatus(), u32(uCnsIK::STATUS_OUT_OF_REACH));
}

TEST_F(IKSolve, TargetAndPoleComeFromTheirSources) {
  chain({1, 2, 3});
  // Without a manipulated target the effector aims where the motion put it.
  pose();
  EXPECT_LT(dist(ik->mEffectorPos, {0, 10, 0}), 1e-5f);
  EXPECT_LT(dist(at(3), {0, 10, 0}), 1e-4f);
  // The default pole: 100 off the middle, across the root's Z axis.
  aimAt({0, 15, 5});
  pose();
  const KxVector3 T{0, -15, 5}, z0 = rowOf(ik->getJointInfo(0)->mFrame, 2);
  // The middle between the hip (0, 30, 0) and the target (0, 15, 5) is (0, 22.5, 2.5). From there
  // the pole goes 100 along the cross product of the root's Z axis and the vector T from the hip
  // to the target.
  const KxVector3 want = KxVector3{0, 22.5f, 2.5f} + z0.cross(T).normalized() * 100.0f;
  EXPECT_LT(dist(ik->mUpVectorPos, want), 1e-3f);
  // A target on the root's Z axis names no side: the last pole stays.
  const KxVector3 last = ik->mUpVectorPos;
  // Here the cross product is zero and cannot be normalized, so the pole of the previous solve has
  // to be used again.
  aimAt(KxVector3{0, 30, 0} + z0 * 8.0f);
  pose();
  EXPECT_EQ(ik->mUpVectorPos, last);
  for (u32 i = 0; i < 5; ++i) EXPECT_TRUE(finiteMatrix(world(i))) << i;
  // A manipulated pole puts the bend in its plane.
  ik->mManipulateUpVector = true;
  // With the pole on the +X side the knee leaves the leg's line along x by about 6.6 and has no z
  // part.
  ik->mUpVectorPos = KxVector3{10, 20, 0};
  aimAt({0, 15, 0});
  pose();
  EXPECT_GT(at(2).x, 5.0f);
  EXPECT_NEAR(at(2).z, 0, 1e-4);
  EXPECT_LT(dist(at(3), {0, 15, 0}), 1e-3f);
}

TEST_F(IKSolve, TargetModelsAndTheSameTargetGuard) {
  auto* other = lineModel(legModel);
  other->mPos = KxVector3{3, 5, 0};
  other->updateLocalMatrix();
  other->updateWorldMatrixEx(uModel::UPDATE_NO_CONSTRAINTS);
  auto* third = lineModel(legModel);
  chain({1, 2, 3});
  ik->setEffectorTargetModel(other);
  ik->setUpVectorTargetModel(third);
  ik->mEffectorTargetModelEnable = true;
  ik->setEffectorTargetJointNo(3);
  ik->mEffectorPos = KxVector3{0, 14, 4};
  pose();
  // That model stands at (3, 5, 0) and its ankle is 10 above its origin. The target set by hand
  // just before is overridden.
  EXPECT_LT(dist(at(3), {3, 15, 0}), 1e-3f) << "the other model's joint 3";
  // Both enabled on the same joint number, on two models: neither is taken.
  ik->mUpVectorTargetModelEnable = true;
  ik->setUpVectorTargetJointNo(3);
  // Set anew before each pose, since the solve above wrote the joint's position into it. The ankle
  // ends here and not at the motion's (0, 10, 0), so a target joint that is not taken falls back
  // to the stored position.
  ik->mEffectorPos = KxVector3{0, 14, 4};
  pose();
  EXPECT_LT(dist(at(3), {0, 14, 4}), 1e-3f) << "the kept target";
  // A target model that is gone is not taken.
  ik->mUpVectorTargetModelEnable = false;
  // A second reference watches the model, so the test knows it is really gone before it asks the
  // IK unit.
  cUnitRef<uModel> gone = other;
  other->kill();
  for (u32 i = 0; i < 3; ++i) gameFrame();
  ASSERT_EQ(gone.get(), nullptr);
  ik->mEffectorPos = KxVector3{0, 14, 4};
  pose();
  EXPECT_EQ(ik->getEffectorTargetModel(), nullptr);
  EXPECT_LT(dist(at(3), {0, 14, 4}), 1e-3f);
}

TEST_F(IKSolve, AnUpVectorTargetJointPutsTheBendInItsPlane) {
  auto* other = lineModel(legModel);
  other->mPos = KxVector3{10, 20, 0};
  other->updateLocalMatrix();
  other->updateWorldMatrixEx(uModel::UPDATE_NO_CONSTRAINTS);
  chain({1, 2, 3});
  ik->setUpVectorTargetModel(other);
  ik->mUpVectorTargetModelEnable = true;
  ik->setUpVectorTargetJointNo(3);
  aimAt({0, 15, 0});
  pose();
  // The other model's ankle: 20 + 10 = 30 high and 10 to the side. The solve stores it as the
  // pole, and the knee bends toward +X.
  EXPECT_LT(dist(ik->mUpVectorPos, {10, 30, 0}), 1e-5f);
  EXPECT_GT(at(2).x, 5.0f);
  EXPECT_NEAR(at(2).z, 0, 1e-4);
  // A joint the target model lacks: the plane still turns toward the last pole.
  ik->setUpVectorTargetJointNo(9);
  // Put on the opposite side, so a knee at negative x proves that this stored pole is used and not
  // the joint's old position.
  ik->mUpVectorPos = KxVector3{-10, 30, 0};
  pose();
  EXPECT_LT(at(2).x, -5.0f);
}

TEST_F(IKSolve, EffectorControlReshapesTheTarget) {
  chain({1, 2, 3});
  KxMatrix offset = KxMatrix::IDENTITY;
  offset.setRotationXYZ(0.3f, 0, 0, KxVector3{0, 1, 0});
  // Bit value 2: the effector joint takes W x mOffsetMat, and mEffectorRot with it.
  ik->mEffectorControl = 2;
  ik->mOffsetMat = offset;
  pose();
  // Row vectors make this the ankle's own frame first and the offset after it, so the offset turns
  // about the world axes, not the foot's.
  const KxMatrix w = ik->getJointInfo(2)->mFrame * offset;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(ik->mEffectorRot.m[r][c], w.m[r][c], 1e-5) << r << c;
  // Bit value 4 with mTransScale 0: the target is the centre.
  ik->mEffectorControl = 4;
  ik->mTransScale = KxVector3{0, 0, 0};
  ik->mCenterPosOffset = KxVector3{2, 15, 1};
  pose();
  EXPECT_LT(dist(ik->mEffectorPos, {2, 15, 1}), 1e-5f);
  EXPECT_LT(dist(at(3), {2, 15, 1}), 1e-3f);
  // Scale 1 leaves the target where it was.
  ik->mTransScale = KxVector3{1, 1, 1};
  pose();
  EXPECT_LT(dist(ik->mEffectorPos, {0, 10, 0}), 1e-4f);
}

TEST_F(IKSolve, DegenerateChainsStayFinite) {
  struct Case {
    const char* what;
    std::initializer_list<s32> joints;
    KxVector3 target;
    KxVector3 scale;  // of joint 2
  };
  const Case cases[] = {
      {"target on the root", {1, 2, 3}, {0, 30, 0}, {1, 1, 1}},
      {"target on the root's Z axis", {1, 2, 3}, {-5, 30, 0}, {1, 1, 1}},
      {"coincident joints", {0, 1, 2}, {0, 20, 3}, {1, 1, 1}},
      {"zero scale, honoured", {1, 2, 3}, {0, 15, 5}, {0, 0, 0}},
      {"four joints, target on the root", {1, 2, 3, 4}, {0, 30, 0}, {1, 1, 1}},
      {"four joints, zero scale", {1, 2, 3, 4}, {0, 15, 5}, {0, 0, 0}},
  };
  for (bool useScale : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (useScale ? ", with scale" : ""));
      chain(c.joints);
      ik->mUseScale = useScale;
      // Set for every case, which also takes back the zero scale of an earlier one.
      unit->getJoint(2)->mScale = c.scale;
      aimAt(c.target);
      pose();
      // The second pass starts from the pole and sides that the first one stored, so a NaN kept in
      // the unit would show here.
      pose();
      for (u32 i = 0; i < 5; ++i) EXPECT_TRUE(finiteMatrix(world(i))) << i;
      EXPECT_TRUE(std::isfinite(ik->mUpVectorPos.x) && std::isfinite(ik->mUpVectorPos.y) &&
                  std::isfinite(ik->mUpVectorPos.z));
    }
}

KxQuaternion quatOf(const KxMatrix& m) { return uCoord::matrixToQuat(m); }
// Two quaternions stand for the same turn when the absolute value of this is 1, since q and -q are
// equal as rotations.
f32 qdot(const KxQuaternion& a, const KxQuaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

TEST_F(IKSolve, WriteBackAtFullAndHalfWeight) {
  chain({1, 2, 3});
  aimAt({0, 15, 6});
  pose();
  const uCnsIK::JointInfo* e = ik->getJointInfo(0);
  // At full weight the solved matrices are taken over without a blend, so they compare exactly.
  EXPECT_EQ(world(1), e[0].mSolvedWorld);
  EXPECT_EQ(world(2), e[1].mSolvedWorld);

  ik->mBlendWeight = ik->mBlend = 0.5f;
  pose();
  // The knee's motion local is the identity turn 10 below its parent.
  const KxMatrix& P = world(1);
  KxMatrix inv;
  inv.inverse(P);
  // Both turns are taken relative to the blended parent, because the blend is done on local
  // rotations; world matrices would mix in the hip's own half turn.
  const KxMatrix local = world(2) * inv, solved = e[1].mSolvedWorld * inv;
  const KxQuaternion q = quatOf(local), qc = KxQuaternion::IDENTITY, qi = quatOf(solved);
  // The two ends must differ, or being equally far from both would hold for any blend that did
  // nothing.
  EXPECT_GT(1 - std::fabs(qdot(qc, qi)), 1e-3f) << "the solve turned the knee";
  // Half weight puts the result as far from the motion's turn as from the solved one. The offset
  // to the parent stays (0, -10, 0): the bone turns but does not stretch.
  EXPECT_NEAR(std::fabs(qdot(q, qc)), std::fabs(qdot(q, qi)), 1e-5);
  EXPECT_NEAR(local.m[3][0], 0, 1e-4);
  EXPECT_NEAR(local.m[3][1], -10, 1e-4);
  EXPECT_NEAR(local.m[3][2], 0, 1e-4);
}

TEST_F(IKSolve, FastBlendReproducesItsEnds) {
  const KxQuaternion a = quatOf(boneAt(20, 0.3f)), b = quatOf(boneAt(-70, -0.5f));
  // The same rotation with the opposite sign. The blend must reach it from either form.
  const KxQuaternion nb{-b.x, -b.y, -b.z, -b.w};
  for (const KxQuaternion& other : {b, nb}) {
    const KxQuaternion at0 = nCnsIKMath::fastBlend(a, other, 0), at1 = nCnsIKMath::fastBlend(a, other, 1);
    EXPECT_NEAR(std::fabs(qdot(at0, a)), 1, 1e-4);
    EXPECT_NEAR(std::fabs(qdot(at1, b)), 1, 1e-4);
  }
}

// A floor at y = 0 over [-50, 50] in x and z, registered with the collision system.
class IKGround : public IKSolve {
 protected:
  void SetUp() override {
    IKSolve::SetUp();
    // Makes a collision system just when none exists, and owned remembers that this fixture has to
    // delete it.
    if (!sCollision::get()) owned = new sCollision;
    mesh = kxtest::makeSourceMesh("attr 1\npart 3 0\nquad -50 0 -50  -50 0 50  50 0 50  50 0 -50\n");
    ASSERT_NE(mesh, nullptr);
    handle = sCollision::get()->registSbc(mesh, 0xFFFFFFFF, 1, true);
    ASSERT_GE(handle, 0);
    chain({1, 2, 3});
    pose();  // the chain scale
  }
  void afterUnits() override {
    // The units are gone by now. The mesh is taken out of the collision system before the system
    // is deleted and before the mesh's reference is released; a handle of -1 means it was never
    // registered.
    if (sCollision::get() && handle >= 0) sCollision::get()->unregistSbc(handle);
    delete owned;
    if (mesh) mesh->release();
  }
  sCollision* owned = nullptr;
  rCollision* mesh = nullptr;
  s32 handle = -1;
};

TEST_F(IKGround, CheckGroundTable) {
  struct Case {
    const char* what;
    KxVector3 target;
    f32 heel, heelHeight, level;
    bool adapt;
    f32 modelY;
    s32 result;
    f32 y;         // the target's height after
    f32 distance;  // mGroundDistance after
  };
  // The distance is target y minus floor minus heel: 15 - 0 - 10 = 5. At or below 0 the target is
  // lifted onto the floor and the result is 1; up to the heel height it is 2; above that 0.
  // Targets at x = 500 miss the floor and use mGroundLevel in its place. The last case first
  // raises the target by the model's height, 12 - (-3) = 15, and then gives 5.
  const Case cases[] = {
      {"2 below the floor, heel 10: on it", {0, -2, 0}, 10, 10, -1e8f, false, 0, 1, 10, 0},
      {"within the heel height", {0, 15, 0}, 10, 10, -1e8f, false, 0, 2, 15, 5},
      {"above the heel height", {0, 25, 0}, 10, 10, -1e8f, false, 0, 0, 25, 15},
      {"heel height 0, above", {0, 11, 0}, 10, 0, -1e8f, false, 0, 0, 11, 1},
      {"heel height 0, on the floor plus heel", {0, 10, 0}, 10, 0, -1e8f, false, 0, 1, 10, 0},
      {"miss over ground level 0", {500, 3, 0}, 0, 10, 0, false, 0, 2, 3, 3},
      {"miss over the default level", {500, 3, 0}, 0, 10, -1e8f, false, 0, 0, 3, 1e8f},
      {"distance adapt keeps the height over the model", {0, 12, 0}, 10, 10, -1e8f, true, -3, 2, 15, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ik->mHeelOffset = c.heel, ik->mHeelHeight = c.heelHeight, ik->mGroundLevel = c.level;
    ik->mGroundDistAdapt = c.adapt;
    ik->mManipulateEffectorPos = false;
    unit->mPos = KxVector3{0, c.modelY, 0};
    ik->mGroundNormal = KxVector3{0, 1, 0};
    KxVector3 E = c.target;
    sCollision::TriangleInfo hit;
    EXPECT_EQ(ik->checkGround(&E, &hit), c.result);
    EXPECT_NEAR(E.y, c.y, 1e-4);
    // The relative part is for the 1e8 case, where an f32 cannot hold a difference of 1e-4.
    EXPECT_NEAR(ik->mGroundDistance, c.distance, c.distance * 1e-6f + 1e-4f);
    // The hit is filled in for results 1 and 2, also when the ground level stood in for the floor;
    // for 0 it is not looked at.
    if (c.result != 0) {
      EXPECT_NEAR(hit.mHitPos.y, 0, 1e-4);
      EXPECT_NEAR(hit.mHitPos.x, c.target.x, 1e-4);
      EXPECT_NEAR(hit.mPlane.ny, 1, 1e-5);
    }
  }
}

TEST_F(IKGround, TheFootIsLiftedOntoTheFloorAndLaidFlat) {
  ik->mCollisionEnable = true;
  // With a heel of 12 the lifted target (0, 12, 6) is about 19 from the hip. A heel of 10 would
  // put it about 20.9 away, and the ankle could not get there.
  ik->mHeelOffset = 12;  // within the leg's reach
  aimAt({0, -2, 6});
  pose();
  EXPECT_EQ(ik->getStatus(), u32(uCnsIK::STATUS_ON_GROUND | uCnsIK::STATUS_NEAR_GROUND | uCnsIK::STATUS_FIT_TO_GROUND));
  EXPECT_LT(dist(at(3), {0, 12, 6}), 1e-3f);
  EXPECT_LT(dist(rowOf(world(3), 1), {0, 1, 0}), 1e-4f) << "the foot's Y axis on the floor's normal";
  EXPECT_LT(dist(ik->mEffectorPos, {0, -2, 6}), 1e-6f) << "a manipulated target is not written back";
}

TEST_F(IKGround, HeelFittingAtHalfTheHeelHeightBlendsHalfway) {
  ik->mCollisionEnable = true;
  aimAt({0, 15, 6});
  pose();
  EXPECT_EQ(ik->getStatus(), u32(uCnsIK::STATUS_NEAR_GROUND | uCnsIK::STATUS_FIT_TO_GROUND));
  // 15 - 10 = 5, half of the heel height of 10, so the foot is turned half of the way from its
  // solved turn to lying flat.
  EXPECT_FLOAT_EQ(ik->mGroundDistance, 5);
  // Before the fit the ankle turned with the knee.
  const KxQuaternion q0 = quatOf(world(2));
  KxMatrix fitted = world(2);
  uConstraint::makeAxisMatrix(&fitted, 2, 3, KxVector3::UNIT_Y, rowOf(world(2), 2), KxVector4{0, 0, 0, 1});
  KxQuaternion qf = quatOf(fitted);
  // Both signs mean the same turn, but the sum below needs the one on q0's side to give the short
  // way round.
  if (qdot(q0, qf) < 0) qf = {-qf.x, -qf.y, -qf.z, -qf.w};
  // The normalized sum of two unit quaternions is the turn exactly in the middle between them.
  KxQuaternion half{q0.x + qf.x, q0.y + qf.y, q0.z + qf.z, q0.w + qf.w};
  const f32 n = std::sqrt(qdot(half, half));
  half = {half.x / n, half.y / n, half.z / n, half.w / n};
  EXPECT_GT(1 - std::fabs(qdot(q0, qf)), 1e-3f);
  EXPECT_NEAR(std::fabs(qdot(quatOf(world(3)), half)), 1, 1e-5);
  // Heel height 0 snaps the foot flat only when it stands on the floor.
  ik->mHeelHeight = 0;
  pose();
  EXPECT_EQ(ik->getStatus(), 0u);
  ik->mHeelOffset = 12;
  aimAt({0, 12, 6});
  pose();
  EXPECT_EQ(ik->getStatus(), u32(uCnsIK::STATUS_ON_GROUND | uCnsIK::STATUS_NEAR_GROUND));
  EXPECT_LT(dist(rowOf(world(3), 1), {0, 1, 0}), 1e-4f);
}

TEST_F(IKGround, InvalidFitCodesKeepTheFootsTurn) {
  ik->mCollisionEnable = true;
  // Two pairs the fit does not accept, 1 with 4 and 6 with 2. The ground is still found, so the
  // near status stays, but the fit status is missing and the ankle keeps the knee's rotation.
  for (s32 dir : {1, 6}) {
    ik->mFitDir = dir, ik->mFitUp = dir == 1 ? 4 : 2;
    aimAt({0, 15, 6});
    pose();
    EXPECT_EQ(ik->getStatus(), u32(uCnsIK::STATUS_NEAR_GROUND));
    EXPECT_NEAR(std::fabs(qdot(quatOf(world(3)), quatOf(world(2)))), 1, 1e-5);
  }
}

}  // namespace
