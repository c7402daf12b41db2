// The joints of an effect list in a 3D effect unit on the engine's main
// system: records made by the list builder, stepped through the unit's
// joint slots as the unit's step will: the wait, scale modes under a scaled
// parent, the random-rotation record's start, tracks and camera-facing joints.
#include "engine/effect/cEffectJoint.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/framework/sUnit.h"
#include "engine/model/sCamera.h"
#include "engine/model/rModel.h"
#include "engine/model/uCamera.h"
#include "engine/model/uModel.h"
#include "engine/model/uModelJoint.h"
#include "tests/support/KxTestFileRoot.h"
#include "tests/support/EngineEffectRoad.h"
#include "tools/builders/EflBuilder.h"
#include "tools/builders/KeyTrackWriter.h"

// A transform unit that moves its world matrix in the first pass.
class uJointTestParent : public uCoord {
  KX_DECLARE_DTI(uJointTestParent)
 public:
  void move() override {
    // The world matrix is made from the local one, so this has to come first. Doing both in the
    // first pass means an effect unit placed in the third pass finds its parent's matrix of the
    // same frame.
    updateLocalMatrix();
    uCoord::updateWorldMatrix();
  }
};
KX_DEFINE_DTI(uJointTestParent, uCoord, 0);

// A 3D effect unit whose joints the tests step by hand: its first pass
// builds nothing and its third pass only places it.
class uJointTestEffect : public uEffect {
  KX_DECLARE_DTI(uJointTestEffect)
 public:
  void move() override {}
  void moveThird() override { updateWorldMatrix(); }
};
KX_DEFINE_DTI(uJointTestEffect, uEffect, 0);

