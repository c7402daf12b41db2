// The frame advance of each layer: its step, loop and end, the cross-fade's
// countdown and the event words passed over.
#include "engine/model/uModel.h"

#include <algorithm>
#include <cmath>

#include "engine/model/nModelMath.h"
#include "engine/model/rMotionList.h"

using namespace nModelMath;

namespace {

// Root samples carried across a wrap per update; beyond that a wrap moves
// the frame by whole cycles at once (a huge step would otherwise spin).
constexpr u32 kWrapMoves = 8;
// Tolerance for rounding error in the summed frame: 9.9997 + 0.0005 passes 10, so that frame
// counts as 10.
constexpr f32 kSnap = 0.0005f;

}  // namespace

// Counts down the fade, measures the overflow, moves and wraps the frame, then collects events.
// The order matters: the overflow needs mPrevFrame, mState and mPrevState as the last update left
// them, and the events need the frame after wrapping.
void uModel::advanceLayer(u32 k, f32 delta) {
  Motion& m = mMotion[k];
  if ((m.mState & Motion::STATE_CROSS_FADE) && (m.mInterCount != 0.0f || m.mInterWeight != 0.0f)) {
    m.mInterCount -= delta;
    // Written as a negated test so that a NaN count also ends the fade. The saved poses this layer
    // owns are then released with owner -1.
    if (!(m.mInterCount > 0.0f)) {
      m.mInterCount = 0.0f;
      m.mInterWeight = 0.0f;
      m.mState &= ~Motion::STATE_CROSS_FADE;
      for (u32 i = 0; i < mJointNum && mpSavedPoses; ++i)
        if (mpSavedPoses[i].owner == s32(k)) mpSavedPoses[i].owner = -1;
    } else {
      // The curve is read at the share of the fade still left: 4 of 10 frames remaining reads it
      // at 0.4.
      m.mInterWeight = m.mInterFrame != 0.0f ? m.mInterCurve.get(m.mInterCount / m.mInterFrame) : 0.0f;
    }
  }
  if (!m.mpData) {
    m.mState |= Motion::STATE_END_NEXT | Motion::STATE_ENDED;
    return;
  }
  f32 step = m.mSpeed * delta;
  if (!std::isfinite(step)) step = 0.0f;
  if (!std::isfinite(m.mFrame)) m.mFrame = 0.0f;
  const f32 max = m.mFrameMax;
  f32 over = 0.0f;
  // The end was reached without STATE_END_NEXT having announced it, as when the step grows. With
  // max 30, a previous frame of 28, a last step of 2.5 and a step of 1, the overflow is 1 + 28 +
  // 2.5 - 30 = 1.5. setMotion can add it to the next start frame.
  if ((m.mState & Motion::STATE_ENDED) && !(m.mPrevState & Motion::STATE_END_NEXT)) {
    over = step + m.mPrevFrame + m.mLastStep - max;
  } else if (m.mState & Motion::STATE_END_NEXT) {
    over = step + m.mFrame - max;
    if (over < 0.0f) over = m.mFrame + m.mLastStep - max;
  }
  m.mOverflow = over > 0.0f ? over : 0.0f;

  const f32 oldFrame = m.mFrame;
  m.mPrevFrame = m.mFrame;
  if (!(m.mAttr & Motion::ATTR_HOLD)) m.mFrame += step;
  m.mPrevState = m.mState;
  // Keeps STATE_CHANGED and the high byte, which holds STATE_CROSS_FADE. The two end bits are
  // dropped and must be earned again below; mPrevState already has the old ones.
  m.mState &= 0xff02;
  const bool loops = !(m.mAttr & Motion::ATTR_NO_LOOP);
  const s32 last = whole(max);
  bool wrapped = false;
  // The root samples move by one cycle per wrap, so the root goes on moving
  // across it instead of jumping back.
  auto moveBack = [&m] {
    // The exact inverse of moveOn: the translation comes off before the turn is undone.
    const KxQuaternion inv = qinverse(m.mBaseQuat);
    m.mPrevTrans = qturn(inv, m.mPrevTrans - m.mBaseTrans);
    m.mPrevQuat = qmul(inv, m.mPrevQuat);
  };
  auto moveOn = [&m] {
    m.mPrevTrans = qturn(m.mBaseQuat, m.mPrevTrans) + m.mBaseTrans;
    m.mPrevQuat = qmul(m.mBaseQuat, m.mPrevQuat);
  };
  if (step >= 0.0f) {
    const s32 snapped = whole(m.mFrame + kSnap);
    if (snapped != whole(m.mFrame)) m.mFrame = f32(snapped);
    if (!loops) {
      if (snapped >= last) {
        m.mFrame = max;
        m.mState |= Motion::STATE_ENDED;
      }
    } else if (max >= 1.0f && snapped >= last) {
      m.mState |= Motion::STATE_ENDED;
      wrapped = true;
      // With max 30 and loop frame 10 the cycle is 20, so frame 31.5 wraps to 11.5. A cycle of 0
      // would never get below the end, so the frame is parked at max instead.
      const f32 cycle = max - m.mLoopFrame;
      if (!(cycle > 0.0f)) {
        m.mFrame = max;
      } else {
        for (u32 moves = 0; whole(m.mFrame + kSnap) >= last; ++moves) {
          if (moves == kWrapMoves) {
            // Whole cycles at once; the root is not carried further.
            const f64 r = std::fmod(f64(m.mFrame) - m.mLoopFrame, f64(cycle));
            m.mFrame = f32(m.mLoopFrame + r);
            // The remainder can land within kSnap of the end, which would count as the last frame
            // again.
            if (whole(m.mFrame + kSnap) >= last) m.mFrame -= cycle;
            break;
          }
          m.mFrame -= cycle;
          moveBack();
        }
      }
    }
    if (whole(m.mFrame + step + kSnap) >= last) m.mState |= Motion::STATE_END_NEXT;
  } else {
    if (whole(m.mFrame - kSnap) != whole(m.mFrame)) m.mFrame = f32(whole(m.mFrame));
    if (!loops) {
      if (m.mFrame < 0.0f) {
        m.mFrame = 0.0f;
        m.mState |= Motion::STATE_ENDED;
      }
    } else if (max > 0.0f && m.mFrame < 0.0f) {
      // Backwards, the wrap comes below frame 0 and not below the loop frame: with a cycle of 20,
      // -1.5 becomes 18.5.
      m.mState |= Motion::STATE_ENDED;
      wrapped = true;
      const f32 cycle = max - m.mLoopFrame;
      if (!(cycle > 0.0f)) {
        m.mFrame = max;
      } else {
        for (u32 moves = 0; m.mFrame < 0.0f; ++moves) {
          if (moves == kWrapMoves) {
            const f64 r = std::fmod(f64(m.mFrame), f64(cycle));
            // fmod keeps the sign of the frame: -45 over a cycle of 20 gives -5, which becomes 15.
            m.mFrame = f32(r < 0.0 ? r + cycle : r);
            if (m.mFrame < 0.0f) m.mFrame += cycle;
            break;
          }
          m.mFrame += cycle;
          moveOn();
        }
      }
    }
    if (m.mFrame + step < 0.0f) m.mState |= Motion::STATE_END_NEXT;
  }
  if (max == 1.0f) m.mState |= Motion::STATE_END_NEXT;

  if (!(m.mAttr & Motion::ATTR_HOLD)) {
    // Event frames end one before the last frame: with max 30 they are 0 to 29. A held layer skips
    // this block and keeps its old words.
    const s32 limit = std::max(last - 1, 0);
    auto lim = [limit](s32 f) { return std::min(f, limit); };
    const s32 from = whole(oldFrame), to = whole(m.mFrame);
    for (u32 g = 0; g < rMotionList::EVENT_GROUPS; ++g) {
      m.mPrevSequence[g] = m.mSequence[g];
      u32 bits;
      if (step < 0.0f) {
        bits = wrapped ? m.getSequence(g, 0, lim(from)) | m.getSequence(g, lim(to), limit)
                       : m.getSequence(g, lim(to), lim(from));
      } else if (wrapped) {
        // Starts past the frame already reported, runs to the end, then from the loop frame on.
        // Going from 27 to 11 with loop frame 10 and max 30 reads 28 to 29 and 10 to 11.
        bits = m.getSequence(g, lim(from + 1), limit) | m.getSequence(g, lim(whole(m.mLoopFrame)), lim(to));
      } else {
        // Moving from 4.8 to 6.1 reads frames 5 to 6, while 4.2 to 4.8 reads frame 4 again, so an
        // event's bits stay up while its frame lasts.
        bits = m.getSequence(g, lim(to > from ? from + 1 : from), lim(to));
        if ((m.mState & Motion::STATE_END_NEXT) && !(m.mAttr & Motion::ATTR_NO_EVENT_LOOKAHEAD))
          bits |= m.getSequence(g, lim(to), limit);
      }
      m.mSequence[g] = bits;
    }
  }
  m.mLastStep = step;
}

