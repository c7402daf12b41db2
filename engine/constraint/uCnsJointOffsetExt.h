#pragma once
// The joint offset constraint: after the motion, one joint of the model gets
// an extra rotation (Euler angles in degrees, in a chosen order, about the
// joint's own axes), a scale per local axis and a translation in its
// parent's frame, all weighted by the blend weight so they fade in and out.
// The puzzle box turns its dials with four of them.
#include "engine/constraint/uConstraint.h"

class uCnsJointOffsetExt : public uConstraint {
  KX_DECLARE_DTI(uCnsJointOffsetExt)
 public:
  // mOrder: the first letter is applied first.
  enum : u32 { ORDER_XYZ, ORDER_XZY, ORDER_YXZ, ORDER_YZX, ORDER_ZXY, ORDER_ZYX };

  void registerProperties(KxPropertyList* list) override;
  void draw(cDraw*) override {}
  void applyJoint(uModel::Joint* joint, uModel* model) override;
  void update() override;
  void remove() override;
  void setResource(cResource*) override {}
  cResource* getResource() const override { return nullptr; }
  void setJoints(uModel::Joint** joints, u32 count) override;

  u32 getJoint() const { return mJointNo; }
  // Stores the number and attaches to that joint of the model, when there is one.
  u32 setJoint(u32 jointNo);
  void setJointForProperty(s32 jointNo) { setJoint(u32(jointNo)); }
  s32 getJointForProperty() const { return s32(mJointNo); }
  // The call the game makes after construction.
  void setupJoint(uModel* model, u32 jointNo, u32 priority);
  // The investigation's name for the same call.
  void bind(uModel* model, u32 jointNo, u32 priority) { setupJoint(model, jointNo, priority); }

  // The extra rotation R of the current angles and order, rotation rows only.
  KxMatrix getRotation() const;

  KxVector3 mRot;
  KxVector3 mScl = KxVector3::ONE;
  KxVector3 mTrans;
  u32 mOrder = ORDER_XYZ;

 private:
  u32 mJointNo = 0;
};
