/*
 * Places an effect unit from a camera rather than from a parent, and can keep its particles in a
 * box that moves with it. The world matrix is the unit's own rotation and offset multiplied by a
 * frame built from the eye and target of the camera found through the draw-view mask. The
 * inherited third pass steps the particles first; the wrap then works on the positions and joint
 * matrices that pass left behind.
 */
#include "engine/effect/uCameraEffect.h"

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/effect/generator/cGeneratorBlock.h"
#include "engine/effect/generator/cParticleGenerator.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"

KX_DEFINE_DTI(uCameraEffect, uEffect, 0);

namespace {

constexpr f32 PI = 3.14159265358979f;

// The result lies in [-PI, PI): PI itself becomes -PI.
f32 wrapAngle(f32 a) {
  while (a >= PI) a -= 2.0f * PI;
  while (a < -PI) a += 2.0f * PI;
  return a;
}

KxVector3 timesPoint(const KxVector3& p, const KxMatrix& m) { return m.transformCoord(p); }

}  // namespace

// Joints are then refreshed even on updates that take no whole step, so the effect keeps up with
// the camera.
uCameraEffect::uCameraEffect() { setConstUpdateMode(true); }

void uCameraEffect::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_BOOL>("mRepeatFlag", this, &mRepeatFlag);
  list->addField<KX_PROP_BOOL>("mYAngleFlag", this, &mYAngleFlag);
  uEffect::registerProperties(list);
}

uCamera* uCameraEffect::findCamera() const {
  const sCamera* cameras = sCamera::get();
  if (!cameras) return nullptr;
  const u32 mask = getDrawView() & 0x3ff;
  for (u32 i = 0; i < sCamera::VIEWPORT_MAX; ++i) {
    if (!(mask >> i & 1)) continue;
    const sCamera::Viewport* v = cameras->getViewport(i);
    if (uCamera* c = v ? v->getCamera() : nullptr) return c;
  }
  return nullptr;
}

KxMatrix uCameraEffect::cameraFrame(const uCamera* camera, bool tilt) {
  KxMatrix f = KxMatrix::IDENTITY;
  if (!camera) return f;
  const KxVector3 e = camera->getEyePosition();
  const KxVector3 d = camera->getTargetPosition() - e;
  if (!tilt) {
    KxVector3 dir(d.x, 0.0f, d.z);
    if (dir.x == 0.0f && dir.z == 0.0f) dir = KxVector3(0, 0, 1);
    dir = dir.normalized();
    KxQuaternion q;
    const f32 c = dir.z;
    // Near a half turn s approaches zero and the division below would blow up, so a fixed half
    // turn about Y is used.
    if (c < -0.999f) {
      q = KxQuaternion(0.0f, 1.0f, 0.0f, -4.371139e-8f);
    } else {
      const f32 s = std::sqrt(2.0f * (c + 1.0f));
      // +Z x dir, for a dir without y.
      q = KxQuaternion(-dir.y / s, dir.x / s, 0.0f, s * 0.5f);
    }
    f = uCoord::quatToMatrix(q);
  } else {
    const f32 h = wrapAngle(std::atan2(d.x, d.z));
    const f32 sh = std::sin(h), ch = std::cos(h);
    // The second argument is the horizontal distance to the target, so p is the elevation.
    const f32 p = std::atan2(d.y, d.x * sh + d.z * ch);
    const f32 a = wrapAngle(-p);
    const f32 sa = std::sin(a), ca = std::cos(a);
    f = KxMatrix(ch, 0, -sh, 0, sh * sa, ca, ch * sa, 0, sh * ca, -sa, ch * ca, 0, 0, 0, 0, 1);
  }
  f.m[3][0] = e.x;
  f.m[3][1] = e.y;
  f.m[3][2] = e.z;
  f.m[3][3] = 1.0f;
  return f;
}

void uCameraEffect::updateWorldMatrix() {
  KxMatrix l = quatToMatrix(mQuat);
  l.m[3][0] = mOfs.x;
  l.m[3][1] = mOfs.y;
  l.m[3][2] = mOfs.z;
  l.m[3][3] = 1.0f;
  // Row vectors: the local matrix applies first, so mOfs is in camera space and (0, 0, 5) lies 5
  // units ahead of the eye.
  const KxMatrix m = l * cameraFrame(findCamera(), mYAngleFlag);
  setBothWorldMatrices(m);
  mPos = KxVector3(m.m[3][0], m.m[3][1], m.m[3][2]);
}

void uCameraEffect::moveThird() {
  uEffect::moveThird();
  if (mRepeatFlag && !isUnitGeneratorMode()) wrapParticles();
}

void uCameraEffect::wrapParticles() {
  for (cParticleManager* m = getGenerators(); m; m = m->getNext()) {
    cParticleGenerator* g = kxCast<cParticleGenerator>(m);
    const cEffectJoint* joint = g ? g->getJoint() : nullptr;
    if (!joint || !(g->getStatus() & cParticleManager::STATUS_ACTIVE)) continue;
    KxMatrix j = joint->mMatrix;
    const f32 s[3] = {joint->mScale.x, joint->mScale.y, joint->mScale.z};
    // With the scale in the rows, the inverse yields coordinates that compare directly with the
    // unscaled half sizes.
    for (u32 r = 0; r < 3; ++r)
      for (u32 c = 0; c < 4; ++c) j.m[r][c] *= s[r];
    KxMatrix inv;
    inv.inverse(j);
    const cEmitterBlock& block = g->getEmitterBlock();
    const f32 half[3] = {block.f32at(cEmitterBlock::SHAPE_PARAMS), block.f32at(cEmitterBlock::SHAPE_PARAMS + 8),
                         block.f32at(cEmitterBlock::SHAPE_PARAMS + 16)};
    for (cParticle* p = g->getLiveHead(); p; p = p->mpNext) {
      KxVector3& now = p->mPos[p->current()];
      const KxVector3 local = timesPoint(now, inv);
      const f32 at[3] = {local.x, local.y, local.z};
      f32 ofs[3] = {};
      bool outside = false;
      for (u32 k = 0; k < 3; ++k) {
        // With a half size of 10, a local 10.5 moves by -20 to -9.5.
        if (at[k] < -half[k]) ofs[k] = 2.0f * half[k], outside = true;
        else if (at[k] > half[k]) ofs[k] = -2.0f * half[k], outside = true;
      }
      if (!outside) continue;
      const KxVector3 shift(ofs[0], ofs[1], ofs[2]);
      now = timesPoint(local + shift, j);
      // The previous position takes the same shift, or interpolation would streak across the box.
      // When both indices name one slot it has already moved.
      if (p->previous() != p->current()) {
        KxVector3& before = p->mPos[p->previous()];
        before = timesPoint(timesPoint(before, inv) + shift, j);
      }
    }
  }
}
