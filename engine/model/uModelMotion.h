#pragma once
// A motion layer of the skeletal model unit: the motion it plays, its frame
// and speed, the cursors of its tracks, its root-motion state and its event
// words. The unit holds eight and names the class uModel::Motion.
#include "engine/core/KxCurve.h"
#include "engine/core/KxMath.h"
#include "engine/core/KxObject.h"
#include "engine/model/nMotion.h"
#include "engine/model/rMotionList.h"

class uModel;

// One motion layer: the motion it plays, its frame and speed, the cursors
// of its tracks, its root-motion state and its event words.
class cModelMotion : public KxObject {
  KX_DECLARE_DTI(cModelMotion)
 public:
  static constexpr u16 NO_MOTION = 0xffff;
  enum : u16 { STATE_END_NEXT = 0x1, STATE_CHANGED = 0x2, STATE_ENDED = 0x4, STATE_CROSS_FADE = 0x100 };
  // mAttr bits.
  enum : u32 {
    ATTR_NO_ROOT = 0x1,
    ATTR_ROOT_FROM_ZERO = 0x2,
    ATTR_NO_LOOP = 0x4,
    ATTR_NO_CYCLE_TRANS = 0x8,
    ATTR_HOLD = 0x10,
    ATTR_ABSOLUTE_ROOT = 0x20,
    ATTR_SCALE_TRACKS = 0x40,
    ATTR_ABSOLUTE_ROTATION = 0x80,
    ATTR_MIRROR = 0x100,
    ATTR_NO_JOINTS = 0x200,
    ATTR_ROOT_STEP_BACK = 0x400,
    ATTR_WHOLE_FRAMES = 0x800,
    ATTR_NO_CYCLE_ROTATION = 0x1000,
    ATTR_ABSOLUTE_ROOT_SCALED = 0x2000,
    ATTR_SCALE_BY_UNIT = 0x4000,
    ATTR_MIRROR_ROOT = 0x8000,
    ATTR_ROOT_VELOCITY = 0x10000,
    ATTR_ADD_OVERFLOW = 0x20000,
    ATTR_ADDITIVE = 0x40000,
    ATTR_OVERRIDE = 0x80000,
    ATTR_SCALED = 0x100000,
    ATTR_NO_EVENT_LOOKAHEAD = 0x200000,
  };
  // JointWork flags: channels with a track of non-zero weight, and of weight 1.
  enum : u32 { CHANNEL_ROTATION = 0x1, CHANNEL_TRANSLATION = 0x2, CHANNEL_SCALE = 0x4, CHANNEL_FULL_SHIFT = 4 };

  // Track cursors of one joint, and which tracks it has.
  struct JointWork {
    nMotion::TrackCursor rotation, translation, scale;
    u32 flags;
  };

  ~cModelMotion() override;
  void registerProperties(KxPropertyList* list) override;

  u32 getMotionNo() const { return mMotionNo; }
  // Stores the number and marks the layer changed; it starts at the next update.
  void setMotionNo(u32 no);
  bool isEnd() const { return (mState & STATE_ENDED) != 0; }
  f32 getFrame() const { return mFrame; }
  f32 getPrevFrame() const { return mPrevFrame; }
  void setFrame(f32 f) { mFrame = mPrevFrame = f; }
  // OR of the event bits of the group's entries from the one ending past
  // `from` to the first ending past `to`; 0 without that group.
  u32 getSequence(u32 group, s32 from, s32 to) const;
  // The motion list a number selects; a layer without a motion counts as list 15.
  u32 getMotionListNo() const { return (mMotionNo >> 8) & 0xf; }
  JointWork* getJointWork() const { return mpJointWork; }
  // The motion being played, null when none.
  const rMotionList::Motion* getData() const { return mpData; }
  f32 getCrossFadeWeight() const { return mInterWeight; }
  f32 getOverflow() const { return mOverflow; }
  f32 getStartFrame() const { return mStartFrame; }
  u16 getPrevState() const { return mPrevState; }
  const KxQuaternion& getStepQuat() const { return mStepQuat; }
  const KxVector3& getStepTrans() const { return mStepTrans; }

  u16 mMotionNo = NO_MOTION;
  u16 mState = 0;
  u32 mAttr = 0;
  f32 mInterFrame = 0.0f;
  f32 mInterCount = 0.0f;
  f32 mBlend = 1.0f;
  f32 mFrameMax = 0.0f;
  f32 mLoopFrame = 0.0f;
  f32 mSpeed = 1.0f;
  KxEaseCurve mInterCurve;
  KxQuaternion mPrevQuat = KxQuaternion::IDENTITY, mBaseQuat = KxQuaternion::IDENTITY;
  KxVector3 mPrevTrans, mBaseTrans;
  u32 mSequence[rMotionList::EVENT_GROUPS] = {};
  u32 mPrevSequence[rMotionList::EVENT_GROUPS] = {};

 private:
  friend class uModel;
  void freeJointWork();
  bool allocJointWork(u32 joints);
  // Drops everything that points into a motion list.
  void detach();
  void resetRoot();

  u16 mPrevState = 0;
  f32 mStartFrame = 0.0f;
  f32 mOverflow = 0.0f;
  f32 mLastStep = 1.0f;
  KxQuaternion mStepQuat = KxQuaternion::IDENTITY;
  KxVector3 mStepTrans;
  f32 mFrame = 0.0f;
  f32 mPrevFrame = 0.0f;
  f32 mInterWeight = 0.0f;
  f32 mSampleFrame = 0.0f;
  f32 mNextSampleFrame = 0.0f;
  KxQuaternion mRootQuat = KxQuaternion::IDENTITY;
  KxVector3 mRootTrans;
  nMotion::TrackCursor mRootTransCursor, mRootQuatCursor;
  const rMotionList::EventGroup* mpEvents[rMotionList::EVENT_GROUPS] = {};
  const rMotionList::Motion* mpData = nullptr;
  JointWork* mpJointWork = nullptr;
};