namespace {

namespace R = nEffectJointRecord;
using kxtest::EflBlock;

EflBlock plainJoint() { return EflBlock::plainJoint(); }

// Tests build records, load them as a list with listOf(), give it to a unit with unitWith() and
// bring a joint on the stack to its first frame with initAndReset(). The test owns that joint, so
// it frees the tracks itself before the unit goes.
class EffectJointTest : public kxtest::EngineEffectTest {
 protected:
  rEffectList* listOf(const std::vector<EflBlock>& joints) {
    kxtest::EflBuilder b;
    for (const EflBlock& j : joints) b.joints.push_back(j);
    std::vector<u8> file = b.build();
    // The stream reads from the bytes of file, which must stay alive until the load has returned.
    KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
    char path[32];
    // The counter gives each list of a test its own path, test\joints1, test\joints2 and so on.
    std::snprintf(path, sizeof path, "test\\joints%u", ++mLists);
    return static_cast<rEffectList*>(sResource::get()->loadFromStream(&in, &rEffectList::DTI, path, 2));
  }
  // A unit playing the list, not yet in a move line.
  uJointTestEffect* unitWith(rEffectList* list) {
    auto* u = new uJointTestEffect;
    u->setEffectList(list);
    // Drops the reference gained by loading. The unit goes on using the list, so it has to be set
    // there before this release. The list must not be null.
    list->release();
    return u;
  }
  void initAndReset(uJointTestEffect* u, cEffectJoint* j, u32 record) {
    // The order matters: the joint must know its record before tracks can be allocated for it, and
    // the reset fills in the start state that uses them. A failed allocation leaves only this
    // helper, not the test that called it.
    nEffectJoint::initJoint(j, u, record, record);
    ASSERT_TRUE(nEffectJoint::allocateJointTracks(j));
    nEffectJoint::resetJoint(u, j);
  }
  u32 mLists = 0;
};

TEST_F(EffectJointTest, AWaitTimesItsCoefficientHoldsTheFrame) {
  EflBlock rec = plainJoint();
  rec.u32at(R::WAIT, 10);
  uJointTestEffect* u = unitWith(listOf({rec}));
  u->setWaitFrameCoef(2.0f);
  cEffectJoint j;
  initAndReset(u, &j, 0);
  // The low half of mWait keeps the wait of the record as written, and the high half holds the
  // running countdown, which is why the two are checked separately.
  EXPECT_EQ(j.mWait & 0xffff, 10u);
  // A wait of 10 at coefficient 2 makes 20 held steps, and the step after those is the first to
  // move the frame.
  for (u32 step = 1; step <= 20; ++step) {
    nEffectJoint::advanceJointWait(u, &j);
    ASSERT_EQ(j.mFrame, 0u) << "step " << step;
  }
  nEffectJoint::advanceJointWait(u, &j);
  EXPECT_EQ(j.mFrame, 1u);
  EXPECT_EQ(j.getWaitState(), u32(cEffectJoint::WAIT_RUNNING));
  nEffectJoint::advanceJointWait(u, &j);
  EXPECT_EQ(j.mFrame, 2u);
  // A coefficient too large for the countdown saturates instead of wrapping.
  cEffectJoint big;
  initAndReset(u, &big, 0);
  // Set after the reset and still effective, because the countdown is worked out at the first
  // advance. 10 * 1e30 does not fit the 16 bits it has, so it stops at 0xffff.
  u->setWaitFrameCoef(1e30f);
  nEffectJoint::advanceJointWait(u, &big);
  EXPECT_EQ(big.mWait >> 16, 0xffffu);
  nEffectJoint::freeJointTracks(&j);
  nEffectJoint::freeJointTracks(&big);
  delete u;
}

TEST_F(EffectJointTest, ScaleModesUnderAParentScaledByTwo) {
  sUnit* units = sUnit::get();
  auto* parent = new uJointTestParent;
  parent->mScale = KxVector3(2, 2, 2);
  ASSERT_TRUE(units->addUnit(1, parent, kxtest::EngineEffectTest::kStaticMask));
  struct Row {
    u32 scaleMode;
    f32 scale, rowLength, offsetX;
  } rows[] = {
      {0, 2.0f, 1.0f, 3.0f},  // the parent's scale moves into the joint's
      {2, 1.0f, 1.0f, 3.0f},  // normalised away
      {1, 1.0f, 1.0f, 6.0f},  // kept in the rows: it scales the offset
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.scaleMode);
    EflBlock rec = plainJoint();
    // The scale mode sits in the upper half of the orders word. The offset of 3 along x shows
    // whether the parent's scale of 2 reaches it: 3 * 2 = 6 in mode 1, and 3 in the other two.
    rec.u32at(R::ORDERS, r.scaleMode << 16).f32at(R::OFFSET, 3.0f);
    uJointTestEffect* u = unitWith(listOf({rec}));
    ASSERT_TRUE(units->addUnit(8, u, kxtest::EngineEffectTest::kStaticMask));
    u->setParent(parent, -1);
    // The joint reset reads the unit's matrix, so the parent and the unit must have gone through
    // their passes before the joint is set up.
    frame();
    frame();
    cEffectJoint j;
    initAndReset(u, &j, 0);
    EXPECT_FLOAT_EQ(j.mScale.x, r.scale);
    EXPECT_FLOAT_EQ(j.mLargestScale, r.scale);
    // Length of the first matrix row. It is 1 in all three modes, so a scale that was taken out
    // cannot hide in the rotation part.
    EXPECT_NEAR(std::sqrt(j.mMatrix.m[0][0] * j.mMatrix.m[0][0] + j.mMatrix.m[0][1] * j.mMatrix.m[0][1] +
                          j.mMatrix.m[0][2] * j.mMatrix.m[0][2]),
                r.rowLength, 1e-5f);
    EXPECT_NEAR(j.mMatrix.m[3][0], r.offsetX, 1e-4f);
    nEffectJoint::freeJointTracks(&j);
    // This unit is in a move line, so it is killed and left to the frames that follow instead of
    // being deleted by hand. It has to be gone before the next row adds its own.
    u->kill();
    frame();
    frame();
  }
  parent->kill();
  frame();
}

