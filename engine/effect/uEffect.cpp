#include "engine/effect/uEffect.h"

#include <cmath>

#include "engine/effect/nBillboard.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/effect/sEffect.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/model/uModel.h"

KX_DEFINE_DTI(uEffect, uBaseEffect, 0);

namespace R = nEffectJointRecord;

namespace {

f32 rowLength(const KxMatrix& m, u32 r) {
  return std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
}

void normaliseRows(KxMatrix* m) {
  for (u32 r = 0; r < 3; ++r) {
    const f32 l = rowLength(*m, r);
    if (l >= KX_FLT_EPSILON)
      for (u32 c = 0; c < 3; ++c) m->m[r][c] /= l;
  }
}

KxMatrix rotationOf(const KxVector3& angles, u32 order) {
  KxMatrix m;
  nEffectHelper::makeEulerRotationMatrix(&m, angles.x, angles.y, angles.z, order);
  return m;
}

// y and z of the Euler angles in the joint's order negated.
KxMatrix mirrored(const KxMatrix& rotation, u32 order) {
  const KxVector3 a = uCoord::eulerOf(rotation, order);
  return rotationOf(KxVector3(a.x, -a.y, -a.z), order);
}

}  // namespace

bool uEffect::reserveTempBuffer(u32 size) {
  if (size > mTempWorkSize) mTempWorkSize = size;
  const sEffect* effects = sEffect::get();
  if (effects && effects->getTempBuffSize() >= mTempWorkSize) return true;
  mMode |= MODE_ERROR_WORK_SIZE;
  return false;
}

KxMatrix uEffect::getJointParentMatrix(s32 n, bool mirror) {
  uCoord* parent = mpParent.get();
  if (!parent || !parent->isAlive() || n < 0) return mWorldMatrixNoScale;
  if (mirror && (mMode & MODE_PARENT_SYMMETRY)) {
    // The model's mirror table names the symmetric joint by its index.
    if (auto* model = kxCast<uModel>(parent)) {
      const auto* joint = model->getJointFromNo(n);
      if (joint && joint->mSymmetry < model->getJointNum())
        if (const auto* symmetric = model->getJoint(joint->mSymmetry)) return symmetric->getWorldMatrix();
    }
  }
  return parent->getJointMatrix(n);
}

