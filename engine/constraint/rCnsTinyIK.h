#pragma once
// The light IK's settings ("tik"): the chain, the axis codes of its joints,
// the solve and blend modes, the resistances of a four-joint chain, the
// ground fitting and the ground query. One serialised rCnsTinyIK per file; a
// uCnsTinyIK copies the values when the resource is handed to it.
//
// It is laid out as a constraint resource but registered under cResource, so
// constraint type tests do not take it and its priority and identifier are
// neither stored nor read.
#include "engine/collision/sCollision.h"
#include "engine/constraint/rConstraint.h"

class rCnsTinyIK : public rConstraint {
  KX_DECLARE_DTI(rCnsTinyIK)
 public:
  static constexpr u32 JOINT_MAX = 4;
  static constexpr u16 FILE_KIND = 1;
  static constexpr u32 OBJECT_TABLE_SIZE = 0x10000;

  rCnsTinyIK();

  void registerProperties(KxPropertyList* list) override;
  const char* getExtension() const override { return "tik"; }  // slot 7
  // False for an unreadable stream or a file that is not an object file of
  // kind 1 holding an rCnsTinyIK; fields already read keep their values.
  bool load(KxStream* stream) override;            // slot 13
  bool save(KxStream*) override { return false; }  // slot 14
  void setFromUnit(uConstraint*) override {}

  u32 mAttr = 0;
  u32 mJointNo[JOINT_MAX] = {255, 255, 255, 255};
  u8 mIKDir = 6;
  u8 mIKUp = 3;
  u8 mFitDir = 2;
  u8 mFitUp = 7;
  u8 mBlendMode = 1;
  u8 mJntRotMode = 1;
  u8 mEffRotMode = 1;
  u8 mFitMode = 1;
  u8 mFitBlendMode = 0;
  f32 m3BonePushResist = 1.0f;
  f32 m3BonePullResist = 1.0f;
  u32 mCollisionMode = 0;
  f32 mGroundOffset = 10.0f;
  f32 mGroundBlendDist = 10.0f;
  f32 mCheckGroundLengthUpper = 100.0f;
  f32 mCheckGroundLengthLower = 100.0f;
  sCollision::Param mParam;
  s32 mCashTargetJntNo = -1;
  f32 mCashRange = 100.0f;
};