TEST_F(EffectJointTest, ARandomStartRotatesTheSameAfterReseedingInEventMode) {
  EflBlock rec = plainJoint();
  EflBlock rr(R::RR_SIZE);
  for (u32 k = 0; k < 6; ++k) rr.f32at(R::RR_PAIRS + k * 8 + 4, 1.0f);  // base 0, range 1
  // All bits set asks for a drawn start into the random table, where another value, as in the next
  // test, is used as the start itself.
  rr.f32at(R::RR_DAMPING, 0.5f).u32at(R::RR_RANDOM_START, ~0u);
  rec.u32at(R::RANDOM_START, ~0u);
  const u32 at = rec.append(rr.bytes);
  // The record lies behind the joint, and the joint refers to it by the 16-bit offset that
  // append() returned.
  rec.u16at(R::TRACKS + 6, u16(at));
  uJointTestEffect* u = unitWith(listOf({rec}));
  u->setEventMode(true);
  sEffect* effects = mpMain->getEffect();
  KxQuaternion first[2];
  u32 starts[2];
  for (u32 run = 0; run < 2; ++run) {
    // Must come before the joint is set up, since that is when the random start is drawn. The same
    // seed before both runs is what makes them comparable.
    effects->setEventRandomSeed(0x1234);
    cEffectJoint j;
    initAndReset(u, &j, 0);
    first[run] = j.mRotation;
    starts[run] = j.getRandomStart();
    EXPECT_TRUE(j.mState & cEffectJoint::FIXED);
    ASSERT_NE(j.mpRotationWork, nullptr);
    // A step turns by the angular velocity, which the damping halves.
    const f32 velocity = j.mpRotationWork[8];
    nEffectJoint::beginJointStep(&j);
    EXPECT_FLOAT_EQ(j.mpRotationWork[8], velocity * 0.5f);
    nEffectJoint::freeJointTracks(&j);
  }
  EXPECT_EQ(first[0], first[1]);
  EXPECT_EQ(starts[0], starts[1]);
  delete u;
}

TEST_F(EffectJointTest, ARandomStartPastTheTableWrapsRoundIt) {
  EflBlock rec = plainJoint();
  EflBlock rr(R::RR_SIZE);
  // Base 0 and range 1 pass the table values through unchanged, so they can be compared exactly.
  for (u32 k = 0; k < 6; ++k) rr.f32at(R::RR_PAIRS + k * 8, 0.0f).f32at(R::RR_PAIRS + k * 8 + 4, 1.0f);
  rr.u32at(R::RR_RANDOM_START, 4094);
  rec.u16at(R::TRACKS + 6, u16(rec.append(rr.bytes)));
  uJointTestEffect* u = unitWith(listOf({rec}));
  cEffectJoint j;
  initAndReset(u, &j, 0);
  ASSERT_NE(j.mpRotationWork, nullptr);
  // Six values are drawn in a row from 4094 on, and the table has 4096 entries, so they come from
  // 4094, 4095, 0, 1, 2 and 3. Work slot 2 takes the third draw, entry 0, and slot 10 the sixth,
  // entry 3.
  EXPECT_EQ(j.mpRotationWork[0], gEffectRandomFloatTable[4094]);
  EXPECT_EQ(j.mpRotationWork[2], gEffectRandomFloatTable[0]);
  EXPECT_EQ(j.mpRotationWork[10], gEffectRandomFloatTable[3]);
  nEffectJoint::freeJointTracks(&j);
  delete u;
}

TEST_F(EffectJointTest, APositionTrackMovesTheJoint) {
  EflBlock rec = plainJoint();
  const u32 at = rec.append(kxtest::KeyTrackWriter(kxtest::KeyTrackWriter::VECTOR3)
                                .vectorKey(0, KxVector3(0, 0, 0))
                                .vectorKey(10, KxVector3(10, 20, 30))
                                .build());
  // The 16-bit word at TRACKS + 2 is the offset of the position track, just as the one at + 6
  // names the random rotation.
  rec.u16at(R::TRACKS + 2, u16(at));
  uJointTestEffect* u = unitWith(listOf({rec}));
  cEffectJoint j;
  initAndReset(u, &j, 0);
  EXPECT_TRUE(j.mState & cEffectJoint::POSITION_TRACK);
  // Joint frame 6 evaluates the track at frame 5, blended fully to frame 6.
  j.mFrame = 6;
  u->updateJointMatrix(&j);
  // Between the keys at 0 and 10 the value is linear, so y at frame 6 is 20 * 6 / 10 = 12.
  EXPECT_NEAR(j.mMatrix.m[3][1], 12.0f, 1e-3f);
  nEffectJoint::freeJointTracks(&j);
  delete u;
}

