/*
 * Checks a constraint that puts an extra rotation, scale and translation on one joint of a small
 * model, against results worked out in double precision. The fixture builds model and constraint,
 * and pose() updates the world matrices twice, first without and then with constraints, keeping
 * both sets. The pose tests set the offsets first, then call pose(), and compare the second set
 * with values derived from the first and from the parent's matrix. Other tests cover the joint
 * number, the link to the model and the property list.
 */
#include "engine/constraint/uCnsJointOffsetExt.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "tests/engine/constraint/ConstraintTestSupport.h"

namespace {

using kxtest::M64;

constexpr f64 kPi = 3.14159265358979323846;

M64 toM64(const KxMatrix& m) {
  M64 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[i][j];
  return r;
}

M64 identity64() {
  M64 r;
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
  return r;
}

// Right-handed rotations about one axis for row vectors, in double.
M64 axisRotation(int axis, f64 degrees) {
  const f64 a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  M64 r = identity64();
  // The two other axes are taken in cyclic order, which keeps the sign of the sine right: for axis
  // 1, i is 2 and j is 0, so at 90 degrees row 0 becomes (0, 0, -1).
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  r.m[i][i] = c, r.m[i][j] = s, r.m[j][i] = -s, r.m[j][j] = c;
  return r;
}

KxQuaternion axisAngle(int axis, f64 degrees) {
  // A quaternion holds the half angle, hence 360 and not 180: 90 degrees gives h = pi/4 and a w of
  // about 0.7071.
  const f64 h = degrees * kPi / 360;
  KxQuaternion q{0, 0, 0, f32(std::cos(h))};
  (&q.x)[axis] = f32(std::sin(h));
  return q;
}

void expectNear(const KxMatrix& got, const M64& want, f64 tolerance, const char* what) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(got.m[i][j], want.m[i][j], tolerance) << what << " [" << i << "][" << j << "]";
}

class JointOffset : public kxtest::ConstraintFixture {
 protected:
  void SetUp() override {
    ConstraintFixture::SetUp();
    unit = lineModel();
    cns = new uCnsJointOffsetExt;
    units->addUnit(19, cns, 0);
  }
  // Poses the chain: the model, the root and joint 1 turned about their own
  // axes; then the world matrices the motion alone makes, and those with the
  // constraint.
  void pose(const KxQuaternion& rootTurn, const KxQuaternion& jointTurn, const KxVector3& jointScale = KxVector3::ONE) {
    unit->mPos = KxVector3{2, 0, -1};
    unit->updateLocalMatrix();
    unit->getJoint(0)->mQuat = rootTurn;
    unit->getJoint(1)->mQuat = jointTurn;
    unit->getJoint(1)->mScale = jointScale;
    unit->updateWorldMatrixEx(uModel::UPDATE_NO_CONSTRAINTS);
    // Copied out at once, because the second update writes the same mWorldMatrix fields.
    for (u32 i = 0; i < 3; ++i) before[i] = unit->getJoint(i)->mWorldMatrix;
    unit->updateWorldMatrix();
    for (u32 i = 0; i < 3; ++i) after[i] = unit->getJoint(i)->mWorldMatrix;
  }
  M64 parentOf(u32 joint) const {
    // Reads the constrained matrices, since a joint hangs from its parent's final pose. Joint 0
    // has no joint above it and gets index -1, the model's own matrix.
    return joint ? toM64(after[joint - 1]) : toM64(unit->getJointMatrix(-1));
  }

  uModel* unit = nullptr;
  uCnsJointOffsetExt* cns = nullptr;
  KxMatrix before[3], after[3];
};

// What the motion made with the extra rotation R in front: rows of the
// local matrix turned by R within the joint's frame, then the parent.
M64 turned(const KxMatrix& motion, const M64& parent, const M64& r) {
  KxMatrix pf;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) pf.m[i][j] = f32(parent.m[i][j]);
  KxMatrix pi;
  pi.inverse(pf);
  const M64 local = toM64(motion) * toM64(pi);
  M64 n = local;
  f64 s[3];
  for (int i = 0; i < 3; ++i) {
    // The row lengths are the joint's scales; the fourth element is 0 in these rows of an affine
    // matrix and adds nothing. A zero length would divide by zero below, so a joint scaled to
    // nothing can't be checked through this function.
    s[i] = std::sqrt(local.m[i][0] * local.m[i][0] + local.m[i][1] * local.m[i][1] + local.m[i][2] * local.m[i][2] +
                     local.m[i][3] * local.m[i][3]);
    for (int j = 0; j < 4; ++j) n.m[i][j] /= s[i];
  }
  // The rotation acts on unit rows and the lengths return by row index afterwards, so R doesn't
  // mix the scales: with lengths (2, 1, 1) under an unscaled parent, row 0 ends 2 long wherever R
  // points it. Row 3, the position, is not rescaled.
  M64 out = r * n * parent;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) out.m[i][j] *= s[i];
  return out;
}

