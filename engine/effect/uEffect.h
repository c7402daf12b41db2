#pragma once
// The 3D effect unit: plays an effect list with one particle generator per
// enabled entry.
// Not yet: the list setters, the generators and the steps; the unit keeps
// the joint slots and the wait fields the joints read, and ends when killed.
#include "engine/effect/cEffectJoint.h"
#include "engine/effect/uBaseEffect.h"

class uEffect : public uBaseEffect {
  KX_DECLARE_DTI(uEffect)
 public:
  uEffect() = default;

  // Moves a joint from its list record (slot 55).
  virtual void updateJointMatrix(cEffectJoint* joint);
  // The matrix a joint hangs on: the parent's joint n (its mirror image
  // with `mirror` under a symmetric model parent), or the unit's world
  // matrix without scale for n < 0 or without a parent (slots 56, 57).
  virtual KxMatrix getJointParentMatrix(s32 n, bool mirror);
  virtual KxMatrix getJointSecondParentMatrix(s32 n, bool mirror) { return getJointParentMatrix(n, mirror); }

  u32 getWaitFrame() const { return mWaitFrame; }
  void setWaitFrame(u32 frames) { mWaitFrame = u16(frames); }
  f32 getWaitFrameCoef() const { return mWaitFrameCoef; }
  void setWaitFrameCoef(f32 c) { mWaitFrameCoef = c; }

 protected:
  u16 mWaitFrame = 0;
  f32 mWaitFrameCoef = 1.0f;
};
