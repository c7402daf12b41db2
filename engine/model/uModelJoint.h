#pragma once
// A joint of the skeletal model unit, posed by local rotation, translation
// and scale, and the constraint that adjusts a joint's world matrix after the
// joint pass. The unit owns its joints and names these classes
// uModel::Joint, uModel::Constraint and uModel::JointDAGNode.
#include "engine/core/KxArray.h"
#include "engine/core/KxMath.h"
#include "engine/core/KxObject.h"

class cUnit;
class uModel;
class cModelJoint;

// A joint constraint: adjusts its joint's world matrix after the joint
// pass has computed it, and names the further joints it reads. A joint may
// hold the head of a list of them; the model walks the list by getNext.
class cModelConstraint : public KxObject {
  KX_DECLARE_DTI(cModelConstraint)
 public:
  virtual void apply(cModelJoint*, uModel*) {}                        // slot 6
  virtual u32 getDependNum() const { return 0; }                      // slot 7
  virtual cModelJoint* getDependJoint(u32) const { return nullptr; }  // slot 8
  // The constraint unit behind the interface, null when none.
  virtual cUnit* getUnit() const { return nullptr; }                  // slot 9
  virtual cModelConstraint* getNext() const { return nullptr; }       // slot 10
  virtual cModelConstraint* getPrev() const { return nullptr; }       // slot 11
};

class cModelJoint : public KxObject {
  KX_DECLARE_DTI(cModelJoint)
 public:
  enum : u8 { ATTR_NO_MOTION = 0x1, ATTR_SKIP = 0x20, ATTR_NO_CROSS_FADE = 0x40 };

  void registerProperties(KxPropertyList* list) override;

  cModelJoint* getParent() const;
  void setConstraint(cModelConstraint* constraint);
  void setTrans(const KxVector3& v) { mTrans = KxVector3{v.x, v.y, v.z}; }
  const KxVector3& getTrans() const { return mTrans; }
  const KxMatrix& getWorldMatrix() const { return mWorldMatrix; }
  uModel* getOwner() const { return mpOwner; }
  bool isNeeded() const { return mNeeded; }

  // The byte fields, listed as u32 properties.
  u32 getAttr() const { return mAttr; }
  void setAttr(u32 v) { mAttr = u8(v); }
  u32 getParentIndex() const { return mParent; }
  void setParentIndex(u32 v) { mParent = u8(v); }
  u32 getSymmetry() const { return mSymmetry; }
  void setSymmetry(u32 v) { mSymmetry = u8(v); }
  u32 getType() const { return mType; }
  void setType(u32 v) { mType = u8(v); }
  u32 getNo() const { return mNo; }
  void setNo(u32 v) { mNo = u8(v); }
  // Place in the owner's calculation order; 255 when absent.
  u8 getCalcNo() const;

  KxMatrix mWorldMatrix = KxMatrix::IDENTITY;
  KxVector3 mOffset;
  KxQuaternion mQuat = KxQuaternion::IDENTITY;
  KxVector3 mScale = KxVector3::ONE;
  KxVector3 mTrans;
  cModelConstraint* mpConstraint = nullptr;
  f32 mLength = 0.0f;
  u32 mDepth = 0;
  u8 mAttr = 0;
  u8 mParent = 255;
  u8 mType = 0;
  u8 mNo = 0;
  u8 mSymmetry = 255;
  u8 mChildNum = 0;

 private:
  friend class uModel;
  bool mNeeded = false;
  bool mVisiting = false;
  uModel* mpOwner = nullptr;
};

// Registered for tools; the model code does not use it.
class cModelJointDAGNode : public KxObject {
  KX_DECLARE_DTI(cModelJointDAGNode)
 public:
  cModelJointDAGNode() { mArray.setAutoDelete(true); }
  KxArray mArray;
};