TEST_F(EffectJointTest, ACameraFacingJointTurnsItsZRowToTheCamera) {
  // The camera needs a frame behind it before its viewport and eye position can be read.
  frame();
  sCamera* cameras = sCamera::get();
  auto* camera = kxCast<uCamera>(cameras->getViewport(0)->mpCamera.get());
  ASSERT_NE(camera, nullptr);
  EflBlock rec = plainJoint();
  // The offset moves the joint away from the unit, so the direction to the eye has to be taken
  // from the joint's own place.
  rec.u32at(R::FLAGS, 0x30000).f32at(R::OFFSET, 50.0f);
  uJointTestEffect* u = unitWith(listOf({rec}));
  u->setDrawView(1);
  cEffectJoint j;
  initAndReset(u, &j, 0);
  const KxVector3 to = (camera->getEyePosition() - j.getTranslation()).normalized();
  EXPECT_NEAR(j.mMatrix.m[2][0], to.x, 1e-4f);
  EXPECT_NEAR(j.mMatrix.m[2][1], to.y, 1e-4f);
  EXPECT_NEAR(j.mMatrix.m[2][2], to.z, 1e-4f);
  // Turning to the camera must leave the translation row as the offset put it.
  EXPECT_NEAR(j.mMatrix.m[3][0], 50.0f, 1e-4f);
  nEffectJoint::freeJointTracks(&j);
  delete u;
}

TEST_F(EffectJointTest, OnTheFiguresArmAndItsMirrorImage) {
  // The bundle's figure: joints 3 and 4 are the arms, each other's mirror.
  std::string bytes = KxTestFileRoot::readFile(KX_BUNDLE_FOLDER "/nativeIOS/chara/sample/figure.mod");
  ASSERT_FALSE(bytes.empty());
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  auto* file = static_cast<rModel*>(sResource::get()->loadFromStream(&in, &rModel::DTI, "test\\figure", 2));
  ASSERT_NE(file, nullptr);
  sUnit* units = sUnit::get();
  auto* figure = new uModel;
  figure->setModel(file);
  // The figure keeps the model in use after this, so the release comes only once setModel() has
  // been called.
  file->release();
  figure->mPos = KxVector3(100, 0, 0);
  ASSERT_TRUE(units->addUnit(1, figure, kxtest::EngineEffectTest::kStaticMask));
  EflBlock rec = plainJoint();
  rec.u32at(R::FLAGS, 1).u32at(R::PARENT, 3).u32at(R::ORDERS, 2u << 16);  // mirror, on joint 3, scale mode 2
  uJointTestEffect* u = unitWith(listOf({rec}));
  ASSERT_TRUE(units->addUnit(8, u, kxtest::EngineEffectTest::kStaticMask));
  u->bindToJoint(KxQuaternion::IDENTITY, figure, 3, KxVector3(), 0);
  frame();
  frame();
  const KxMatrix& arm = figure->getJointMatrix(3);
  const KxMatrix& other = figure->getJointMatrix(4);
  // If both arms had the same x, the plain and the mirrored round would expect the same place and
  // prove nothing.
  ASSERT_NE(arm.m[3][0], other.m[3][0]);
  // The unit follows the arm.
  EXPECT_NEAR(u->getWorldMatrixNoScale().m[3][0], arm.m[3][0], 1e-4f);
  EXPECT_NEAR(u->mPos.y, arm.m[3][1], 1e-4f);
  for (const bool symmetric : {false, true}) {
    SCOPED_TRACE(symmetric ? "ParentSymmetryMode" : "plain");
    // Sets or clears just the one bit and keeps the rest of the mode word, since both rounds use
    // the same unit.
    u->setModeWord(symmetric ? u->getModeWord() | uBaseEffect::MODE_PARENT_SYMMETRY
                             : u->getModeWord() & ~uBaseEffect::MODE_PARENT_SYMMETRY);
    // A new joint for each round, because the mirrored parent is chosen while the joint is being
    // set up.
    cEffectJoint j;
    initAndReset(u, &j, 0);
    const KxMatrix& on = symmetric ? other : arm;
    EXPECT_NEAR(j.mMatrix.m[3][0], on.m[3][0], 1e-4f);
    EXPECT_NEAR(j.mMatrix.m[3][1], on.m[3][1], 1e-4f);
    // The record asks for the mirror in both rounds, yet the joint is mirrored only when the
    // unit's mode allows it as well.
    EXPECT_EQ((j.mFlags & cEffectJoint::MIRRORED) != 0, symmetric);
    nEffectJoint::freeJointTracks(&j);
  }
  u->kill();
  figure->kill();
  frame();
  frame();
}

}  // namespace
