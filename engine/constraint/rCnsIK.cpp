/*
 * Describes the IK data to the property system and moves it between this object and a file. load
 * and save hold no field list of their own: both hand this object to a serializer, and the one
 * list in registerProperties serves both directions. A member left out of that list is neither
 * stored nor read.
 */
#include "engine/constraint/rCnsIK.h"

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"

KX_DEFINE_DTI(rCnsIK, rConstraint, 0);
KX_DEFINE_DTI_NAMED(rCnsIK::JointInfo, "rCnsIK::JointInfo", KxObject, 0);

// These six fields make up one entry of mJoint, and their order counts as much as that of the
// outer list.
void rCnsIK::JointInfo::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("mJntNo", this, &mJntNo);
  list->addField<KX_PROP_F32>("mRotMin", this, &mRotMin);
  list->addField<KX_PROP_F32>("mRotMax", this, &mRotMax);
  list->addField<KX_PROP_BOOL>("mReverse", this, &mReverse);
  list->addField<KX_PROP_F32>("mOffset", this, &mOffset);
  list->addField<KX_PROP_F32>("mScaleOffset", this, &mScaleOffset);
}

rCnsIK::rCnsIK() { addAttr(ATTR_NATIVE); }

// The order of registration is the file format.
void rCnsIK::registerProperties(KxPropertyList* list) {
  // The base goes first and adds mPri and mID, so both stand ahead of mUseScale in the file.
  rConstraint::registerProperties(list);
  list->addField<KX_PROP_BOOL>("mUseScale", this, &mUseScale);
  // The count is a plain value beside the array, which is registered with all JOINT_MAX entries:
  // with the default of 3, thirteen further entries are still registered.
  list->addField<KX_PROP_S32>("mJointNum", this, &mJointNum);
  // Entries of another class refuse the file.
  if (KxProperty* p = list->addArray<KX_PROP_CLASS>("mJoint", this, mJoint, JOINT_MAX))
    p->setElementClass(&JointInfo::DTI);
  list->addField<KX_PROP_S32>("mDir", this, &mDir);
  list->addField<KX_PROP_S32>("mUp", this, &mUp);
  list->addField<KX_PROP_S32>("mFitDir", this, &mFitDir);
  list->addField<KX_PROP_S32>("mFitUp", this, &mFitUp);
  list->addField<KX_PROP_BOOL>("mEffectorLimitEnable", this, &mEffectorLimitEnable);
  list->addField<KX_PROP_F32>("mEffPitchMin", this, &mEffPitchMin);
  list->addField<KX_PROP_F32>("mEffPitchMax", this, &mEffPitchMax);
  list->addField<KX_PROP_F32>("mEffRotMin", this, &mEffRotMin);
  list->addField<KX_PROP_F32>("mEffRotMax", this, &mEffRotMax);
  list->addField<KX_PROP_F32>("mEffDistMin", this, &mEffDistMin);
  list->addField<KX_PROP_F32>("mEffDistMax", this, &mEffDistMax);
  list->addField<KX_PROP_BOOL>("mJointLimitEnable", this, &mJointLimitEnable);
  list->addField<KX_PROP_BOOL>("mCollisionEnable", this, &mCollisionEnable);
  list->addField<KX_PROP_F32>("mHeelOffset", this, &mHeelOffset);
  list->addField<KX_PROP_F32>("mHeelHeight", this, &mHeelHeight);
  list->addField<KX_PROP_BOOL>("mFit", this, &mFit);
  list->addField<KX_PROP_F32>("mCheckGroundLengthUpper", this, &mCheckGroundLengthUpper);
  list->addField<KX_PROP_F32>("mCheckGroundLengthLower", this, &mCheckGroundLengthLower);
  list->addField<KX_PROP_F32>("mGroundLevel", this, &mGroundLevel);
  list->addField<KX_PROP_BOOL>("mGroundDistAdapt", this, &mGroundDistAdapt);
  list->addField<KX_PROP_S32>("mEffLimitMode", this, &mEffLimitMode);
  list->addField<KX_PROP_S32>("mJointLimitMode", this, &mJointLimitMode);
  list->addField<KX_PROP_S32>("mCollisionMode", this, &mCollisionMode);
  list->addField<KX_PROP_S32>("mEffectorBehavior", this, &mEffectorBehavior);
  list->addField<KX_PROP_S32>("mLimitCoord", this, &mLimitCoord);
  list->addField<KX_PROP_VECTOR3>("mLimitCoordOffset", this, &mLimitCoordOffset);
  list->addField<KX_PROP_BOOL>("mEffectorTargetModel", this, &mEffectorTargetModel);
  list->addField<KX_PROP_U32>("mEffectorTargetJointNo", this, &mEffectorTargetJointNo);
  list->addField<KX_PROP_BOOL>("mEffectorTargetModelEnable", this, &mEffectorTargetModelEnable);
  list->addField<KX_PROP_BOOL>("mUpVectorTargetModel", this, &mUpVectorTargetModel);
  list->addField<KX_PROP_U32>("mUpVectorTargetJointNo", this, &mUpVectorTargetJointNo);
  list->addField<KX_PROP_BOOL>("mUpVectorTargetModelEnable", this, &mUpVectorTargetModelEnable);
  list->addField<KX_PROP_U32>("mEffectorControl", this, &mEffectorControl);
  list->addField<KX_PROP_MATRIX44>("mOffsetMat", this, &mOffsetMat);
  list->addField<KX_PROP_S32>("mCenterRefJntNo", this, &mCenterRefJntNo);
  list->addField<KX_PROP_FLOAT3>("mCenterPosOffset", this, &mCenterPosOffset);
  // mTransScale closes the stored data; the members declared after it in the class stay out of the
  // file.
  list->addField<KX_PROP_FLOAT3>("mTransScale", this, &mTransScale);
}

bool rCnsIK::load(KxStream* stream) {
  if (!stream) return false;
  KxSerializer serializer(OBJECT_TABLE_SIZE);
  // The object is filled in place: this is the target and the class's DTI the expected type. A
  // null result means that the load failed.
  return serializer.loadXfs(stream, FILE_KIND, this, &rCnsIK::DTI) != nullptr;
}

bool rCnsIK::save(KxStream* stream) {
  // A stream that cannot be written is refused before the serializer is built.
  if (!stream || !stream->isWritable()) return false;
  KxSerializer serializer(OBJECT_TABLE_SIZE);
  // FILE_KIND must be the one load asks for, or load would refuse what save wrote.
  return serializer.saveXfs(stream, FILE_KIND, this, KxSerializer::MODE_NORMAL, &rCnsIK::DTI);
}