// Changed layers are bound first, then blended, and only then advanced, so the pose shows the
// frame from before this update's step.
void uModel::updateMotion() {
  if (!mpModel || !mBlendNum) return;
  bool changed = false;
  for (u32 k = 0; k < mBlendNum; ++k) changed |= (mMotion[k].mState & Motion::STATE_CHANGED) != 0;
  if (changed) startChangedLayers();
  u32 attrs = 0;
  bool fading = false;
  for (u32 k = 0; k < mBlendNum; ++k) {
    attrs |= mMotion[k].mAttr;
    fading |= (mMotion[k].mState & Motion::STATE_CROSS_FADE) != 0;
  }
  // The low 24 bits are rebuilt on each update that gets here, so a bit set there by other code
  // lasts only if a layer's mAttr or mExtraCalcFlag also holds it. The top 8 bits carry over.
  mMotionCalcFlag = (mMotionCalcFlag & 0xff000000) | ((attrs | mExtraCalcFlag) & 0xffffff);
  if (mMotionCalcFlag & CALC_HAS_MOTION) {
    blendLayers();
  } else if (fading) {
    resetPose();
  }
  f32 delta = getDeltaTime();
  if (!std::isfinite(delta)) delta = 0.0f;
  for (u32 k = 0; k < mBlendNum; ++k) advanceLayer(k, delta);
}
