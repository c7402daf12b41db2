/*
 * Checks a light inverse kinematics unit on a small hanging figure against positions worked out by
 * hand. The fixture's solve evaluates the figure twice, first from the motion alone and then with
 * constraints, and keeps both sets of joint matrices for comparison. Tests pick the joints with
 * chain, set attributes, then give a goal with target, in that order because setAttr replaces the
 * bits that target adds. Ground tests register two floors with the collision system and cast
 * either through it or through the unit's cache. The remaining tests cover linking, resource
 * copying and the blending of rotations.
 */
#include "engine/constraint/uCnsTinyIK.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/collision/rCollision.h"
#include "engine/constraint/rCnsIK.h"
#include "engine/constraint/rCnsTinyIK.h"
#include "engine/core/KxPropertyList.h"
#include "engine/framework/uCoord.h"
#include "engine/model/nModelMath.h"
#include "tests/engine/constraint/ConstraintTestSupport.h"
#include "tools/builders/SbcBuilder.h"

namespace {

using kxtest::chainJoint;
using kxtest::ModBuilder;

// With two bones of length 1 and a target at this distance, the bones meet at a right angle, since
// 1 + 1 = 2. The middle joint then lies half the distance along the line and the same amount
// beside it, which is kHalfRoot2.
constexpr f32 kRoot2 = 1.41421356f;
constexpr f32 kHalfRoot2 = 0.70710678f;

// Joints 0-5 hanging down from the root at the origin: bones along -Y of
// lengths 1, 1, 1, 1.5 and 2.
ModBuilder hangingChain() {
  // A parent of 255 marks the root. The other joints name the one before them, so a joint's index
  // is also its depth in the chain.
  ModBuilder m;
  m.joints = {chainJoint(0, 255, 0), chainJoint(1, 0, -1),   chainJoint(2, 1, -1),
              chainJoint(3, 2, -1),  chainJoint(4, 3, -1.5f), chainJoint(5, 4, -2)};
  return m;
}

// Two floors at y = 0: one quad around the origin and one far off at x = 100.
const char* kFloors =
    "attr 1\npart 1 0\nquad -10 0 -10  -10 0 10  10 0 10  10 0 -10\n"
    "part 2 0\nquad 95 0 -5  95 0 5  105 0 5  105 0 -5\n";

// Matrices act on row vectors: row 3 holds the translation and rows 0 to 2 hold the axes. This is
// also why a local matrix is multiplied by its parent on the right in the tests below.
KxVector3 posOf(const KxMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }
KxVector3 rowOf(const KxMatrix& m, u32 r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }

// A tolerance of 0 is valid and demands equal values, which the test for the unmoved root uses.
void expectNear(const KxVector3& got, const KxVector3& want, f32 tolerance, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

f32 angleBetween(const KxVector3& a, const KxVector3& b) {
  // Rounding can push the cosine of nearly parallel vectors just past 1, where acos gives NaN, so
  // it is clamped first. With a zero-length vector the quotient is NaN, which fmin replaces by 1,
  // and the angle reads as 0.
  return std::acos(std::fmax(-1.0f, std::fmin(1.0f, a.dot(b) / (a.length() * b.length()))));
}

// Makes a quaternion in x, y, z, w order from half the angle. The axis must have length 1, or the
// result is not a unit rotation.
KxQuaternion turnAbout(const KxVector3& axis, f32 radians) {
  const f32 s = std::sin(radians * 0.5f);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f)};
}

// The pool runs that candidate lists hold.
u32 runsInUse() {
  const sCollision::HitListPool& pool = sCollision::get()->getHitListPool();
  u32 n = 0;
  for (u32 i = 0; i < pool.mBlockNum; ++i) n += pool.mpTable[i].mInUse ? 1 : 0;
  return n;
}

