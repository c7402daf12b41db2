/*
 * Gives a joint its property list and its links to the model that owns it. A joint stores its
 * parent as a byte index and finds it through the owner, and its place in the calculation order is
 * searched for on request. Attaching a constraint also tells the owner to run constraints and to
 * count the joint and its ancestors as needed.
 */
#include "engine/model/uModelJoint.h"

#include "engine/core/KxPropertyList.h"
#include "engine/model/uModel.h"

KX_DEFINE_DTI_NAMED(cModelJoint, "uModel::Joint", KxObject, 0);
KX_DEFINE_DTI_NAMED(cModelConstraint, "uModel::Constraint", KxObject, 0);
KX_DEFINE_DTI_NAMED(cModelJointDAGNode, "uModel::JointDAGNode", KxObject, 0);

void cModelJoint::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_U32>("mAttr", this, &cModelJoint::getAttr, &cModelJoint::setAttr);
  list->addAccessor<KX_PROP_U32>("mParent", this, &cModelJoint::getParentIndex, &cModelJoint::setParentIndex);
  list->addAccessor<KX_PROP_U32>("mSymmetry", this, &cModelJoint::getSymmetry, &cModelJoint::setSymmetry);
  list->addAccessor<KX_PROP_U32>("mType", this, &cModelJoint::getType, &cModelJoint::setType);
  list->addAccessor<KX_PROP_U32>("mNo", this, &cModelJoint::getNo, &cModelJoint::setNo);
  // Has no setter, since the value is looked up in the owner's order and not stored.
  list->addAccessor<KX_PROP_U8>("mCalcNo", this, &cModelJoint::getCalcNo, nullptr);
  list->addField<KX_PROP_U8>("mChildNum", this, &mChildNum);
  list->addField<KX_PROP_F32>("mLength", this, &mLength);
  list->addField<KX_PROP_VECTOR3>("mOffset", this, &mOffset);
  list->addField<KX_PROP_CLASSREF>("mpConstraint", this, &mpConstraint);
  list->addField<KX_PROP_QUATERNION>("mQuat", this, &mQuat);
  list->addField<KX_PROP_VECTOR3>("mScale", this, &mScale);
  list->addField<KX_PROP_VECTOR3>("mTrans", this, &mTrans);
  list->addField<KX_PROP_U32>("mDepth", this, &mDepth);
}

// Index 255 means no parent, so a root and a joint without an owner both give null.
cModelJoint* cModelJoint::getParent() const {
  return mpOwner && mParent != 255 ? mpOwner->getJoint(mParent) : nullptr;
}

u8 cModelJoint::getCalcNo() const {
  if (!mpOwner || !mpOwner->mpCalcOrder) return 255;
  // The index comes from pointer distance, so the joint must be an element of the owner's mpJoints
  // array.
  const u32 self = u32(this - mpOwner->mpJoints);
  for (u32 i = 0; i < mpOwner->mJointNum && i < 255; ++i)
    if (mpOwner->mpCalcOrder[i] == self) return u8(i);
  return 255;
}

void cModelJoint::setConstraint(cModelConstraint* constraint) {
  mpConstraint = constraint;
  // The pointer is stored even when there is no live owner; only the owner's bookkeeping is
  // skipped.
  if (!mpOwner || !mpOwner->isAlive()) return;
  mpOwner->mMotionCalcFlag |= uModel::CALC_CONSTRAINTS;
  mpOwner->markNeeded(this);
}
