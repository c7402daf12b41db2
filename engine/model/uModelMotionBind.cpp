// Motion binding: a motion started on a layer, and each changed layer bound
// to its motion's tracks at the next update, saving the poses a cross-fade
// blends from.
#include "engine/model/uModel.h"

#include <algorithm>
#include <cstring>

#include "engine/model/nModelMath.h"
#include "engine/model/rMotionList.h"

using namespace nModelMath;

// Bits 8 to 11 pick the list and the low byte the motion: 0x0312 is motion 0x12 of list 3.
// NO_MOTION is tested first, since its bits would otherwise select an entry of list 15.
const rMotionList::Motion* uModel::findMotion(u32 no) const {
  if (no == NO_MOTION) return nullptr;
  const rMotionList* list = mpMotionList[(no >> 8) & 0xf];
  return list && list->isLoaded() ? list->getMotion(no & 0xff) : nullptr;
}

bool uModel::setMainMotion(u32 no, u32 attr, f32 inter, f32 start, f32 speed) {
  return setMotion(0, no, attr, inter, start, speed);
}

// Sets the frame, the fade and the event words at once, but leaves the tracks to
// startChangedLayers. Until then the layer's cursors belong to the old motion.
bool uModel::setMotion(u32 layer, u32 no, u32 attr, f32 inter, f32 start, f32 speed) {
  if (layer >= MOTION_LAYER_NUM) return false;
  Motion& m = mMotion[layer];
  f32 s = start;
  // Carries over the time by which the last motion overran: start 5 with an overflow of 1.5 begins
  // at 6.5.
  if (attr & Motion::ATTR_ADD_OVERFLOW) s += m.mOverflow;
  m.mInterFrame = inter;
  m.mState = m.mPrevState = Motion::STATE_CHANGED;
  // Must test mMotionNo before it is overwritten below. Layer 0 with nothing playing has no
  // earlier motion to fade from, so it starts at once; other layers raise the fade bit in either
  // case.
  if (layer != 0 || m.mMotionNo != NO_MOTION) {
    m.mInterCount = inter;
    m.mInterWeight = 1.0f;
    m.mState |= Motion::STATE_CROSS_FADE;
  } else {
    m.mInterCount = 0.0f;
    m.mInterWeight = 0.0f;
  }
  m.mMotionNo = u16(no);
  m.mSpeed = speed;
  m.mAttr = attr;
  m.mBlend = 1.0f;
  m.mLoopFrame = 0.0f;
  const rMotionList::Motion* data = mpModel ? findMotion(no & 0xffff) : nullptr;
  if (data) {
    m.mFrameMax = f32(data->frameNum - 1);
    m.mFrame = m.mPrevFrame = std::min(s, m.mFrameMax);
    m.mStartFrame = start;
    // A negative loop frame in the data marks a motion that plays once.
    if (data->loopFrame < 0) m.mAttr |= Motion::ATTR_NO_LOOP;
    for (u32 g = 0; g < rMotionList::EVENT_GROUPS; ++g) m.mpEvents[g] = data->hasEvents ? &data->events[g] : nullptr;
    // Counts from the requested start and not from the overflowed frame, so events in the frames
    // jumped over are still reported.
    const s32 from = whole(std::min(std::max(start, 0.0f), m.mFrameMax));
    for (u32 g = 0; g < rMotionList::EVENT_GROUPS; ++g) m.mSequence[g] = m.getSequence(g, from, whole(m.mFrame));
    return true;
  }
  // The call fails, but STATE_CHANGED and any fade set above remain, so the next update still lets
  // go of the old motion.
  m.mMotionNo = NO_MOTION;
  m.mStartFrame = m.mFrame = m.mPrevFrame = m.mFrameMax = 0.0f;
  // updateMotion ORs the attributes of the layers together, so leftover scale bits here would
  // still influence the matrix mode in jointPass.
  m.mAttr &= ~u32(Motion::ATTR_SCALE_TRACKS | Motion::ATTR_SCALE_BY_UNIT | Motion::ATTR_SCALED);
  for (u32& w : m.mSequence) w = 0;
  m.detach();
  return false;
}

