// Blending: the layers' joint channels into the pose, a joint's mirrored
// channels, the cross-fade from the saved poses and the rest pose.
#include "engine/model/uModel.h"

#include <algorithm>
#include <cmath>

#include "engine/framework/uCoord.h"
#include "engine/model/nModelMath.h"
#include "engine/model/rModel.h"

using namespace nModelMath;

KxQuaternion uModel::restRotation(u32 joint) const {
  // Requires a model and a valid joint index; neither is checked here.
  return uCoord::matrixToQuat(mpModel->getLocalMatrices()[joint]);
}

void uModel::blendLayers() {
  f32 delta = getDeltaTime();
  // A NaN or infinite step would otherwise spoil the next sample frame.
  if (!std::isfinite(delta)) delta = 0.0f;
  const u32 n = mBlendNum;
  for (u32 k = 0; k < n; ++k) {
    Motion& m = mMotion[k];
    if (!m.mpData) continue;
    // Clamped, not wrapped: with a maximum of 30, frame 45 samples at 30. Whole-frame layers then
    // round down, 12.7 to 12.
    f32 f = std::max(std::min(m.mFrame, m.mFrameMax), 0.0f);
    if (m.mAttr & Motion::ATTR_WHOLE_FRAMES) f = std::floor(f);
    m.mSampleFrame = f;
    m.mNextSampleFrame = std::max(std::min(m.mFrameMax, m.mFrame + m.mSpeed * delta), 0.0f);
  }
  // Runs ahead of the joint test below, so a unit without joints still gets its root motion.
  blendRoot();
  // Layer 0's attributes alone decide whether any layer poses joints.
  const u32 a0 = mMotion[0].mAttr;

  // Joint blending.
  if (!mJointNum || (a0 & Motion::ATTR_NO_JOINTS)) return;
  const bool identityRest = mMotionCalcFlag & CALC_IDENTITY_REST;
  // With none of these flags set, scale tracks are ignored and mirroring layers play unmirrored.
  const bool full = mMotionCalcFlag & (0x40u | 0x100u | 0x4000u | 0x2000000u | 0x80000000u);
  bool base = true;
  for (u32 k = 0; k < n; ++k) {
    Motion& m = mMotion[k];
    if (!m.mpData || !m.mpJointWork) continue;
    // The base is the first layer that has both data and joint work, so layer 1 takes the role
    // when layer 0 plays nothing.
    const bool isBase = base;
    base = false;
    const bool additive = m.mAttr & Motion::ATTR_ADDITIVE;
    const bool sets = isBase || (m.mAttr & Motion::ATTR_OVERRIDE);
    // A plain base writes every joint, putting those without channels at rest, so no pose of the
    // last frame remains. An override layer replaces only joints it has channels for; the other
    // layers blend in by weight.
    const bool all = isBase && !(m.mAttr & Motion::ATTR_OVERRIDE);
    const bool mirror = full && (m.mAttr & Motion::ATTR_MIRROR);
    for (u32 i = 0; i < mJointNum; ++i) {
      Joint& joint = mpJoints[i];
      if (joint.mAttr & Joint::ATTR_NO_MOTION) continue;
      // A mirroring layer poses a joint from its partner's channels.
      const u32 src = mirror && joint.mSymmetry < mJointNum ? joint.mSymmetry : i;
      Motion::JointWork& w = m.mpJointWork[src];
      if (!all && !(w.flags & (Motion::CHANNEL_ROTATION | Motion::CHANNEL_TRANSLATION | Motion::CHANNEL_SCALE)))
        continue;
      // What a channel without a track yields: the rest pose, or for additive layers and identity
      // rest a neutral value, so that adding it changes nothing.
      const bool rest = !(additive || identityRest);
      KxQuaternion vq = w.rotation.track ? quat(nMotion::evalTrack(&w.rotation, m.mSampleFrame))
                        : rest           ? restRotation(src)
                                         : KxQuaternion::IDENTITY;
      KxVector3 vt = w.translation.track ? xyz(nMotion::evalTrack(&w.translation, m.mSampleFrame))
                     : rest              ? mpJoints[src].mOffset
                                         : KxVector3::ZERO;
      KxVector3 vs = KxVector3::ONE;
      if (full && w.scale.track) vs = xyz(nMotion::evalTrack(&w.scale, m.mSampleFrame));
      // Takes the target joint i, not src: it finds the partner itself. It must run before the
      // values are stored or blended.
      if (mirror) mirrorJoint(i, &vt, &vq);
      if (sets) {
        joint.mQuat = vq;
        joint.mTrans = vt;
        joint.mScale = vs;
        continue;
      }
      // Layer and channel weights multiply: 0.5 and 0.5 give 0.25. Layers that replace the pose
      // never get here, so their weight has no effect.
      const f32 wr = m.mBlend * w.rotation.weight, wt = m.mBlend * w.translation.weight,
                ws = m.mBlend * w.scale.weight;
      if (additive) {
        joint.mQuat = qmul(qlerp(KxQuaternion::IDENTITY, vq, wr), joint.mQuat);
        joint.mTrans = joint.mTrans + vt * wt;
        // The weight scales the distance from 1: a track value of 1.5 at weight 0.5 multiplies the
        // scale by 1.25.
        if (full)
          joint.mScale = mul3(joint.mScale, KxVector3{1.0f + ws * (vs.x - 1.0f), 1.0f + ws * (vs.y - 1.0f),
                                                      1.0f + ws * (vs.z - 1.0f)});
      } else {
        joint.mQuat = qlerp(joint.mQuat, vq, wr);
        joint.mTrans = lerp3(joint.mTrans, vt, wt);
        if (full) joint.mScale = lerp3(joint.mScale, vs, ws);
      }
    }
  }
}

