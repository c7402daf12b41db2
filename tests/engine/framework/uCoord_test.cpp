// The transform unit: angles in every order, and how position, rotation,
// scale and parent compose into the local and world matrices.
#include <gtest/gtest.h>

#include <cmath>

#include <iterator>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/uCoord.h"

namespace {

class uCoordProbe : public uCoord {
  KX_DECLARE_DTI(uCoordProbe)
 public:
  // A model-like parent: joint n is its world matrix moved by n along x.
  const KxMatrix& getJointMatrix(s32 jointNo) override {
    // The result is returned by reference, so it needs a member to live in. The next call
    // overwrites it, whichever joint is asked for.
    mJoint = mWorldMatrix;
    mJoint.m[3][0] += f32(jointNo);
    return mJoint;
  }
  KxMatrix mJoint;
};
KX_DEFINE_DTI(uCoordProbe, uCoord, 0);

void expectMatrixNear(const KxMatrix& a, const KxMatrix& b, const char* what) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], 1e-5f) << what << " [" << i << "][" << j << "]";
}

// The expected rotation is built by hand, independent of the code under test. Vectors are rows and
// the translation is in row 3. A quarter turn makes row 0 (0, 0, -1), so the x axis goes to -z.
KxMatrix rotY(f32 a) {
  const f32 c = std::cos(a), s = std::sin(a);
  return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

}  // namespace

TEST(uCoord, StartsAtTheOriginUnrotatedUnscaled) {
  uCoordProbe u;
  EXPECT_EQ(u.mPos, KxVector3::ZERO);
  EXPECT_EQ(u.mQuat, KxQuaternion::IDENTITY);
  EXPECT_EQ(u.mScale, KxVector3::ONE);
  EXPECT_EQ(u.getParent(), nullptr);
  // -1 means no joint: a child then follows the parent's own world matrix.
  EXPECT_EQ(u.getParentNo(), -1);
  EXPECT_EQ(u.getOrder(), uCoord::ORDER_ZXY);
  EXPECT_EQ(u.getParentFlags(), uCoord::PARENT_ALL);
  u.updateLocalMatrix();
  u.updateWorldMatrix();
  EXPECT_EQ(u.getWorldMatrix(), KxMatrix::IDENTITY);
}

TEST(uCoord, AnglesRoundTripInEveryOrder) {
  // Past +-pi/2 for the middle angle, a second set of angles gives the same rotation, and reading
  // back could return that one.
  const KxVector3 angles[] = {{0, 0.5f, 0}, {0.3f, -0.2f, 1.1f}, {-1.0f, 0.7f, 0.25f}, {1.2f, -1.3f, 1.4f}};  // middle angles inside +-pi/2
  for (u16 order = 0; order <= 5; ++order) {
    for (const KxVector3& a : angles) {
      uCoordProbe u;
      u.setOrder(order);
      u.setAngleZXY(a);
      // A quaternion and its negative are the same rotation; the sign is chosen so that w is not
      // negative.
      EXPECT_GE(u.mQuat.w, 0.0f);
      const KxVector3 back = u.getAngle();
      EXPECT_NEAR(back.x, a.x, 1e-4f) << "order " << order;
      EXPECT_NEAR(back.y, a.y, 1e-4f) << "order " << order;
      EXPECT_NEAR(back.z, a.z, 1e-4f) << "order " << order;
    }
  }
  uCoordProbe u;
  u.setOrder(6);
  u.setAngle(0.4f, 0.5f, 0.6f);  // no such order: the identity
  EXPECT_EQ(u.mQuat, KxQuaternion::IDENTITY);
  // A real turn, of length 1 since 0.36 + 0.64 = 1, is written past the setter. The zero angles
  // below therefore come from the unknown order and not from an identity rotation.
  u.mQuat = {0, 0.6f, 0, 0.8f};
  EXPECT_EQ(u.getAngle(), KxVector3::ZERO);
}

TEST(uCoord, SetAngleYKeepsTheOtherAngles) {
  uCoordProbe u;
  u.setOrder(uCoord::ORDER_XYZ);
  u.setAngle(0.2f, 0.3f, 0.4f);
  // Only the quaternion is stored, so the other two angles have to be read back from it and
  // combined with the new one. They return within a tolerance, not bit for bit.
  u.setAngleY(-0.6f);
  const KxVector3 a = u.getAngle();
  EXPECT_NEAR(a.x, 0.2f, 1e-4f);
  EXPECT_NEAR(a.y, -0.6f, 1e-4f);
  EXPECT_NEAR(a.z, 0.4f, 1e-4f);
}