class LightIK : public kxtest::ConstraintFixture {
 protected:
  void SetUp() override {
    ConstraintFixture::SetUp();
    // The collision system exists before the first unit is made and outlives the units, because a
    // unit gives its cache block back to the collision system's pool when it is destroyed.
    collision = new sCollision();
    chainModel = load<rModel>(hangingChain(), "model\\hanging");
    ASSERT_NE(chainModel, nullptr);
    figure = lineModel(chainModel);
    ik = addIK();
  }
  void afterUnits() override {
    // The collision goes before the meshes it has registered, so it never holds a mesh whose last
    // reference was released here.
    delete collision;
    for (rCollision* m : meshes) m->release();
  }
  // Each unit acts on the same figure, which lets a test add a second one and share its cache.
  uCnsTinyIK* addIK() {
    auto* unit = new uCnsTinyIK;
    units->addUnit(19, unit, 0);
    unit->setModel(figure);
    return unit;
  }
  void chain(uCnsTinyIK* unit, u8 a, u8 b, u8 c, u8 d = 255) {
    const u8 no[] = {a, b, c, d};
    // The numbers go in one by one, so the unit passes through mixtures of the old and the new
    // chain. The state that counts is the one after the fourth call.
    for (u32 i = 0; i < 4; ++i) unit->setJointNo(no[i], i);
  }
  void registerFloors() {
    kxtest::SbcBuilder b;
    std::string error;
    ASSERT_TRUE(b.readSource(kFloors, &error)) << error;
    // The stream reads straight from this vector, so it has to live until the load is done. The
    // cast drops const for the stream's signature, and the stream is opened for reading.
    const std::vector<u8> bytes = b.build();
    auto* mesh = new rCollision;
    KxMemoryStream in(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
    ASSERT_TRUE(mesh->load(&in));
    meshes.push_back(mesh);
    // A negative result means that the mesh was not registered. Callers then run
    // collision->update() before they cast any ray.
    ASSERT_GE(collision->registSbc(mesh, 0xFFFFFFFF, 1, true), 0);
  }
  uModel::Joint* joint(u32 no) const { return figure->getJointFromNo(s32(no)); }
  // The joints as the motion alone leaves them, then with the light IK.
  void solve() {
    figure->updateLocalMatrix();
    figure->updateWorldMatrixEx(uModel::UPDATE_NO_CONSTRAINTS);
    for (u32 i = 0; i < 6; ++i) before[i] = joint(i)->mWorldMatrix;
    figure->updateWorldMatrix();
    for (u32 i = 0; i < 6; ++i) after[i] = joint(i)->mWorldMatrix;
  }
  void target(const KxVector3& at) {
    // The bit is added to the attributes already set, so a test has to call setAttr before this
    // and not after it.
    ik->setAttr(ik->getAttr() | uCnsTinyIK::ATTR_EFF_POS);
    ik->mEffPos = at;
  }

  sCollision* collision = nullptr;
  std::vector<rCollision*> meshes;
  rModel* chainModel = nullptr;
  uModel* figure = nullptr;
  uCnsTinyIK* ik = nullptr;
  KxMatrix before[6], after[6];
};

// ------------------------------------------------------------------ the unit

TEST_F(LightIK, IsRegisteredWithItsDefaults) {
  EXPECT_EQ(KxDTI::findByName("uCnsTinyIK"), &uCnsTinyIK::DTI);
  EXPECT_EQ(uCnsTinyIK::DTI.getParent(), &uConstraint::DTI);
  KxObject* made = uCnsTinyIK::DTI.newInstance();
  ASSERT_NE(made, nullptr);
  delete made;

  uCnsTinyIK fresh;
  const u32 codes[] = {fresh.getIKDir(),     fresh.getIKUp(),      fresh.getFitDir(),    fresh.getFitUp(),
                       fresh.getIKSide(),    fresh.getFitSide(),   fresh.getBlendMode(), fresh.getJntRotMode(),
                       fresh.getEffRotMode(), fresh.getFitMode(), fresh.getFitBlendMode(), fresh.getAttr()};
  // The two side codes, both 1, are derived rather than stored defaults: direction 6 with up 3,
  // and direction 2 with up 7, each give the +X axis.
  EXPECT_EQ(std::vector<u32>(codes, codes + 12), (std::vector<u32>{6, 3, 2, 7, 1, 1, 1, 1, 1, 1, 0, 0}));
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(fresh.getJointNo(i), 255) << i;
  EXPECT_EQ(fresh.getJointNumMax(), 4u);
  EXPECT_EQ(fresh.mCashTargetJntNo, 255u);
  EXPECT_EQ(fresh.mCashRange, 100.0f);
  EXPECT_EQ(fresh.mGroundOffset, 10.0f);
  EXPECT_EQ(fresh.mCheckGroundLengthLower, 100.0f);
  EXPECT_EQ(fresh.mParam.mTypeMask, 0x7fffffffu);
  EXPECT_EQ(fresh.mParam.mAttributeMask, 0x3fffffffu);
  EXPECT_EQ(fresh.getGroundState(), 0u);
  EXPECT_EQ(fresh.getResource(), nullptr);
  EXPECT_EQ(fresh.getCashShareIK(), nullptr);
}

TEST_F(LightIK, PropertiesFollowTheConstraintBase) {
  const struct {
    const char* name;
    u16 type, flags;
  } want[] = {
      {"mpResource", 0, 0x80},           {"mJointNo", KX_PROP_U8, 0xa0},     {"mIKDir", KX_PROP_U32, 0x80},
      {"mIKUp", KX_PROP_U32, 0x80},      {"mFitDir", KX_PROP_U32, 0x80},     {"mFitUp", KX_PROP_U32, 0x80},
      {"mAttr", KX_PROP_U32, 0x80},      {"mBlendMode", KX_PROP_U32, 0x80},  {"mJntRotMode", KX_PROP_U32, 0x80},
      {"mEffRotMode", KX_PROP_U32, 0x80}, {"mFitMode", KX_PROP_U32, 0x80},  {"mFitBlendMode", KX_PROP_U32, 0x80},
      {"mFitBlendRate", KX_PROP_F32, 0}, {"mEffPos", KX_PROP_VECTOR3, 0},    {"m3BonePushResist", KX_PROP_F32, 0},
      {"m3BonePullResist", KX_PROP_F32, 0}, {"mCollisionMode", KX_PROP_U32, 0}, {"mGroundLevel", KX_PROP_F32, 0},
      {"mGroundOffset", KX_PROP_F32, 0}, {"mGroundBlendDist", KX_PROP_F32, 0},
      {"mCheckGroundLengthUpper", KX_PROP_F32, 0}, {"mCheckGroundLengthLower", KX_PROP_F32, 0},
      // Held weakly through accessors, so the accessor bit joins the reference bit.
      {"mpCashShareIK", KX_PROP_CLASSREF, 0x90}, {"mCashTargetJntNo", KX_PROP_U32, 0},
      {"mCashRange", KX_PROP_F32, 0},    {"col_type", KX_PROP_U32, 0x800},  {"col_group", KX_PROP_U32, 0x800},
      {"col_filter", KX_PROP_U32, 0x800},
  };
  KxPropertyList base, list;
  // The qualified call skips the override and registers the base properties alone. Their count
  // then gives the index at which the unit's own properties begin.
  ik->uConstraint::registerProperties(&base);
  ik->registerProperties(&list);
  // Stops here on a wrong count, so the loop does not ask for properties beyond the end of the
  // list.
  ASSERT_EQ(list.getCount(), base.getCount() + std::size(want));
  for (u32 i = 0; i < std::size(want); ++i) {
    const KxProperty* p = list.getProperty(base.getCount() + i);
    EXPECT_STREQ(p->getName(), want[i].name) << i;
    // A type of 0 in the table means that the type is not compared; mpResource is the row that
    // uses this.
    if (want[i].type) {
      EXPECT_EQ(p->getType(), want[i].type) << want[i].name;
    }
    EXPECT_EQ(p->getFlags(), want[i].flags) << want[i].name;
  }
  KxProperty* masks = list.findProperty("col_group");
  masks->setU32(0x40);
  // The mask properties have no field of their own in the unit: setting col_group writes through
  // to the collision parameters that the casts use.
  EXPECT_EQ(ik->mParam.mGroupMask, 0x40u);
}

// Codes 1, 2 and 3 are X, Y and Z, and adding 4 reverses the axis. Direction 1 with up 2 gives Y x
// X = -Z, code 7; reversing the direction to 5 gives +Z, code 3. Parallel axes have no cross
// product, and 0 and 4 name no axis, so these give side 0.
TEST_F(LightIK, AxisSettersKeepTheSideCodeOfUpCrossDir) {
  const struct {
    u32 dir, up, side;
  } cases[] = {
      {1, 2, 7}, {1, 3, 2}, {2, 1, 3}, {2, 3, 5}, {3, 1, 6}, {3, 2, 1},  // the six pairs
      {5, 2, 3}, {6, 3, 1}, {5, 6, 7}, {6, 7, 5},                        // one or both reversed
      {2, 2, 0}, {2, 6, 0}, {0, 3, 0}, {4, 1, 0},                        // no axis
  };
  for (const auto& c : cases) {
    // The IK pair sets up first and the fitting pair sets the direction first, which shows that
    // either setter brings the side code up to date.
    ik->setIKUp(c.up);
    ik->setIKDir(c.dir);
    EXPECT_EQ(ik->getIKSide(), c.side) << c.dir << " " << c.up;
    ik->setFitDir(c.dir);
    ik->setFitUp(c.up);
    EXPECT_EQ(ik->getFitSide(), c.side) << c.dir << " " << c.up;
  }
  ik->setIKDir(0xa);
  EXPECT_EQ(ik->getIKDir(), 2u) << "the low three bits";
  // Each setter masks to the width of its field: the attributes keep twelve bits, the blend mode
  // one (6 becomes 0) and the effector mode two (7 becomes 3). An oversized value therefore cannot
  // spill into a neighbouring setting.
  ik->setAttr(0xffff);
  ik->setBlendMode(6);
  ik->setJntRotMode(3);
  ik->setEffRotMode(7);
  ik->setFitMode(6);
  ik->setFitBlendMode(5);
  const u32 kept[] = {ik->getAttr(), ik->getBlendMode(), ik->getJntRotMode(), ik->getEffRotMode(), ik->getFitMode(),
                      ik->getFitBlendMode()};
  EXPECT_EQ(std::vector<u32>(kept, kept + 6), (std::vector<u32>{0xfff, 0, 1, 3, 2, 1}));
}

TEST_F(LightIK, TheChainLinksAtItsEffector) {
  const struct {
    u8 no[4];
    s32 effector;  // -1: unlinked
    f32 length0, length1, length2;
  } cases[] = {
      {{2, 3, 4, 255}, 4, 1.0f, 1.5f, 0},
      {{0, 1, 2, 3}, 3, 1.0f, 1.0f, 1.0f},
      {{2, 255, 4, 5}, -1, 0, 0, 0},  // the chain ends at the first 255
      {{0, 1, 255, 255}, -1, 0, 0, 0},
      {{0, 1, 9, 255}, -1, 0, 0, 0},  // no joint 9 in the model
  };
  // The rows share one unit, so each unlinked row also checks that the link left by the row before
  // it was taken back from the joints.
  for (const auto& c : cases) {
    chain(ik, c.no[0], c.no[1], c.no[2], c.no[3]);
    const std::string what = std::to_string(c.no[0]) + std::to_string(c.no[1]) + std::to_string(c.no[2]);
    if (c.effector < 0) {
      EXPECT_EQ(ik->getParentJnt(), nullptr) << what;
      // A failed link must leave no joint pointing at the unit, not even those whose numbers were
      // valid.
      for (u32 no = 0; no < 6; ++no) EXPECT_EQ(joint(no)->mpConstraint, nullptr) << what << " " << no;
      continue;
    }
    EXPECT_EQ(ik->getParentJnt(), joint(u32(c.effector))) << what;
    EXPECT_FLOAT_EQ(ik->getBoneLength(0), c.length0) << what;
    EXPECT_FLOAT_EQ(ik->getBoneLength(1), c.length1) << what;
    // Zero marks a chain of three joints, which has no third bone to compare.
    if (c.length2) {
      EXPECT_FLOAT_EQ(ik->getBoneLength(2), c.length2) << what;
    }
  }
  chain(ik, 2, 3, 4);
  // The first argument is the joint number and the second the slot. Slot 9 is outside the four, so
  // the call must neither write nor unlink the chain.
  ik->setJointNo(1, 9);  // past the array: ignored
  EXPECT_EQ(ik->getParentJnt(), joint(4));
  ik->remove();
  EXPECT_EQ(joint(4)->mpConstraint, nullptr);
}

TEST_F(LightIK, TakesOnlyALightIKResourceAndCopiesItsSettings) {
  auto* res = new rCnsTinyIK;
  res->mPri = 7, res->mID = 8;
  // Holds bits beyond the twelve that the unit keeps, so 0xf105 must arrive as 0x105.
  res->mAttr = 0xf105;
  // The resource stores wide numbers and the unit keeps the low byte: 0x201 becomes joint 1 and
  // 0x302 joint 2. With 255 closing the chain, joint 2 is the effector, which the link check below
  // confirms.
  const u32 numbers[] = {0x100, 0x201, 0x302, 255};
  for (u32 i = 0; i < 4; ++i) res->mJointNo[i] = numbers[i];
  res->mIKDir = 2, res->mIKUp = 1, res->mFitDir = 3, res->mFitUp = 2;
  res->mBlendMode = 0, res->mJntRotMode = 0, res->mEffRotMode = 2, res->mFitMode = 2, res->mFitBlendMode = 1;
  res->m3BonePushResist = 3, res->m3BonePullResist = 4, res->mCollisionMode = 2;
  res->mGroundOffset = 5, res->mGroundBlendDist = 6, res->mCheckGroundLengthUpper = 7;
  res->mCheckGroundLengthLower = 8;
  res->mParam.mTypeMask = 0x11, res->mParam.mGroupMask = 0x22, res->mParam.mAttributeMask = 0x33;
  res->mCashTargetJntNo = -1, res->mCashRange = 9;

  // The qualified call reaches the base version, which must leave the priority and the ID alone.
  ik->uConstraint::setResource(res);
  EXPECT_EQ(ik->getPri(), 1000u) << "the base does not take it";
  EXPECT_EQ(ik->mID, 0u);
  rCnsIK other;
  ik->setResource(&other);
  EXPECT_EQ(ik->getResource(), nullptr);

  ik->setResource(res);
  EXPECT_EQ(ik->getIKLiteResource(), res);
  // One reference belongs to this test and one to the unit. After the unit lets go, the count must
  // be back at 1 for the release at the end to drop the last one.
  EXPECT_EQ(res->getRefCount(), 2);
  EXPECT_EQ(ik->getPri(), 1000u) << "no priority from it";
  EXPECT_EQ(ik->mID, 0u);
  EXPECT_EQ(ik->getAttr(), 0x105u);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(ik->getJointNo(i), u8(numbers[i])) << i;
  EXPECT_EQ(ik->getParentJnt(), joint(2)) << "re-linked";
  // Neither side code is in the resource; both come from the copied axes. Direction 2 with up 1
  // gives X x Y = Z, code 3, and direction 3 with up 2 gives Y x Z = X, code 1.
  EXPECT_EQ(ik->getIKSide(), 3u);
  EXPECT_EQ(ik->getFitSide(), 1u);
  const u32 modes[] = {ik->getBlendMode(), ik->getJntRotMode(), ik->getEffRotMode(), ik->getFitMode(),
                       ik->getFitBlendMode(), ik->mCollisionMode};
  EXPECT_EQ(std::vector<u32>(modes, modes + 6), (std::vector<u32>{0, 0, 2, 2, 1, 2}));
  const f32 values[] = {ik->m3BonePushResist, ik->m3BonePullResist,        ik->mGroundOffset,
                        ik->mGroundBlendDist, ik->mCheckGroundLengthUpper, ik->mCheckGroundLengthLower,
                        ik->mCashRange};
  EXPECT_EQ(std::vector<f32>(values, values + 7), (std::vector<f32>{3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(ik->mParam.mTypeMask, 0x11u);
  EXPECT_EQ(ik->mParam.mGroupMask, 0x22u);
  EXPECT_EQ(ik->mParam.mAttributeMask, 0x33u);
  // Converted to the unsigned field, -1 becomes a huge number, which lies beyond any joint number
  // just as the default 255 does.
  EXPECT_GT(ik->mCashTargetJntNo, 254u) << "-1 centres the cache on the model";

  // The same resource again changes nothing; through the property another
  // class is refused and null lets go.
  ik->setAttr(0);
  ik->setResource(res);
  EXPECT_EQ(ik->getAttr(), 0u);
  KxPropertyList list;
  ik->registerProperties(&list);
  KxProperty* p = list.findProperty("mpResource");
  ASSERT_NE(p, nullptr);
  // The property setter ignores a resource of the wrong class and keeps the current one, while
  // null is accepted as a request to let go.
  p->callSetter<cResource*>(&other);
  EXPECT_EQ(ik->getResource(), res);
  p->callSetter<cResource*>(nullptr);
  EXPECT_EQ(ik->getResource(), nullptr);
  EXPECT_EQ(res->getRefCount(), 1);
  EXPECT_EQ(ik->getParentJnt(), nullptr) << "unlinked";
  res->release();
}

TEST_F(LightIK, TheSharedCacheIsTakenOnlyFromAnotherLightIK) {
  uCnsTinyIK* other = addIK();
  KxPropertyList list;
  ik->registerProperties(&list);
  KxProperty* p = list.findProperty("mpCashShareIK");
  ASSERT_NE(p, nullptr);
  p->setClass(figure);
  EXPECT_EQ(ik->getCashShareIK(), nullptr) << "a model is no light IK";
  p->setClass(other);
  EXPECT_EQ(ik->getCashShareIK(), other);
  // The unit keeps no claim on the one it shares with. Two frames let the kill take effect, after
  // which the reference must read as null instead of pointing at a destroyed unit.
  other->kill();
  gameFrame();
  gameFrame();
  EXPECT_EQ(ik->getCashShareIK(), nullptr) << "held weakly";
}

// ------------------------------------------------------------------ ground

TEST_F(LightIK, AFixedGroundLevelLiftsOrNearsTheTarget) {
  ik->mCollisionMode = 1;
  const struct {
    f32 y, lifted, height;
    u32 state;
  } cases[] = {{5, 10, 0, 2}, {15, 15, 5, 1}, {20, 20, 10, 1}, {25, 25, 15, 0}};
  // Level 0 plus the offset of 10 puts the floor for the target at y = 10. A target at 5 is lifted
  // to it with state 2. At 15 and 20 it is near, with heights 5 and 10 and state 1, and at 25 the
  // height of 15 is out of range.
  for (const auto& c : cases) {
    KxVector3 t{3, c.y, 4};
    EXPECT_EQ(ik->checkGround(&t), c.state) << c.y;
    EXPECT_EQ(t.y, c.lifted) << c.y;
    EXPECT_EQ(ik->getGroundHeight(), c.height) << c.y;
    EXPECT_EQ(ik->getGroundNormal(), (KxVector3{0, 1, 0}));
  }
  // With a model scale of 2 the offset of 10 counts as 20, so a target at 15, which was merely
  // near before, is now below and gets lifted.
  figure->mScale = KxVector3{2, 2, 2};
  KxVector3 t{0, 15, 0};
  EXPECT_EQ(ik->checkGround(&t), 2u) << "the offset is scaled";
  EXPECT_EQ(t.y, 20.0f);
}

TEST_F(LightIK, CastsFindTheFloorInEveryMode) {
  registerFloors();
  collision->update();
  // The floor lies at y = 0, so each mode has to give the same numbers as the fixed level did: 5
  // is lifted to 10, and 15 is near with height 5. Over the gap between the floors the target must
  // come back unchanged.
  for (u32 mode : {0u, 2u, 3u, 7u}) {
    ik->mCollisionMode = mode;
    KxVector3 t{3, 5, 4};
    EXPECT_EQ(ik->checkGround(&t), 2u) << mode;
    EXPECT_NEAR(t.y, 10.0f, 1e-4f) << mode;
    EXPECT_NEAR(ik->getGroundNormal().y, 1.0f, 1e-5f) << mode;
    KxVector3 near{3, 15, 4};
    EXPECT_EQ(ik->checkGround(&near), 1u) << mode;
    EXPECT_NEAR(ik->getGroundHeight(), 5.0f, 1e-4f) << mode;
    KxVector3 off{50, 5, 50};
    EXPECT_EQ(ik->checkGround(&off), 0u) << mode << ": no floor there";
    EXPECT_EQ(off.y, 5.0f) << mode;
  }
  ik->mCollisionMode = 2;
  KxVector3 t{3, 5, 4};
  ik->checkGround(&t);
  EXPECT_EQ(ik->getLastHit().mSbcIndex, 0) << "the hit is kept for the next frame";
  EXPECT_GT(ik->getCache().mNum, 0u) << "mode 3 gathered the cache on its miss";
}

TEST_F(LightIK, TheCacheIsGatheredAroundTheModelOrAJointAndGivenBack) {
  registerFloors();
  collision->update();
  figure->mPos = KxVector3{0, 0, 0};
  ik->mCashRange = 5;
  // The solve fills in the world matrices first. Joint 3 is then moved by writing to its matrix,
  // and this lasts because nothing in the loop updates the figure again.
  solve();
  // Joint 3 stands over the far floor.
  joint(3)->mWorldMatrix.m[3][0] = 100;
  const struct {
    u32 jointNo;
    bool nearFloor, farFloor;
  } cases[] = {{255, true, false}, {3, false, true}, {9, true, false}};
  // Counted before the unit owns a block. Each refresh must end at one more than this, as a block
  // that was not returned would make the count grow from row to row.
  const u32 idle = runsInUse();
  for (const auto& c : cases) {
    ik->mCashTargetJntNo = c.jointNo;
    ik->refreshCache();
    EXPECT_EQ(runsInUse(), idle + 1) << c.jointNo << ": the old block went back";
    sCollision::TriangleInfo hit;
    const auto inCache = [&](f32 x) {
      // The segment runs straight down through y = 0 and is tested against the cached triangles
      // alone, so a miss means that the floor was not gathered. Joint 9 does not exist, and its
      // row falls back to the model's position.
      return collision->traceLineSegmentInCache(KxLineSegment{{x, 5, 0}, {x, -5, 0}}, &ik->getCache(), false, &hit,
                                                ik->mParam) != 0;
    };
    EXPECT_EQ(inCache(0), c.nearFloor) << c.jointNo;
    EXPECT_EQ(inCache(100), c.farFloor) << c.jointNo;
  }
  ik->kill();
  // Deleting the list destroys the killed unit, and the destructor is what returns the block. A
  // new list then takes its place in the fixture.
  delete units;
  units = nullptr;
  EXPECT_EQ(runsInUse(), idle) << "destruction gives the block back";
  units = new sUnit;
}

TEST_F(LightIK, ASharedCacheIsProbedAndRefreshedForItsOwner) {
  registerFloors();
  collision->update();
  uCnsTinyIK* owner = addIK();
  owner->mCollisionMode = ik->mCollisionMode = 3;
  ik->setCashShareIK(owner);
  owner->mCashRange = 20;
  // The owner's cache is empty at this point, so the first probe must miss and cause the refresh.
  // The unit's own cache stays untouched throughout.
  KxVector3 t{3, 5, 4};
  EXPECT_EQ(ik->checkGround(&t), 2u);
  EXPECT_GT(owner->getCache().mNum, 0u) << "the miss refreshed the owner's cache";
  EXPECT_EQ(ik->getCache().mNum, 0u);
  EXPECT_EQ(ik->getCache().mpRecord, nullptr);
  // Around the owner's model only: a target by the far floor misses twice.
  KxVector3 far{100, 5, 0};
  EXPECT_EQ(ik->checkGround(&far), 0u);
  EXPECT_EQ(far.y, 5.0f);
}

// ------------------------------------------------------------------ three joints

TEST_F(LightIK, ThreeJointsBendTheMiddleTowardTheUpAxis) {
  chain(ik, 0, 1, 2);
  const struct {
    const char* what;
    KxVector3 target;
    u32 attr, rotMode;
    KxVector3 middle, effector;
  } cases[] = {
      {"bent", {0, -kRoot2, 0}, 0, 1, {0, -kHalfRoot2, kHalfRoot2}, {0, -kRoot2, 0}},
      {"bent, rebuilt", {0, -kRoot2, 0}, 0, 0, {0, -kHalfRoot2, kHalfRoot2}, {0, -kRoot2, 0}},
      {"bent the other way", {0, -kRoot2, 0}, 4, 1, {0, -kHalfRoot2, -kHalfRoot2}, {0, -kRoot2, 0}},
      {"out of reach", {0, -3, 0}, 0, 1, {0, -1, 0}, {0, -2, 0}},
      {"out of reach sideways", {0, 0, 3}, 0, 0, {0, 0, 1}, {0, 0, 2}},
  };
  for (const auto& c : cases) {
    // The attributes are written first because target adds its own bit to them.
    ik->setAttr(c.attr);
    ik->setJntRotMode(c.rotMode);
    target(c.target);
    solve();
    expectNear(posOf(after[1]), c.middle, 2e-5f, c.what);
    expectNear(posOf(after[2]), c.effector, 2e-5f, c.what);
    expectNear(posOf(after[0]), KxVector3{}, 0, c.what);
    // Each bone's -Y axis runs along it, its rows stay a rotation.
    for (u32 i = 0; i < 2; ++i) {
      const KxVector3 bone = (posOf(after[i + 1]) - posOf(after[i])).normalized();
      expectNear(-rowOf(after[i], 1), bone, 2e-5f, std::string(c.what) + " bone " + std::to_string(i));
      // The triple product is the determinant of the three rows. A value of 1 rules out a mirrored
      // or squashed matrix, which the direction check alone would let through.
      EXPECT_NEAR(rowOf(after[i], 0).cross(rowOf(after[i], 1)).dot(rowOf(after[i], 2)), 1.0f, 1e-5f) << c.what;
    }
    EXPECT_EQ(ik->getChainPos(2), posOf(after[2])) << c.what;
  }
}

TEST_F(LightIK, NothingChangesWithoutWeightScaleOrDistance) {
  chain(ik, 0, 1, 2);
  const struct {
    const char* what;
    KxVector3 target;
    f32 weight, scale;
  } cases[] = {{"a target at the root", {0, 0, 0}, 1, 1},
               {"weight 0", {0, -kRoot2, 0}, 0, 1},
               {"scale 0", {0, -kRoot2, 0}, 1, 0}};
  for (const auto& c : cases) {
    // All three inputs are set again for each row, so the zero of one case does not carry over
    // into the next. A target at the root gives no direction to aim along, and the matrices must
    // come back exactly as animated.
    target(c.target);
    ik->mBlendWeight = c.weight;
    figure->mScale = KxVector3{c.scale, c.scale, c.scale};
    solve();
    for (u32 i = 0; i < 3; ++i) EXPECT_TRUE(after[i] == before[i]) << c.what << " " << i;
  }
}

TEST_F(LightIK, HalfWeightMovesTheTargetOrBlendsTheRotations) {
  chain(ik, 0, 1, 2);
  const KxVector3 goal{0, -1, 1};
  target(goal);
  ik->setBlendMode(1);
  ik->mBlendWeight = 0.5f;
  solve();
  // The animated effector is at (0, -2, 0) and the goal at (0, -1, 1), so the midpoint is (0,
  // -1.5, 0.5). It is about 1.58 from the root and within the reach of 2, so the solve can meet it
  // exactly.
  const KxVector3 halfway = (posOf(before[2]) + goal) * 0.5f;
  expectNear(posOf(after[2]), halfway, 2e-5f, "blend mode 1: solved fully to the halfway target");
  expectNear(ik->getChainPos(2), halfway, 2e-5f, "the chain positions");

  // Mode 0: the solve at full weight, then halfway in the local rotations.
  ik->setBlendMode(0);
  ik->mBlendWeight = 1.0f;
  // Gives the reference for mode 0: the result at full weight is copied before the solve at half
  // weight overwrites it.
  solve();
  KxMatrix full[3];
  for (u32 i = 0; i < 3; ++i) full[i] = after[i];
  ik->mBlendWeight = 0.5f;
  solve();
  // Index -1 gives the matrix above the root joint. It is the starting parent for both chains,
  // before either solve has made them differ.
  KxMatrix parent = figure->getJointMatrix(-1);
  KxMatrix fullParent = parent;
  for (u32 i = 0; i < 3; ++i) {
    KxMatrix inverse, fullInverse;
    inverse.inverse(parent);
    fullInverse.inverse(fullParent);
    // Each result is divided by its own parent. Using one parent for both would mix the
    // half-weighted turn of the upper joints into the local rotation of the lower ones.
    const KxMatrix local = after[i] * inverse, fullLocal = full[i] * fullInverse;
    const KxQuaternion want = nModelMath::qlerp(joint(i)->mQuat, uCoord::matrixToQuat(fullLocal), 0.5f);
    const KxMatrix r = uCoord::quatToMatrix(want);
    for (u32 row = 0; row < 3; ++row)
      expectNear(rowOf(local, row), rowOf(r, row), 1e-5f, "blend mode 0 joint " + std::to_string(i));
    expectNear(posOf(local), posOf(fullLocal), 1e-5f, "the solve's local translation " + std::to_string(i));
    // The chain uses joints 0, 1 and 2 in a row, so the joint just handled is the parent of the
    // next.
    parent = after[i];
    fullParent = full[i];
  }
}

TEST_F(LightIK, TheEffectorKeepsItsLocalOrItsWorldRotation) {
  chain(ik, 0, 1, 2);
  // The turn makes the effector's local rotation visible; without it, the expected matrix in mode
  // 1 would simply repeat the rotation of joint 1.
  joint(2)->mQuat = turnAbout({1, 0, 0}, 0.5f);
  target({0, -kRoot2, 0});
  for (u32 mode : {1u, 2u}) {
    ik->setEffRotMode(mode);
    solve();
    // Mode 2 expects the world rotation the effector had before the solve. Mode 1 expects its
    // local rotation carried by the solved joint above it.
    KxMatrix want = before[2];
    if (mode == 1) {
      KxMatrix local = uCoord::quatToMatrix(joint(2)->mQuat);
      want = local * after[1];
    }
    for (u32 row = 0; row < 3; ++row)
      expectNear(rowOf(after[2], row), rowOf(want, row), 1e-5f, "mode " + std::to_string(mode));
    expectNear(posOf(after[2]), KxVector3{0, -kRoot2, 0}, 2e-5f, "mode " + std::to_string(mode));
  }
}

TEST_F(LightIK, AScaledModelSolvesWithScaledBones) {
  chain(ik, 0, 1, 2);
  figure->mScale = KxVector3{2, 2, 2};
  // The model scale doubles each bone to 2, so the target is doubled as well to keep the same
  // right angle. The axis rows then have length 2, as they contain the scale.
  target({0, -2 * kRoot2, 0});
  solve();
  expectNear(posOf(after[1]), KxVector3{0, -2 * kHalfRoot2, 2 * kHalfRoot2}, 5e-5f, "middle");
  expectNear(posOf(after[2]), KxVector3{0, -2 * kRoot2, 0}, 5e-5f, "effector");
  for (u32 i = 0; i < 2; ++i) EXPECT_NEAR(rowOf(after[i], 1).length(), 2.0f, 1e-5f) << i;
}

TEST_F(LightIK, LiveLengthsComeFromTheLocalTranslations) {
  chain(ik, 0, 1, 2);
  // The bone grows after the chain was linked, when its length was measured as 1. The attribute
  // makes the unit read the length again, so the straight chain ends at 1 + 2 = 3 below the root.
  joint(2)->mTrans = KxVector3{0, -2, 0};
  ik->setAttr(uCnsTinyIK::ATTR_LIVE_LENGTHS);
  target({0, -5, 0});
  solve();
  EXPECT_FLOAT_EQ(ik->getBoneLength(1), 2.0f);
  expectNear(posOf(after[2]), KxVector3{0, -3, 0}, 1e-5f, "straight, one and two long");
}

// ------------------------------------------------------------------ four joints

class LightIKFour : public LightIK {
 protected:
  void SetUp() override {
    LightIK::SetUp();
    chain(ik, 0, 1, 2, 3);
    // A bent animation: joint 1 turned about X.
    joint(1)->mQuat = turnAbout({1, 0, 0}, 0.6f);
  }
  f32 lastBoneAngle(const KxMatrix* m) const {
    // Both vectors end at the effector, so this is the angle there between the last bone and the
    // line from the root.
    return angleBetween(posOf(m[3]) - posOf(m[2]), posOf(m[3]) - posOf(m[0]));
  }
};

TEST_F(LightIKFour, TheLastBoneKeepsItsAngleWithoutResistanceWork) {
  // Run before any target is set, to learn where the motion alone puts the effector; the targets
  // are then scaled from that distance.
  solve();
  const KxVector3 animated = posOf(before[3]);
  const f32 c = animated.length();
  const struct {
    const char* what;
    KxVector3 target;
    f32 push;
  } cases[] = {
      {"the animated distance (diff 0)", KxVector3{0.3f, -1, 0}.normalized() * c, 1},
      {"nearer under a huge push resistance", KxVector3{0.3f, -1, 0}.normalized() * (c * 0.7f), 1e30f},
  };
  for (const auto& cs : cases) {
    ik->m3BonePushResist = cs.push;
    target(cs.target);
    solve();
    EXPECT_NEAR(lastBoneAngle(after), lastBoneAngle(before), 1e-4f) << cs.what;
    expectNear(posOf(after[3]), cs.target, 2e-5f, cs.what);
    for (u32 i = 0; i < 3; ++i)
      EXPECT_NEAR((posOf(after[i + 1]) - posOf(after[i])).length(), 1.0f, 1e-4f) << cs.what << " bone " << i;
  }
}

TEST_F(LightIKFour, ResistanceTurnsTheLastBone) {
  solve();
  const f32 c = posOf(before[3]).length();
  const struct {
    const char* what;
    f32 distance;
    u32 attr;
    bool changes;
  } cases[] = {
      {"nearer: the chain folds", 0.6f, 0, true},
      {"farther: the chain stretches", 1.02f, 0, true},
      {"nearer without resistance", 0.6f, uCnsTinyIK::ATTR_NO_RESIST, false},
  };
  for (const auto& cs : cases) {
    ik->setAttr(cs.attr);
    const KxVector3 t = KxVector3{0, -1, 0.2f}.normalized() * (c * cs.distance);
    target(t);
    solve();
    const f32 turned = std::fabs(lastBoneAngle(after) - lastBoneAngle(before));
    EXPECT_EQ(turned > 1e-3f, cs.changes) << cs.what << " " << turned;
    expectNear(posOf(after[3]), t, 2e-5f, cs.what);
  }
}

TEST_F(LightIKFour, OutOfReachLiesStraight) {
  target({0, 0, -5});
  solve();
  for (u32 i = 1; i < 4; ++i) expectNear(posOf(after[i]), KxVector3{0, 0, -f32(i)}, 2e-5f, std::to_string(i));
}

// The third joint's place within |L0 - L1| of the root: the first bone folds
// back, the third joint stands at its place and the effector at the target.
TEST_F(LightIKFour, AThirdJointPlaceNearTheRootFoldsTheFirstBoneBack) {
  chain(ik, 2, 3, 4, 5);  // bones 1, 1.5 and 2
  // Holds the last bone at its animated angle, which is what makes the third joint's place known
  // in advance.
  ik->setAttr(uCnsTinyIK::ATTR_NO_RESIST);
  solve();
  // The chain starts at joint 2, which is away from the origin, so the targets are measured from
  // its animated place.
  const KxVector3 root = posOf(before[2]);
  const KxVector3 u = KxVector3{0.3f, -1, 0.4f}.normalized();
  // The straight animation's last bone (2 long) turns onto the target line,
  // so the third joint's place is 0.2 from the root, then on it.
  for (f32 distance : {2.2f, 2.0f}) {
    // At 2.2 the third joint belongs 0.2 from the root, but bones of 1 and 1.5 cannot close a
    // triangle on less than 0.5. At 2.0 its place is the root itself, where the direction toward
    // it has no length to normalise.
    const KxVector3 t = root + u * distance;
    target(t);
    solve();
    const std::string what = std::to_string(distance);
    for (u32 i = 2; i < 6; ++i)
      for (u32 r = 0; r < 4; ++r)
        EXPECT_TRUE(std::isfinite(after[i].m[r][0] + after[i].m[r][1] + after[i].m[r][2])) << what;
    expectNear(posOf(after[5]), t, 1e-4f, what + ": the effector at the target");
    expectNear(posOf(after[4]), root + u * (distance - 2), 1e-4f, what + ": the third joint at its place");
    // The first bone keeps its length of 1 on the far side of the root. The gap to the third joint
    // is then 1.2 or 1.0 instead of 1.5: the effector and the third joint take precedence over the
    // second bone's length.
    expectNear(posOf(after[3]), root - u, 1e-4f, what + ": the first joint folded back");
  }
}

// ------------------------------------------------------------------ fitting

TEST_F(LightIK, GroundFittingTurnsTheEffector) {
  chain(ik, 0, 1, 2);
  ik->mCollisionMode = 1;
  ik->mGroundLevel = 0;
  ik->mGroundOffset = 0;
  // The chain is 2 long and hangs from a height of 1.8, so the animated effector ends below the
  // ground at 0. The turn about a slanted axis keeps its Y axis from being upright by chance.
  figure->mPos = KxVector3{0, 1.8f, 0};
  joint(2)->mQuat = turnAbout(KxVector3{1, 0, 1}.normalized(), 0.7f);
  const struct {
    const char* what;
    u32 attr, fitMode;
    bool vertical;
  } cases[] = {
      {"bit 9 without 8", uCnsTinyIK::ATTR_EFF_POS | uCnsTinyIK::ATTR_FIT, 0, false},
      {"fit mode 0 on flat ground", 0x301, 0, true},
      {"fit mode 1", 0x301, 1, true},
      {"fit mode 2 keeps the animated world turn on flat ground", 0x301, 2, false},
      {"fit mode 3 fits nothing", 0x301, 3, false},
  };
  for (const auto& c : cases) {
    ik->setAttr(c.attr);
    ik->setFitMode(c.fitMode);
    ik->mEffPos = KxVector3{0, -0.1f, 0.5f};  // below the ground: lifted onto it
    solve();
    const KxVector3 y = rowOf(after[2], 1);
    // The fitted effector stands on flat ground when its Y row points straight up; the same test
    // must fail for the modes that keep some other rotation.
    EXPECT_EQ(std::fabs(y.y - 1.0f) < 1e-5f, c.vertical) << c.what << " " << y.y;
    EXPECT_NEAR(y.length(), 1.0f, 1e-5f) << c.what;
    if (c.fitMode == 2 && c.attr == 0x301)
      for (u32 r = 0; r < 3; ++r) expectNear(rowOf(after[2], r), rowOf(before[2], r), 2e-5f, c.what);
    if (c.fitMode == 3) {
      // With nothing fitted, the effector keeps its local rotation under the solved joint above
      // it, as the default effector mode does.
      const KxMatrix want = uCoord::quatToMatrix(joint(2)->mQuat) * after[1];
      for (u32 r = 0; r < 3; ++r) expectNear(rowOf(after[2], r), rowOf(want, r), 2e-5f, c.what);
    }
    // Without the ground check the target stays at its own height of -0.1; with it, the target is
    // raised to the ground at 0.
    const f32 lift = (c.attr & uCnsTinyIK::ATTR_GROUND) ? 0.0f : -0.1f;
    EXPECT_NEAR(posOf(after[2]).y, lift, 2e-5f) << c.what << ": at the solved place";
  }
  EXPECT_EQ(ik->mFitBlendRate, 1.0f) << "a lifted target fits fully";
}

TEST_F(LightIK, TheFittingRateFadesWithTheHeight) {
  chain(ik, 0, 1, 2);
  ik->mCollisionMode = 1;
  ik->mGroundOffset = 0;
  ik->mGroundBlendDist = 2;
  ik->mGroundLevel = -3.5f;
  ik->setFitMode(0);
  ik->setAttr(0x301);
  joint(2)->mQuat = turnAbout({1, 0, 0}, 0.8f);
  target({0, -2, 0});  // 1.5 above the ground
  solve();
  EXPECT_EQ(ik->getGroundState(), 1u);
  // The rate falls in proportion to the height: the target at -2 is 1.5 above the level of -3.5,
  // so 1 - 1.5 / 2 = 0.25.
  EXPECT_FLOAT_EQ(ik->mFitBlendRate, 0.25f);
  // In this mode the unit does not work out the rate itself, so the 0 written next survives the
  // solve. It cancels the fitting, although the target is still near the ground.
  ik->setFitBlendMode(1);
  ik->mFitBlendRate = 0;
  solve();
  const KxMatrix want = uCoord::quatToMatrix(joint(2)->mQuat) * after[1];
  for (u32 r = 0; r < 3; ++r) expectNear(rowOf(after[2], r), rowOf(want, r), 2e-5f, "a rate of 0 from outside");
}

}  // namespace