// Expects the root state and joint work to be cleared already, because it only ORs flags in and
// skips tracks the motion lacks.
void uModel::bindMotion(u32 k) {
  Motion& m = mMotion[k];
  const rMotionList::Motion* data = findMotion(m.mMotionNo);
  m.mpData = data;
  if (!data) return;
  m.mFrameMax = f32(data->frameNum - 1);
  // A loop frame at or past the last frame leaves a cycle of 0 (no wrap).
  m.mLoopFrame = std::min(f32(std::max(data->loopFrame, 0)), m.mFrameMax);
  for (u32 g = 0; g < rMotionList::EVENT_GROUPS; ++g) m.mpEvents[g] = data->hasEvents ? &data->events[g] : nullptr;
  if (data->flags & rMotionList::FLAG_ATTR_4000) m.mAttr |= Motion::ATTR_SCALE_BY_UNIT;
  if (data->flags & rMotionList::FLAG_ATTR_100000) m.mAttr |= Motion::ATTR_SCALED;

  for (u32 i = 0; i < data->trackNum; ++i) {
    const nMotion::Track& t = data->tracks[i];
    if (t.usage == nMotion::USAGE_ROOT_ROTATION) {
      nMotion::initTrack(&m.mRootQuatCursor, &t);
      continue;
    }
    if (t.usage == nMotion::USAGE_ROOT_TRANSLATION) {
      nMotion::initTrack(&m.mRootTransCursor, &t);
      continue;
    }
    if (t.usage > nMotion::USAGE_SCALE || !m.mpJointWork) continue;
    // Maps the motion's joint number to this model's index. A joint the model lacks gives an index
    // out of range and its track is dropped.
    const u32 j = mpJointMap[t.jointNo];
    if (j >= mJointNum) continue;
    Motion::JointWork& w = m.mpJointWork[j];
    nMotion::TrackCursor* c = t.usage == nMotion::USAGE_ROTATION      ? &w.rotation
                              : t.usage == nMotion::USAGE_TRANSLATION ? &w.translation
                                                                      : &w.scale;
    nMotion::initTrack(c, &t);
    if (t.usage == nMotion::USAGE_SCALE) m.mAttr |= Motion::ATTR_SCALE_TRACKS;
    // The usage doubles as the bit number: usage 2 gives 0x4, and a weight of exactly 1 adds 0x40,
    // four bits higher.
    const u32 bit = 1u << t.usage;
    if (t.weight != 0.0f) w.flags |= bit;
    if (t.weight == 1.0f) w.flags |= bit << Motion::CHANNEL_FULL_SHIFT;
  }

  // The root over one loop cycle (sampleRoot mirrors both ends, which
  // mirrors the difference).
  KxVector3 tEnd, tLoop;
  KxQuaternion qEnd, qLoop;
  // Needs the root cursors set up in the track loop above.
  sampleRoot(m, m.mFrameMax, &tEnd, &qEnd);
  sampleRoot(m, m.mLoopFrame, &tLoop, &qLoop);
  // A root at 100 on the last frame and 20 on the loop frame travels 80 per cycle, which
  // advanceLayer takes off or adds at each wrap.
  m.mBaseTrans = (m.mAttr & Motion::ATTR_NO_CYCLE_TRANS) ? KxVector3::ZERO : tEnd - tLoop;
  m.mBaseQuat = (m.mAttr & Motion::ATTR_NO_CYCLE_ROTATION) ? KxQuaternion::IDENTITY : qmul(qinverse(qLoop), qEnd);

  // The first root samples.
  if (m.mAttr & Motion::ATTR_ROOT_STEP_BACK) {
    // Samples one step before the start, so the first root step is a full one. If that falls at or
    // before frame 0, the root starts from the origin.
    const f32 back = m.mFrame - m.mSpeed * getDeltaTime();
    if (back > 0.0f) {
      sampleRoot(m, back, &m.mPrevTrans, &m.mPrevQuat);
    } else {
      m.mPrevTrans = KxVector3::ZERO;
      m.mPrevQuat = KxQuaternion::IDENTITY;
    }
  } else if (m.mAttr & Motion::ATTR_ROOT_FROM_ZERO) {
    m.mPrevTrans = KxVector3::ZERO;
    m.mPrevQuat = KxQuaternion::IDENTITY;
  } else if (m.mAttr & Motion::ATTR_ROOT_VELOCITY) {
    // The first root step of the new motion repeats the predicted one.
    KxVector3 t0;
    KxQuaternion q0;
    sampleRoot(m, m.mFrame, &t0, &q0);
    // Solved backwards: the previous rotation times mStepQuat gives q0, and the previous position
    // plus the turned mStepTrans gives t0.
    m.mPrevQuat = qmul(q0, qinverse(m.mStepQuat));
    m.mPrevTrans = t0 - qturn(m.mPrevQuat, m.mStepTrans);
  } else {
    // The previous sample equals the current one, so the root does not jump when the motion
    // starts.
    sampleRoot(m, m.mFrame, &m.mPrevTrans, &m.mPrevQuat);
  }
}