TEST(uCoord, LocalMatrixIsRotationThenPositionAndWorldAddsScale) {
  uCoordProbe u;
  u.setOrder(uCoord::ORDER_XYZ);
  u.setAngle(0, 0.5f, 0);
  u.mPos = {1, 2, 3};
  // A different factor on each axis, so a scale applied to the wrong row would show.
  u.mScale = {2, 3, 4};
  u.updateLocalMatrix();
  u.updateWorldMatrix();
  KxMatrix local = rotY(0.5f);
  local.m[3][0] = 1, local.m[3][1] = 2, local.m[3][2] = 3;
  expectMatrixNear(u.getLocalMatrix(), local, "local");
  KxMatrix world = local;
  // Scale multiplies rows 0 to 2, each by its own axis, which means it acts before the rotation.
  // Row 3 is left alone, so a unit's scale does not move its own position.
  for (int j = 0; j < 4; ++j) world.m[0][j] *= 2, world.m[1][j] *= 3, world.m[2][j] *= 4;
  expectMatrixNear(u.getWorldMatrix(), world, "world");
}

class uCoordParentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Parent: turned a quarter about y, scaled 2, at (5, 0, 0).
    mParent.setOrder(uCoord::ORDER_XYZ);
    mParent.setAngle(0, KX_HALF_PI, 0);
    mParent.mPos = {5, 0, 0};
    mParent.mScale = {2, 2, 2};
    // The parent's matrices have to be ready before any child update, because the child reads the
    // parent's world matrix as it stands and the tests do not refresh it.
    mParent.updateLocalMatrix();
    mParent.updateWorldMatrix();
    mChild.setOrder(uCoord::ORDER_XYZ);
    mChild.mPos = {1, 0, 0};
    mChild.setParent(&mParent, -1);
    mChild.updateLocalMatrix();
  }
  uCoordProbe mParent, mChild;
};

TEST_F(uCoordParentTest, ParentFlagsChooseWhatIsInherited) {
  // Child (1, 0, 0) through the parent: (0, 0, -2) + (5, 0, 0).
  const KxVector3 position{5, 0, -2};
  // The flags choose only what rows 0 to 2 inherit. The position always passes through the whole
  // parent matrix: x = 1 along the parent's row 0, which is 2 * (0, 0, -1), gives (0, 0, -2)
  // before the parent's own position is added.
  struct Case {
    u16 flags;
    KxMatrix rows;  // rows 0-2 expected; row 3 is always the position
  };
  const KxMatrix turnedScaled{0, 0, -2, 0, 0, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 1};
  const Case cases[] = {
      {uCoord::PARENT_POSITION, KxMatrix::IDENTITY},
      {uCoord::PARENT_ROTATION, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
      {uCoord::PARENT_SCALE, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}},
      {uCoord::PARENT_ALL, turnedScaled},
      {7, turnedScaled},
  };
  // The local matrix is not rebuilt between cases. Each update starts from it again, so nothing
  // inherited in one case carries over to the next.
  for (const Case& c : cases) {
    mChild.setParentFlags(c.flags);
    mChild.updateWorldMatrix();
    KxMatrix expected = c.rows;
    expected.m[3][0] = position.x, expected.m[3][1] = position.y, expected.m[3][2] = position.z;
    expected.m[3][3] = 1;
    expectMatrixNear(mChild.getWorldMatrix(), expected, "flags");
    EXPECT_EQ(mChild.getParent(), &mParent);
  }
}

TEST_F(uCoordParentTest, AJointNumberFollowsTheParentsJoint) {
  mChild.setParent(&mParent, 3);
  mChild.setParentFlags(uCoord::PARENT_POSITION);
  mChild.updateWorldMatrix();
  // Joint 3 is the parent's matrix moved by 3 along x, so x is 5 + 3 = 8, while z stays at -2.
  EXPECT_NEAR(mChild.getWorldMatrix().m[3][0], 8.0f, 1e-5f);
  EXPECT_NEAR(mChild.getWorldMatrix().m[3][2], -2.0f, 1e-5f);
}

TEST_F(uCoordParentTest, AKilledParentDetachesTheChildAtItsNextUpdate) {
  mChild.mScale = {3, 3, 3};
  mChild.updateWorldMatrix();
  mParent.kill();
  // kill() only marks the parent. The child lets go of it when it next builds its world matrix, so
  // until then the pointer is still set.
  EXPECT_EQ(mChild.getParent(), &mParent);
  mChild.updateWorldMatrix();
  EXPECT_EQ(mChild.getParent(), nullptr);
  // With the parent gone the child's own scale still counts: rows 0 to 2 are the local ones times
  // 3, and the position is the local (1, 0, 0).
  KxMatrix expected = mChild.getLocalMatrix();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) expected.m[i][j] *= 3;
  expectMatrixNear(mChild.getWorldMatrix(), expected, "detached");
}

