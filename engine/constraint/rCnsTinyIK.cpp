/*
 * Lists the light IK's stored values for the serializer and fills this object from a file. The
 * flow is one way, since save in this class just returns false. load passes this object as the
 * target, and the order set in registerProperties decides how the file is read.
 */
#include "engine/constraint/rCnsTinyIK.h"

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"

KX_DEFINE_DTI(rCnsTinyIK, cResource, 0);

rCnsTinyIK::rCnsTinyIK() { addAttr(ATTR_NATIVE); }

// The order of registration is the file format.
void rCnsTinyIK::registerProperties(KxPropertyList* list) {
  // Calls cResource and skips the direct base rConstraint, whose version would put mPri and mID in
  // front of mAttr and shift all that follows.
  cResource::registerProperties(list);
  list->addField<KX_PROP_U32>("mAttr", this, &mAttr);
  list->addField<KX_PROP_U8>("mIKDir", this, &mIKDir);
  list->addField<KX_PROP_U8>("mIKUp", this, &mIKUp);
  list->addField<KX_PROP_U8>("mFitDir", this, &mFitDir);
  list->addField<KX_PROP_U8>("mFitUp", this, &mFitUp);
  list->addField<KX_PROP_U8>("mBlendMode", this, &mBlendMode);
  list->addField<KX_PROP_U8>("mJntRotMode", this, &mJntRotMode);
  list->addField<KX_PROP_U8>("mEffRotMode", this, &mEffRotMode);
  list->addField<KX_PROP_U8>("mFitMode", this, &mFitMode);
  list->addField<KX_PROP_U8>("mFitBlendMode", this, &mFitBlendMode);
  // Comes after the nine u8 fields though the class declares it before them: list order and member
  // order are independent.
  list->addArray<KX_PROP_U32>("mJointNo", this, mJointNo, JOINT_MAX);
  list->addField<KX_PROP_F32>("m3BonePushResist", this, &m3BonePushResist);
  list->addField<KX_PROP_F32>("m3BonePullResist", this, &m3BonePullResist);
  list->addField<KX_PROP_U32>("mCollisionMode", this, &mCollisionMode);
  list->addField<KX_PROP_F32>("mGroundOffset", this, &mGroundOffset);
  list->addField<KX_PROP_F32>("mGroundBlendDist", this, &mGroundBlendDist);
  list->addField<KX_PROP_F32>("mCheckGroundLengthUpper", this, &mCheckGroundLengthUpper);
  list->addField<KX_PROP_F32>("mCheckGroundLengthLower", this, &mCheckGroundLengthLower);
  list->addField<KX_PROP_S32>("mCashTargetJntNo", this, &mCashTargetJntNo);
  list->addField<KX_PROP_F32>("mCashRange", this, &mCashRange);
  // These three sit inside mParam and are registered under names unlike those of the members.
  list->addField<KX_PROP_U32>("col_type", this, &mParam.mTypeMask, KX_PROP_TOOL_0800);
  list->addField<KX_PROP_U32>("col_group", this, &mParam.mGroupMask, KX_PROP_TOOL_0800);
  list->addField<KX_PROP_U32>("col_filter", this, &mParam.mAttributeMask, KX_PROP_TOOL_0800);
}

bool rCnsTinyIK::load(KxStream* stream) {
  if (!stream) return false;
  KxSerializer serializer(OBJECT_TABLE_SIZE);
  return serializer.loadXfs(stream, FILE_KIND, this, &rCnsTinyIK::DTI) != nullptr;
}