// Binds each changed layer and decides, joint by joint, which poses must be saved for fading. The
// joints still hold the old pose here, so this has to run before blendLayers or resetPose writes
// to them.
void uModel::startChangedLayers() {
  const u32 n = mBlendNum;
  s32 first = -1, last = -1, j = -1;
  for (u32 k = 0; k < n; ++k) {
    if (mMotion[k].mState & Motion::STATE_CHANGED) {
      if (first < 0) first = s32(k);
      last = s32(k);
    }
    // j ends up as the lowest layer with a motion to play, or -1 when there is none.
    if (j < 0 && findMotion(mMotion[k].mMotionNo)) j = s32(k);
  }
  if (first < 0) return;
  const u32 low = mMotionCalcFlag & 0xffffff;
  if (j < 0) {
    mMotionCalcFlag &= ~u32(CALC_HAS_MOTION);
    for (s32 k = last; k >= first; --k) {
      Motion& m = mMotion[k];
      if (!(m.mState & Motion::STATE_CHANGED)) continue;
      m.mState &= ~Motion::STATE_CHANGED;
      // Nothing to play: the layer lets go of its old tracks.
      m.resetRoot();
      m.detach();
      if (m.mpJointWork) std::memset(static_cast<void*>(m.mpJointWork), 0, u64(mJointNum) * sizeof(Motion::JointWork));
    }
    for (u32 i = 0; i < mJointNum && mpSavedPoses; ++i) {
      SavedPose& p = mpSavedPoses[i];
      // The last changed layer owns the saved poses, so the end of its fade is what releases them.
      p.owner = last;
      p.flags &= 0x20;
      p.rotation = mpJoints[i].mQuat;
      p.translation = mpJoints[i].mTrans;
      p.scale = mpJoints[i].mScale;
    }
    // Keeps the flags that were in force before the change, because updateMotion rebuilds the low
    // bits from the new attributes alone.
    mExtraCalcFlag |= low;
    resetPose();
    return;
  }
  mMotionCalcFlag |= CALC_HAS_MOTION;
  // COVERED uses the same three bits as the joint work channels. PENDING and CAPTURED serve only
  // this call, while KEPT outlives it.
  enum : u32 { COVERED = 0x7, PENDING = 0x8, CAPTURED = 0x10, KEPT = 0x20 };
  // Runs from the top layer down, so channels that a higher layer fully covers are already marked
  // when a lower layer asks whether a joint needs saving.
  for (s32 k = s32(n) - 1; k >= first; --k) {
    Motion& m = mMotion[k];
    Motion::JointWork* work = m.mpJointWork;
    if (m.mState & Motion::STATE_CHANGED) {
      m.mState &= ~Motion::STATE_CHANGED;
      // The lowest playing layer fades even at blend 0; the others need some blend to matter.
      const bool fades = m.mInterFrame > KX_FLT_EPSILON && (m.mBlend > 0.0f || k == j);
      if (fades && mpSavedPoses) {
        for (u32 i = 0; i < mJointNum; ++i) {
          SavedPose& p = mpSavedPoses[i];
          const u32 channels = work ? work[i].flags & COVERED : 0;
          // Looks at the old motion's channels, so it must come before the joint work is cleared.
          // It marks joints the old motion moved visibly or whose saved pose this layer owns.
          if (!(p.flags & (PENDING | CAPTURED | KEPT)) && (p.owner == k || (channels & ~p.flags & COVERED)))
            p.flags |= PENDING;
        }
      }
      m.resetRoot();
      m.mpData = nullptr;
      if (work) std::memset(static_cast<void*>(work), 0, u64(mJointNum) * sizeof(Motion::JointWork));
      bindMotion(u32(k));
      if (m.mInterCount != 0.0f) m.mState |= Motion::STATE_CROSS_FADE;
      if (fades && mpSavedPoses) {
        for (u32 i = 0; i < mJointNum; ++i) {
          SavedPose& p = mpSavedPoses[i];
          // Read again after bindMotion, so these are the new motion's channels. A joint is saved
          // if either the old or the new motion moves it.
          const u32 channels = work ? work[i].flags & COVERED : 0;
          // A pose captured for a higher layer is not taken over by a lower one.
          if (p.flags & (CAPTURED | KEPT)) continue;
          if (!(p.flags & PENDING) && !(channels & ~p.flags & COVERED)) continue;
          const Joint& joint = mpJoints[i];
          p.rotation = joint.mQuat;
          if (m.mInterCount == 0.0f) {
            p.owner = -1;
          } else {
            p.translation = joint.mTrans;
            p.scale = joint.mScale;
            p.flags |= CAPTURED;
            p.owner = k;
          }
        }
      }
    } else if (m.mpData && m.mBlend == 1.0f && work && mpSavedPoses) {
      // An unchanged layer at full blend hides what lies below it, but only in channels whose
      // track weight is 1: flags 0x33 mark 0x3 as covered.
      for (u32 i = 0; i < mJointNum; ++i) {
        SavedPose& p = mpSavedPoses[i];
        if (!(p.flags & (PENDING | CAPTURED | KEPT))) p.flags |= (work[i].flags >> Motion::CHANNEL_FULL_SHIFT) & COVERED;
      }
    }
  }
  mExtraCalcFlag |= low;
  // Clears the working bits, or the next change would take these joints for covered or captured
  // already.
  for (u32 i = 0; i < mJointNum && mpSavedPoses; ++i) mpSavedPoses[i].flags &= KEPT;
}