TEST_F(uCoordParentTest, ADeletedParentLeavesNoDanglingPointer) {
  auto* parent = new uCoordProbe;
  parent->updateLocalMatrix();
  parent->updateWorldMatrix();
  mChild.setParent(parent, -1);
  mChild.updateWorldMatrix();
  delete parent;
  // Unlike a kill, deletion clears the child's pointer at once, before any update could read freed
  // memory.
  EXPECT_EQ(mChild.getParent(), nullptr);
  mChild.updateWorldMatrix();
  // The child's scale is 1 here, so its world matrix without a parent equals its local one.
  expectMatrixNear(mChild.getWorldMatrix(), mChild.getLocalMatrix(), "after delete");
}

TEST_F(uCoordParentTest, OriginShiftMovesThePositionOnlyWithoutParent) {
  mChild.updateWorldMatrix();
  const KxVector3 offset{10, 20, 30};
  mChild.shiftOrigin(offset, KxVector3::ZERO);
  // A child's position is relative to its parent, and the parent is shifted too. Moving both would
  // apply the offset twice.
  EXPECT_EQ(mChild.mPos, KxVector3(1, 0, 0));
  // The world matrix is shifted right away, without waiting for an update: (5, 0, -2) + (10, 20,
  // 30) = (15, 20, 28).
  EXPECT_NEAR(mChild.getWorldMatrix().m[3][0], 15.0f, 1e-5f);
  EXPECT_NEAR(mChild.getWorldMatrix().m[3][1], 20.0f, 1e-5f);
  EXPECT_NEAR(mChild.getWorldMatrix().m[3][2], 28.0f, 1e-5f);
  mParent.shiftOrigin(offset, KxVector3::ZERO);
  EXPECT_EQ(mParent.mPos, KxVector3(15, 20, 30));
}

TEST(uCoord, ListsTheTransformAfterTheUnitFields) {
  uCoordProbe u;
  KxPropertyList list;
  u.registerProperties(&list);
  KxPropertyList unitOnly;
  // The qualified call skips the override and lists the fields of cUnit alone. Their number is
  // where the transform fields begin, so this test does not depend on how many there are.
  u.cUnit::registerProperties(&unitOnly);
  const u32 base = unitOnly.getCount();
  const struct {
    const char* name;
    u16 type;
    u16 flags;
  } expected[] = {
      {"mPos", KX_PROP_VECTOR3, KX_PROP_CONFIG_ALSO},
      {"mAngle", KX_PROP_VECTOR3, KX_PROP_ACCESSOR | KX_PROP_NO_SAVE},
      {"mScale", KX_PROP_VECTOR3, KX_PROP_CONFIG_ALSO},
      {"mQuat", KX_PROP_QUATERNION, KX_PROP_CONFIG_ALSO},
      {"mParentFlags", KX_PROP_U32, KX_PROP_ACCESSOR},
      {"mOrder", KX_PROP_U32, KX_PROP_ACCESSOR},
      {"mParentNo", KX_PROP_S32, 0},
      {"mpParent", KX_PROP_CLASSREF, KX_PROP_ACCESSOR | KX_PROP_REFERENCE},
  };
  ASSERT_EQ(list.getCount(), base + std::size(expected));
  EXPECT_STREQ(list.getProperty(0)->getName(), "Move");
  for (u32 i = 0; i < std::size(expected); ++i) {
    const KxProperty* p = list.getProperty(base + i);
    EXPECT_STREQ(p->getName(), expected[i].name);
    EXPECT_EQ(p->getType(), expected[i].type) << expected[i].name;
    EXPECT_EQ(p->getFlags(), expected[i].flags) << expected[i].name;
  }

  // The order has to be set before the angle: the angle is turned into the quaternion by the order
  // in force at that moment.
  list.findProperty("mOrder")->setU32(uCoord::ORDER_XYZ);
  list.findProperty("mAngle")->setVector3({0, 0.5f, 0});
  const KxVector3 back = list.findProperty("mAngle")->getVector3();
  EXPECT_NEAR(back.x, 0.0f, 1e-5f);
  EXPECT_NEAR(back.y, 0.5f, 1e-5f);
  EXPECT_NEAR(back.z, 0.0f, 1e-5f);

  uCoordProbe parent;
  KxProperty* ref = list.findProperty("mpParent");
  ref->setClass(&parent);
  EXPECT_EQ(u.getParent(), &parent);
  KxPropertyList notATransform;  // any object that is no transform unit
  // The parent set just before is dropped and not kept: an object of the wrong class counts as no
  // parent.
  ref->setClass(&notATransform);
  EXPECT_EQ(u.getParent(), nullptr);
}
