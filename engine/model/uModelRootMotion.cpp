// Root motion: the layers' root tracks blended into one step of the unit's
// position and rotation.
#include "engine/model/uModel.h"

#include "engine/model/nModelMath.h"

using namespace nModelMath;

// Both frames of a predicted step must go through the same mirroring as blendRoot() applies to the
// current frame, or the difference would mix mirrored and plain poses. A missing track gives zero
// translation or identity rotation.
void uModel::sampleRoot(Motion& m, f32 frame, KxVector3* t, KxQuaternion* q) const {
  // Copies of the cursors: sampling another frame leaves the layer's own alone.
  nMotion::TrackCursor ct = m.mRootTransCursor, cq = m.mRootQuatCursor;
  *t = ct.track ? xyz(nMotion::evalTrack(&ct, frame)) : KxVector3::ZERO;
  *q = cq.track ? quat(nMotion::evalTrack(&cq, frame)) : KxQuaternion::IDENTITY;
  if (m.mAttr & (Motion::ATTR_MIRROR_ROOT | Motion::ATTR_MIRROR)) {
    *t = mirrorTrans(*t);
    *q = mirrorQuat(*q);
  }
}

// The root of every layer blended into one step of the unit's position and
// rotation.
void uModel::blendRoot() {
  const u32 n = mBlendNum;
  bool any = false;
  KxVector3 t;
  KxQuaternion q = KxQuaternion::IDENTITY;
  for (u32 k = 0; k < n; ++k) {
    Motion& m = mMotion[k];
    if (!m.mpData) continue;
    KxVector3 rt;
    KxQuaternion rq;
    // The layer's own cursors move forward with its frames.
    rt = m.mRootTransCursor.track ? xyz(nMotion::evalTrack(&m.mRootTransCursor, m.mSampleFrame)) : KxVector3::ZERO;
    rq = m.mRootQuatCursor.track ? quat(nMotion::evalTrack(&m.mRootQuatCursor, m.mSampleFrame))
                                 : KxQuaternion::IDENTITY;
    if (m.mAttr & (Motion::ATTR_MIRROR_ROOT | Motion::ATTR_MIRROR)) {
      rt = mirrorTrans(rt);
      rq = mirrorQuat(rq);
    }
    m.mRootTrans = rt;
    m.mRootQuat = rq;
    if (!(m.mAttr & Motion::ATTR_NO_ROOT)) {
      KxVector3 vt;
      KxQuaternion vq;
      if (m.mAttr & (Motion::ATTR_ABSOLUTE_ROOT | Motion::ATTR_ABSOLUTE_ROOT_SCALED)) {
        vt = rt;
        vq = rq;
      } else {
        // The movement since the last call, expressed in the previous root's own axes. With an
        // identity previous rotation, going from (0,0,5) to (0,0,7) gives a step of (0,0,2).
        const KxQuaternion inv = qinverse(m.mPrevQuat);
        vt = qturn(inv, rt - m.mPrevTrans);
        vq = qmul(inv, rq);
      }
      const f32 wt = m.mBlend * m.mRootTransCursor.weight, wr = m.mBlend * m.mRootQuatCursor.weight;
      // The first contributing layer is taken whole and its weight is ignored; later ones blend
      // over it. A base of z 10 and a layer of z 4 at weight 0.25 give 8.5, or 11 if that layer is
      // additive.
      if (!any) {
        t = vt;
        q = vq;
        any = true;
      } else if (m.mAttr & Motion::ATTR_ADDITIVE) {
        t = t + vt * wt;
        q = qmul(qlerp(KxQuaternion::IDENTITY, vq, wr), q);
      } else {
        t = lerp3(t, vt, wt);
        q = qlerp(q, vq, wr);
      }
    }
    // The predicted root step.
    const u16 st = m.mState;
    // A layer that ended right after an END_NEXT call keeps its stored step, since that call
    // already predicted up to mFrameMax.
    if (!((st & Motion::STATE_ENDED) && (m.mPrevState & Motion::STATE_END_NEXT))) {
      KxVector3 t0 = rt, t1;
      KxQuaternion q0 = rq, q1;
      if (st & Motion::STATE_ENDED) {
        sampleRoot(m, m.mPrevFrame, &t0, &q0);
        sampleRoot(m, m.mFrameMax, &t1, &q1);
      } else if (st & Motion::STATE_END_NEXT) {
        sampleRoot(m, m.mFrameMax, &t1, &q1);
      } else {
        sampleRoot(m, m.mNextSampleFrame, &t1, &q1);
      }
      const KxQuaternion inv0 = qinverse(q0);
      m.mStepQuat = qmul(inv0, q1);
      m.mStepTrans = qturn(inv0, t1 - t0);
    }
    // Saved after mirroring and even for layers left out of the blend, so the next relative step
    // starts from this pose.
    m.mPrevTrans = rt;
    m.mPrevQuat = rq;
  }
  // Layer 0 alone decides how the blended result is applied, whatever attributes the layers above
  // it carry.
  const u32 a0 = mMotion[0].mAttr;
  if (any) {
    if (a0 & (Motion::ATTR_ABSOLUTE_ROOT | Motion::ATTR_ABSOLUTE_ROOT_SCALED)) {
      mPos = (a0 & Motion::ATTR_ABSOLUTE_ROOT_SCALED) ? mul3(t, mScale) : t;
      mDeltaPos = KxVector3::ZERO;
    } else {
      // Uses mQuat before the rotation below changes it, so the step follows the old heading.
      const KxVector3 d = qturn(mQuat, mul3(t, mul3(mNullTransScale, mScale)));
      mPos = mPos + d;
      mDeltaPos = d;
    }
    if (a0 & Motion::ATTR_ABSOLUTE_ROTATION) {
      mQuat = q;
      mDeltaQuat = KxQuaternion::IDENTITY;
    } else {
      // Normalising keeps rounding errors from building up over many small turns.
      mQuat = qnormalise(qmul(mQuat, q));
      mDeltaQuat = q;
    }
  } else {
    mDeltaPos = KxVector3::ZERO;
    mDeltaQuat = KxQuaternion::IDENTITY;
  }
}