void uModel::mirrorJoint(u32 joint, KxVector3* translation, KxQuaternion* rotation) const {
  if (!mpModel || joint >= mJointNum) return;
  const KxMatrix* inverse = mpModel->getInverseBindMatrices();
  const KxMatrix* local = mpModel->getLocalMatrices();
  // IB: the inverse bind matrix with unit rows and no translation; B: its
  // rotation transposed. Both the identity for a missing joint.
  auto ib = [&](u32 j) {
    KxMatrix r = KxMatrix::IDENTITY;
    if (j >= mJointNum) return r;
    for (u32 row = 0; row < 3; ++row) {
      const f32* v = inverse[j].m[row];
      const f32 l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
      // A row of zero length is copied as it is, to avoid dividing by zero.
      for (u32 c = 0; c < 4; ++c) r.m[row][c] = l > 0.0f ? v[c] / l : v[c];
    }
    return r;
  };
  auto b = [&](u32 j) {
    const KxMatrix i = ib(j);
    KxMatrix r = KxMatrix::IDENTITY;
    for (u32 row = 0; row < 3; ++row)
      for (u32 c = 0; c < 3; ++c) r.m[row][c] = i.m[c][row];
    return r;
  };
  const Joint& self = mpJoints[joint];
  const u32 partner = self.mSymmetry < mJointNum ? self.mSymmetry : joint;
  // Starts from the partner's rest matrix, so a channel passed as null keeps its rest value in the
  // product.
  KxMatrix l = local[partner];
  if (rotation) {
    const KxMatrix r = uCoord::quatToMatrix(*rotation);
    for (u32 row = 0; row < 3; ++row)
      for (u32 c = 0; c < 4; ++c) l.m[row][c] = r.m[row][c];
  }
  if (translation) l.m[3][0] = translation->x, l.m[3][1] = translation->y, l.m[3][2] = translation->z, l.m[3][3] = 1;
  KxMatrix w = ib(partner) * l * b(mpJoints[partner].mParent);
  // Reflects across the plane x = 0. Elements with exactly one x index change sign, while [0][0]
  // would flip twice and stays, so the result is still a rotation. A translation of (2, 5, 1)
  // becomes (-2, 5, 1).
  w.m[0][1] = -w.m[0][1], w.m[0][2] = -w.m[0][2], w.m[1][0] = -w.m[1][0], w.m[2][0] = -w.m[2][0];
  w.m[3][0] = -w.m[3][0];
  // Undoes the earlier change of frame, now with the joint's own bind rotations, which leaves the
  // result relative to its own parent.
  const KxMatrix out = b(joint) * w * ib(self.mParent);
  if (rotation) *rotation = uCoord::matrixToQuat(out);
  if (translation) *translation = KxVector3{out.m[3][0], out.m[3][1], out.m[3][2]};
}

void uModel::applyCrossFade() {
  bool fading = false;
  for (u32 k = 0; k < mBlendNum; ++k) fading |= (mMotion[k].mState & Motion::STATE_CROSS_FADE) != 0;
  if (!fading) {
    // Cleared only once no active layer is fading any more.
    mExtraCalcFlag = 0;
    return;
  }
  if (!mpSavedPoses) return;
  for (u32 i = 0; i < mJointNum; ++i) {
    const SavedPose& p = mpSavedPoses[i];
    Joint& j = mpJoints[i];
    if (p.owner < 0 || p.owner >= s32(MOTION_LAYER_NUM) || (j.mAttr & (Joint::ATTR_NO_MOTION | Joint::ATTR_NO_CROSS_FADE)))
      continue;
    // The weight comes from the layer that owns the saved pose, so joints of different layers fade
    // at their own pace. It is the share of the saved pose: at 0.25, a position of 4 with 8 saved
    // becomes 5.
    const f32 w = mMotion[p.owner].mInterWeight;
    j.mQuat = qlerp(j.mQuat, p.rotation, w);
    j.mTrans = lerp3(j.mTrans, p.translation, w);
    j.mScale = lerp3(j.mScale, p.scale, w);
  }
}

void uModel::resetPose() {
  if (!mpModel) return;
  const bool identity = mMotionCalcFlag & CALC_IDENTITY_REST;
  for (u32 i = 0; i < mJointNum; ++i) {
    Joint& j = mpJoints[i];
    // The same rest values that blendLayers() uses for a channel without a track.
    j.mTrans = identity ? KxVector3::ZERO : j.mOffset;
    j.mQuat = identity ? KxQuaternion::IDENTITY : restRotation(i);
    j.mScale = KxVector3::ONE;
  }
}

void uModel::updateLocalMatrix() {
  uCoord::updateLocalMatrix();
  // The fade changes the pose in place, so this should run once per newly posed frame: a second
  // call would move the 5 of the example above on to 5.75.
  applyCrossFade();
}
