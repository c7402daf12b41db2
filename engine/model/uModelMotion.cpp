/*
 * Holds the parts of a motion layer that need no model: its property list, the number that
 * requests a motion, the event lookup and the memory for its joint cursors. Setting a number or
 * allocating cursors only raises STATE_CHANGED; the model binds the tracks at its next motion
 * update. The layer owns its joint work block, while its motion and event pointers only borrow
 * from a motion list.
 */
#include "engine/model/uModelMotion.h"

#include "engine/core/KxPropertyList.h"
#include "engine/model/uModel.h"

KX_DEFINE_DTI_NAMED(cModelMotion, "uModel::Motion", KxObject, 0);

cModelMotion::~cModelMotion() { freeJointWork(); }

void cModelMotion::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_U32>("mMotionNo", this, &cModelMotion::getMotionNo, &cModelMotion::setMotionNo);
  list->addAccessor<KX_PROP_U32>("mMotionNoHex", this, &cModelMotion::getMotionNo, &cModelMotion::setMotionNo);
  // Reads the frame from before the last advance, which is the one the pose was blended at.
  // Writing sets both frames.
  list->addAccessor<KX_PROP_F32>("mFrame", this, &cModelMotion::getPrevFrame, &cModelMotion::setFrame);
  list->addField<KX_PROP_F32>("mFrameMax", this, &mFrameMax);
  list->addField<KX_PROP_F32>("mSpeed", this, &mSpeed);
  list->addField<KX_PROP_F32>("mBlend", this, &mBlend);
  list->addField<KX_PROP_F32>("mInterCount", this, &mInterCount);
  list->addField<KX_PROP_F32>("mInterFrame", this, &mInterFrame);
  list->addField<KX_PROP_F32>("mLoopFrame", this, &mLoopFrame);
  list->addField<KX_PROP_U16>("mState", this, &mState);
  list->addField<KX_PROP_U32>("mAttr", this, &mAttr);
  list->addField<KX_PROP_EASECURVE>("mInterCurve", this, &mInterCurve);
  list->addArray<KX_PROP_U32>("mSequence", this, &mSequence[0], rMotionList::EVENT_GROUPS);
  list->addArray<KX_PROP_U32>("mPrevSequence", this, &mPrevSequence[0], rMotionList::EVENT_GROUPS);
  list->addField<KX_PROP_VECTOR3>("mPrevTrans", this, &mPrevTrans);
  list->addField<KX_PROP_QUATERNION>("mPrevQuat", this, &mPrevQuat);
  list->addField<KX_PROP_VECTOR3>("mBaseTrans", this, &mBaseTrans);
  list->addField<KX_PROP_QUATERNION>("mBaseQuat", this, &mBaseQuat);
}

void cModelMotion::setMotionNo(u32 no) {
  mMotionNo = u16(no);
  mState |= STATE_CHANGED;
  // Restarts the fade with the length already in mInterFrame; a length of 0 raises no fade.
  mInterCount = mInterFrame;
  if (mInterCount != 0.0f) mState |= STATE_CROSS_FADE;
}

u32 cModelMotion::getSequence(u32 group, s32 from, s32 to) const {
  if (group >= rMotionList::EVENT_GROUPS || !mpEvents[group]) return 0;
  const rMotionList::EventGroup& g = *mpEvents[group];
  u32 bits = 0;
  // Entries store durations, so their ends are summed. With durations 10, 5 and 20, asking for 9
  // to 12 takes the entries ending at 10 and 15 and stops; from 10 on, the first is passed over
  // because it covers frames 0 to 9.
  s64 end = 0;
  for (u32 i = 0; i < g.count; ++i) {
    end += g.getFrames(i);
    if (end <= from) continue;
    bits |= g.getBits(i);
    if (end > to) break;
  }
  return bits;
}

void cModelMotion::freeJointWork() {
  uModel::freeBlock(mpJointWork);
  mpJointWork = nullptr;
}

bool cModelMotion::allocJointWork(u32 joints) {
  freeJointWork();
  mpJointWork = static_cast<JointWork*>(uModel::allocZeroed(u64(joints) * sizeof(JointWork)));
  // The new block holds no cursors, so the layer has to be bound again.
  mState |= STATE_CHANGED;
  return mpJointWork != nullptr;
}

// Also drops the event pointers, so bindMotion must run afterwards to set them again.
void cModelMotion::resetRoot() {
  mRootTrans = mPrevTrans = mBaseTrans = KxVector3::ZERO;
  mRootQuat = mPrevQuat = mBaseQuat = KxQuaternion::IDENTITY;
  mRootTransCursor = {};
  mRootQuatCursor = {};
  for (auto& e : mpEvents) e = nullptr;
}

void cModelMotion::detach() {
  mpData = nullptr;
  mRootTransCursor = {};
  mRootQuatCursor = {};
  for (auto& e : mpEvents) e = nullptr;
}
