#pragma once
// The IK constraint's data ("ik"): the joint chain, root first, the axis
// codes of its bones, the limits of the target and the joints, the ground
// fitting of the foot, the target-model settings and the effector control
// bits. One serialised rCnsIK per file; a uCnsIK copies the values when the
// resource is handed to it and never writes back.
#include "engine/constraint/rConstraint.h"
#include "engine/core/KxMath.h"

class rCnsIK : public rConstraint {
  KX_DECLARE_DTI(rCnsIK)
 public:
  static constexpr u32 JOINT_MAX = 16;
  static constexpr u16 FILE_KIND = 4;
  static constexpr u32 OBJECT_TABLE_SIZE = 0x10000;

  // One joint of the chain; mJntNo -1 ends it.
  class JointInfo : public KxObject {
    KX_DECLARE_DTI(JointInfo)
   public:
    void registerProperties(KxPropertyList* list) override;

    s32 mJntNo = -1;
    f32 mRotMin = 0.0f;
    f32 mRotMax = 0.0f;
    bool mReverse = false;
    f32 mOffset = 0.0f;
    f32 mScaleOffset = 1.0f;
  };

  rCnsIK();

  void registerProperties(KxPropertyList* list) override;
  const char* getExtension() const override { return "ik"; }  // slot 7
  // False for an unreadable stream, a file that is not an object file of
  // kind 4 or one that does not hold an rCnsIK whole; the values are then
  // left as they were.
  bool load(KxStream* stream) override;  // slot 13
  bool save(KxStream* stream) override;  // slot 14
  // The resource is never updated from a unit.
  void setFromUnit(uConstraint*) override {}

  bool mUseScale = true;
  s32 mJointNum = 3;
  JointInfo mJoint[JOINT_MAX];
  s32 mDir = 4;
  s32 mUp = 2;
  s32 mFitDir = 1;
  s32 mFitUp = 2;
  bool mEffectorLimitEnable = false;
  f32 mEffPitchMin = -90.0f;
  f32 mEffPitchMax = 90.0f;
  f32 mEffRotMin = -180.0f;
  f32 mEffRotMax = 180.0f;
  f32 mEffDistMin = 0.0f;
  f32 mEffDistMax = 100.0f;
  bool mJointLimitEnable = false;
  bool mCollisionEnable = false;
  f32 mHeelOffset = 10.0f;
  f32 mHeelHeight = 0.0f;
  bool mFit = true;
  f32 mCheckGroundLengthUpper = 100.0f;
  f32 mCheckGroundLengthLower = 30.0f;
  f32 mGroundLevel = -100000000.0f;
  bool mGroundDistAdapt = false;
  s32 mEffLimitMode = 0;
  s32 mJointLimitMode = 0;
  s32 mCollisionMode = 0;
  s32 mEffectorBehavior = 0;
  s32 mLimitCoord = 0;
  KxVector3 mLimitCoordOffset;
  bool mEffectorTargetModel = false;
  u32 mEffectorTargetJointNo = 0;
  bool mEffectorTargetModelEnable = false;
  bool mUpVectorTargetModel = false;
  u32 mUpVectorTargetJointNo = 0;
  bool mUpVectorTargetModelEnable = false;
  u32 mEffectorControl = 0;
  KxMatrix mOffsetMat = KxMatrix::IDENTITY;
  s32 mCenterRefJntNo = -1;
  KxFloat3 mCenterPosOffset;
  KxFloat3 mTransScale;
  // No properties: only code could set them, so a loaded file hands over these.
  f32 mHalfChainLength = 100.0f;
  bool mFourJointFixedBlend = false;
};
