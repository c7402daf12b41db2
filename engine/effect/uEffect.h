#pragma once
// The 3D effect unit: plays an effect list with one particle generator per
// enabled entry.
// Not yet: the list setters, the generators and the steps; the unit keeps
// the joint slots and the wait fields the joints read, and ends when killed.
#include "engine/effect/cEffectJoint.h"
#include "engine/effect/uBaseEffect.h"
#include "engine/framework/cUnitRef.h"

class cParticleManager;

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

  // Called by a generator's move once after each of its resets (slot 58).
  virtual void generatorResetHook(cParticleManager*) {}

  // The work size becomes at least `size`; false (error bit 28) when the
  // effect system's work-buffer slice cannot hold it.
  bool reserveTempBuffer(u32 size);
  u32 getTempWorkSize() const { return mTempWorkSize; }

  f32 getParticleScale() const { return mParticleScale; }
  void setParticleScale(f32 s) { mParticleScale = s; }
  const KxVector3& getParticle3DScale() const { return mParticle3DScale; }
  void setParticle3DScale(const KxVector3& s) { mParticle3DScale = s; }
  s32 getDrawDepthBias() const { return mDrawDepthBias; }
  void setDrawDepthBias(s32 bias) { mDrawDepthBias = bias; }
  u32 getGroupFlag() const { return mGroupFlag; }
  u32 getMaterialFlag() const { return mMaterialFlag; }
  // The unit generator's unit that spawned this one; weak, null once it died.
  uEffect* getParentEffect() const { return mpParentEffect.get(); }
  void setParentEffect(uEffect* parent) { mpParentEffect = parent; }

  u32 getWaitFrame() const { return mWaitFrame; }
  void setWaitFrame(u32 frames) { mWaitFrame = u16(frames); }
  f32 getWaitFrameCoef() const { return mWaitFrameCoef; }
  void setWaitFrameCoef(f32 c) { mWaitFrameCoef = c; }

 protected:
  u16 mWaitFrame = 0;
  f32 mWaitFrameCoef = 1.0f;
  KxVector3 mParticle3DScale = KxVector3::ONE;
  f32 mParticleScale = 1.0f;
  u32 mTempWorkSize = 0;
  u32 mGroupFlag = ~0u;
  u32 mMaterialFlag = ~0u;
  cUnitRef<uEffect> mpParentEffect;
  s32 mDrawDepthBias = 0;
};