void uEffect::updateJointMatrix(cEffectJoint* j) {
  if (!j) return;
  uCoord* parent = mpParent.get();
  const bool modelParent = parent && parent->isAlive() && kxCast<uModel>(parent);
  const bool mirror = modelParent && (mMode & MODE_PARENT_SYMMETRY) && (j->mFlags & cEffectJoint::MIRROR);
  if (mirror)
    j->mFlags |= cEffectJoint::MIRRORED;
  else
    j->mFlags &= ~cEffectJoint::MIRRORED;
  const cEffectPayload& r = j->mRecord;
  const u32 order = j->getEulerOrder();

  // Local frame.
  KxVector3 scale = j->mScaleSource;
  if (j->mState & cEffectJoint::SCALE_TRACK) {
    const f32 c[3] = {j->mScaleSource.x, j->mScaleSource.y, j->mScaleSource.z};
    scale = nEffectJoint::evalJointTrack(this, j, r.read16(R::TRACKS), c);
  }
  scale = KxVector3(scale.x * mScale.x, scale.y * mScale.y, scale.z * mScale.z);
  KxVector3 offset = j->mOffset;
  if (j->mState & cEffectJoint::POSITION_TRACK) offset = nEffectJoint::evalJointTrack(this, j, r.read16(R::TRACKS + 2), j->mpTrackCoef);
  if (mirror) offset.x = -offset.x;
  KxMatrix rotation;
  if (j->mState & cEffectJoint::ROTATION_TRACK) {
    rotation = rotationOf(nEffectJoint::evalJointTrack(this, j, r.read16(R::TRACKS + 4), j->mpTrackCoef ? j->mpTrackCoef + 3 : nullptr), order);
  } else if (const f32* w = j->mpRotationWork) {
    const u32 now = (j->mFlags >> cEffectJoint::BUFFER_SHIFT) & 1, before = now ^ 1;
    const f32 t = mTimeInterpolationRate;
    rotation = rotationOf(KxVector3(w[before * 4] * (1 - t) + w[now * 4] * t, w[before * 4 + 1] * (1 - t) + w[now * 4 + 1] * t,
                                    w[before * 4 + 2] * (1 - t) + w[now * 4 + 2] * t),
                          order);
  } else {
    rotation = quatToMatrix(j->mRotation);
  }
  if (mirror) rotation = mirrored(rotation, order);

  // One frame on its parent by the parent and scale modes.
  auto place = [&](KxVector3 at, const KxMatrix& rot, s32 parentJoint, u32 parentMode, u32 scaleMode,
                   bool scalesJoint) {
    KxMatrix local = rot;
    if (parentMode == 3) {
      local.m[3][0] = at.x, local.m[3][1] = at.y, local.m[3][2] = at.z, local.m[3][3] = 1.0f;
      return local;
    }
    KxMatrix p = getJointParentMatrix(parentJoint, j->mFlags & cEffectJoint::MIRROR);
    if (scaleMode == 0 || scaleMode == 2) {
      const f32 len[3] = {rowLength(p, 0), rowLength(p, 1), rowLength(p, 2)};
      normaliseRows(&p);
      if (scaleMode == 0 && scalesJoint) scale = KxVector3(scale.x * len[0], scale.y * len[1], scale.z * len[2]);
    }
    if (j->mFlags & cEffectJoint::SCALE_OFFSET) at = KxVector3(at.x * scale.x, at.y * scale.y, at.z * scale.z);
    local.m[3][0] = at.x, local.m[3][1] = at.y, local.m[3][2] = at.z, local.m[3][3] = 1.0f;
    KxMatrix m = local * p;
    if (parentMode == 2) {
      for (u32 row = 0; row < 3; ++row)
        for (u32 c = 0; c < 4; ++c) m.m[row][c] = rot.m[row][c];
    } else {
      normaliseRows(&m);
    }
    return m;
  };
  j->mMatrix = place(offset, rotation, j->mParentJoint, j->getParentMode(), j->getScaleMode(), true);
  j->mScale = scale;
  j->mLargestScale = std::fmax(scale.x, std::fmax(scale.y, scale.z));
  const bool second = j->mFlags & cEffectJoint::SECOND_FRAME;
  if (second) {
    KxMatrix rot2 = quatToMatrix(j->mSecondRotation);
    if (mirror) rot2 = mirrored(rot2, j->getSecondEulerOrder());
    KxVector3 at2 = j->mSecondOffset;
    if (mirror) at2.x = -at2.x;
    j->mSecondMatrix = place(at2, rot2, j->mSecondParentJoint, j->getSecondParentMode(), j->getSecondScaleMode(), false);
  }

  // Camera joints.
  if (!(j->mFlags & cEffectJoint::CAMERA)) return;
  const sCamera* cameras = sCamera::get();
  const uCamera* camera = nullptr;
  for (u32 v = 0; v < 3 && !camera && cameras; ++v) {
    const sCamera::Viewport* port = cameras->getViewport(v);
    if (port && (getDrawView() & (1u << v))) camera = kxCast<uCamera>(port->mpCamera.get());
  }
  if (!camera) return;
  if (j->mFlags & cEffectJoint::CAMERA_FACING) {
    const KxVector3 eye = camera->getEyePosition();
    nBillboard::lookAtKeepScale(&j->mMatrix, eye, camera->mCameraUp);
    if (second) nBillboard::lookAtKeepScale(&j->mSecondMatrix, eye, camera->mCameraUp);
    return;
  }
  KxMatrix inverse;
  inverse.inverse(camera->getViewMatrix());
  auto turn = [&](KxMatrix* m) {
    KxMatrix rows = *m;
    for (u32 row = 0; row < 3; ++row) rows.m[row][3] = 0.0f;
    rows.m[3][0] = rows.m[3][1] = rows.m[3][2] = 0.0f;
    rows.m[3][3] = 1.0f;
    const KxMatrix turned = rows * inverse;
    for (u32 row = 0; row < 3; ++row)
      for (u32 c = 0; c < 3; ++c) m->m[row][c] = turned.m[row][c];
  };
  turn(&j->mMatrix);
  if (second) turn(&j->mSecondMatrix);
}