TEST_F(JointOffset, OffsetsAndWeights) {
  const KxQuaternion rootTurn = axisAngle(0, 20), jointTurn = axisAngle(2, 30);
  struct Case {
    const char* what;
    KxVector3 rot, scl, trans;
    u32 order;
    f32 weight;
    bool unchanged;
  };
  const Case cases[] = {
      {"defaults, full weight", {}, KxVector3::ONE, {}, 0, 1.0f, true},
      {"defaults, half weight", {}, KxVector3::ONE, {}, 0, 0.5f, true},
      {"weight 0 whatever the offset", {10, 20, 30}, {2, 3, 4}, {1, 2, 3}, 3, 0.0f, true},
      {"full offset", {10, 20, 30}, {2, 3, 4}, {1, 2, 3}, 3, 1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cns->setupJoint(unit, 1, 1000);
    cns->mRot = c.rot, cns->mScl = c.scl, cns->mTrans = c.trans, cns->mOrder = c.order;
    cns->mBlendWeight = c.weight;
    pose(rootTurn, jointTurn);
    // These rows must give the motion's pose back, either because the offset is neutral or because
    // a weight of 0 cancels a large one.
    if (c.unchanged) {
      expectNear(after[1], toM64(before[1]), 1e-5, "joint");
      continue;
    }
    // Order 3 (YZX): v x Ry x Rz x Rx; scale per local row; the move in the parent's frame.
    const M64 r = axisRotation(1, 20) * axisRotation(2, 30) * axisRotation(0, 10);
    M64 want = turned(before[1], parentOf(1), r);
    // Scaling comes after the turn, so it lengthens the already turned axes, here by 2, 3 and 4.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) want.m[i][j] *= (&c.scl.x)[i];
    const M64 p = parentOf(1);
    // Adds 1, 2 and 3 times the parent's X, Y and Z rows to the position, so the joint's own turn
    // has no effect on the direction.
    for (int j = 0; j < 3; ++j) want.m[3][j] += c.trans.x * p.m[0][j] + c.trans.y * p.m[1][j] + c.trans.z * p.m[2][j];
    expectNear(after[1], want, 1e-5, "joint");
    // The child follows its parent's new matrix.
    const M64 childLocal = toM64(before[2]) * [&] {
      KxMatrix inv;
      inv.inverse(before[1]);
      return toM64(inv);
    }();
    expectNear(after[2], childLocal * toM64(after[1]), 1e-4, "child");
  }
}

TEST_F(JointOffset, TheSixRotationOrders) {
  // Entries are axis numbers in the order they act: order 1 expects X by 30, then Z by 60, then Y
  // by 45. Three different angles keep the products apart, so that a mixed-up order shows.
  const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  const f64 angles[3] = {30, 45, 60};
  cns->setupJoint(unit, 1, 1000);
  cns->mRot = KxVector3{30, 45, 60};
  for (u32 order = 0; order < 6; ++order) {
    SCOPED_TRACE(order);
    cns->mOrder = order;
    pose(KxQuaternion::IDENTITY, KxQuaternion::IDENTITY);
    M64 r = identity64();
    for (int k = 0; k < 3; ++k) r = r * axisRotation(orders[order][k], angles[orders[order][k]]);
    expectNear(after[1], turned(before[1], parentOf(1), r), 1e-5, "joint");
  }
}

TEST_F(JointOffset, EdgeCasesOnAPlainJoint) {
  struct Case {
    const char* what;
    KxVector3 rot, scl, trans;
    u32 order;
    f32 weight;
    KxQuaternion rootTurn;
    KxVector3 jointScale;
    std::function<void(const KxMatrix& before, const KxMatrix& after, const M64& parent)> check;
  };
  const auto row = [](const KxMatrix& m, int r) { return KxVector3{m.m[r][0], m.m[r][1], m.m[r][2]}; };
  const f32 h = f32(std::sqrt(0.5));
  // In the last case a scale of 0 leaves the X row without a direction. Even the translation must
  // then be dropped, hence its check for exact equality.
  const Case cases[] = {
      {"(0, 90, 0) turns the X axis to -Z", {0, 90, 0}, KxVector3::ONE, {}, 0, 1.0f, KxQuaternion::IDENTITY,
       KxVector3::ONE,
       [&](const KxMatrix&, const KxMatrix& a, const M64&) {
         EXPECT_NEAR(a.m[0][0], 0, 1e-6);
         EXPECT_NEAR(a.m[0][2], -1, 1e-6);
       }},
      {"half weight turns 45 degrees", {0, 90, 0}, KxVector3::ONE, {}, 0, 0.5f, KxQuaternion::IDENTITY,
       KxVector3::ONE,
       [&](const KxMatrix&, const KxMatrix& a, const M64&) {
         EXPECT_NEAR(a.m[0][0], h, 1e-6);
         EXPECT_NEAR(a.m[0][2], -h, 1e-6);
       }},
      {"scale (2, 1, 1) at half weight", {}, {2, 1, 1}, {}, 0, 0.5f, axisAngle(0, 30), KxVector3::ONE,
       [&](const KxMatrix& b, const KxMatrix& a, const M64&) {
         EXPECT_NEAR(row(a, 0).length(), 1.5f * row(b, 0).length(), 1e-5);
         EXPECT_NEAR(row(a, 1).length(), row(b, 1).length(), 1e-5);
       }},
      {"translation along the parent's Y", {0, 45, 0}, KxVector3::ONE, {0, 10, 0}, 0, 1.0f, axisAngle(2, 90),
       KxVector3::ONE,
       [&](const KxMatrix& b, const KxMatrix& a, const M64& p) {
         // The root's turn of 90 degrees about Z lays the parent's Y row along -X, so the joint
         // should shift by about -10 in x, whatever its own 45 degree turn.
         for (int j = 0; j < 3; ++j) EXPECT_NEAR(a.m[3][j] - b.m[3][j], 10 * p.m[1][j], 1e-5) << j;
       }},
      {"an order above 5 turns nothing but still scales", {0, 90, 0}, {2, 1, 1}, {}, 7, 1.0f,
       KxQuaternion::IDENTITY, KxVector3::ONE,
       [&](const KxMatrix& b, const KxMatrix& a, const M64&) {
         EXPECT_NEAR(a.m[0][0], 2 * b.m[0][0], 1e-6);
         EXPECT_NEAR(a.m[0][2], 0, 1e-6);
       }},
      {"an axis scaled to nothing keeps the motion's matrix", {0, 90, 0}, {2, 1, 1}, {0, 1, 0}, 0, 1.0f,
       KxQuaternion::IDENTITY, {0, 1, 1},
       [&](const KxMatrix& b, const KxMatrix& a, const M64&) { EXPECT_EQ(a, b); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cns->setupJoint(unit, 1, 1000);
    cns->mRot = c.rot, cns->mScl = c.scl, cns->mTrans = c.trans, cns->mOrder = c.order;
    cns->mBlendWeight = c.weight;
    pose(c.rootTurn, KxQuaternion::IDENTITY, c.jointScale);
    c.check(before[1], after[1], parentOf(1));
  }
}

TEST_F(JointOffset, ARootJointStandsUnderTheModel) {
  unit->mQuat = axisAngle(0, 90);  // the model's Y axis points along +Z
  cns->setupJoint(unit, 0, 1000);
  cns->mTrans = KxVector3{0, 10, 0};
  pose(KxQuaternion::IDENTITY, KxQuaternion::IDENTITY);
  const KxMatrix& m = unit->getJointMatrix(-1);
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(after[0].m[3][j] - before[0].m[3][j], 10 * m.m[1][j], 1e-5);
}

TEST_F(JointOffset, DisabledItLeavesTheMotionsPoseWhileTheWeightStillMoves) {
  cns->setupJoint(unit, 1, 1000);
  cns->mRot = KxVector3{0, 90, 0};
  cns->mEnable = false;
  cns->mBlend = 0.0f;
  gameFrame();
  // One frame moves the weight from 1 towards the target of 0 by the default speed of 0.02.
  EXPECT_FLOAT_EQ(cns->mBlendWeight, 0.98f);
  pose(KxQuaternion::IDENTITY, axisAngle(1, 10));
  // Exact, because a disabled constraint mustn't touch the matrix at all; applied at weight 0.98
  // it would turn the joint by about 88 degrees.
  EXPECT_EQ(after[1], before[1]);
}

TEST_F(JointOffset, TheJointNumberAttachesOnceThereIsAModel) {
  KxPropertyList list;
  KxProperty* joint = kxtest::property(list, cns, "Joint");
  ASSERT_NE(joint, nullptr);
  joint->setS32(2);
  EXPECT_EQ(cns->getJoint(), 2u);
  EXPECT_EQ(cns->getParentJnt(), nullptr) << "no model yet";
  cns->setModel(unit);
  EXPECT_EQ(cns->getParentJnt(), unit->getJoint(2));
  joint->setS32(1);  // re-attaches at once
  EXPECT_EQ(cns->getParentJnt(), unit->getJoint(1));
  // Moving to another joint must clear the old one's pointer, or two joints would name the same
  // constraint.
  EXPECT_EQ(unit->getJoint(2)->mpConstraint, nullptr);
  uModel::Joint* given[] = {unit->getJoint(0)};
  cns->setJoints(given, 1);
  EXPECT_EQ(cns->getJoint(), 0u);
  EXPECT_EQ(cns->getParentJnt(), unit->getJoint(0));
  cns->setJoints(given, 0);
  EXPECT_EQ(cns->getJoint(), 0u);
  cns->setJoint(9);  // not in the model: stored, unlinked
  EXPECT_EQ(cns->getJoint(), 9u);
  EXPECT_EQ(cns->getParentJnt(), nullptr);
  cns->setJoint(2);
  // remove() drops the link but keeps the number 2, from which the next update() links again.
  cns->remove();
  EXPECT_EQ(cns->getParentJnt(), nullptr);
  cns->update();
  EXPECT_EQ(cns->getParentJnt(), unit->getJoint(2));
  // It has no resource and takes none.
  EXPECT_EQ(cns->getResource(), nullptr);
  cns->setResource(model);
  EXPECT_EQ(cns->getPri(), 1000u);
  cns->kill();
  EXPECT_EQ(cns->getParentJnt(), nullptr);
}

TEST_F(JointOffset, PropertiesAndDefaults) {
  EXPECT_EQ(cns->mRot, KxVector3());
  EXPECT_EQ(cns->mScl, KxVector3::ONE);
  EXPECT_EQ(cns->mTrans, KxVector3());
  EXPECT_EQ(cns->mOrder, 0u);
  EXPECT_EQ(cns->getJoint(), 0u);
  EXPECT_EQ(cns->getPri(), 1000u);
  EXPECT_FLOAT_EQ(cns->mBlendSpeed, 0.02f);
  struct Entry {
    const char* name;
    u16 flags;
  };
  const Entry entries[] = {{"mpCnsJointOffsetRes", 0x80}, {"Joint", 0x80}, {"mScl", 0},
                           {"mOrder", 0},                {"mRot", 0},     {"mTrans", 0}};
  KxPropertyList base, list;
  // The qualified call skips the override and counts the base's entries alone. That count is the
  // index of the first entry the derived class adds, provided it registers the base's first.
  static_cast<uConstraint*>(cns)->uConstraint::registerProperties(&base);
  cns->registerProperties(&list);
  KxProperty* e = list.getProperty(base.getCount());
  for (const Entry& want : entries) {
    ASSERT_NE(e, nullptr) << want.name;
    EXPECT_STREQ(e->getName(), want.name);
    EXPECT_EQ(e->getFlags(), want.flags) << want.name;
    e = e->getNewer();
  }
  EXPECT_EQ(e, nullptr);
  EXPECT_GE(list.findProperty("mpCnsJointOffsetRes")->getType(), KX_PROP_CUSTOM);
  EXPECT_EQ(list.findProperty("Joint")->getType(), KX_PROP_S32);
  const KxDTI* record = KxDTI::findByName("uCnsJointOffsetExt");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->getParent(), &uConstraint::DTI);
  KxObject* made = record->newInstance();
  ASSERT_NE(made, nullptr);
  delete made;
}

}  // namespace
