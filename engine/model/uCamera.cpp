#include "engine/model/uCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sPad.h"
#include "engine/framework/uCoord.h"

KX_DEFINE_DTI(uCamera, cUnit, KX_DTI_ABSTRACT);
KX_DEFINE_DTI(uFreeCamera, uCamera, 0);

namespace {
constexpr f32 kDegree = 0.017453294f;

// The vector (w 0) through a matrix's rotation rows.
KxVector3 rotate(const KxVector3& v, const KxMatrix& m) {
  return KxVector3(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                   v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                   v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]);
}

KxMatrix axisRotation(const KxVector3& axis, f32 angle) {
  const f32 s = std::sin(angle * 0.5f);
  return uCoord::quatToMatrix(KxQuaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)));
}
}  // namespace

// ------------------------------------------------------------------ uCamera

void uCamera::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mCameraPos", this, &mCameraPos);
  list->addField<KX_PROP_VECTOR3>("mTargetPos", this, &mTargetPos);
  list->addField<KX_PROP_VECTOR3>("mCameraUp", this, &mCameraUp);
  list->addField<KX_PROP_F32>("mNearPlane", this, &mNearPlane);
  list->addField<KX_PROP_F32>("mFarPlane", this, &mFarPlane);
  list->addField<KX_PROP_F32>("mFov", this, &mFov);
  list->addField<KX_PROP_F32>("mAspect", this, &mAspect);
}

KxVector3 uCamera::eyeOf(const KxMatrix& v) {
  const f32* t = v.m[3];
  return KxVector3(-(v.m[0][0] * t[0] + v.m[0][1] * t[1] + v.m[0][2] * t[2]),
                   -(v.m[1][0] * t[0] + v.m[1][1] * t[1] + v.m[1][2] * t[2]),
                   -(v.m[2][0] * t[0] + v.m[2][1] * t[1] + v.m[2][2] * t[2]));
}

void uCamera::moveThird() { mEyePosition = eyeOf(getViewMatrix()); }

void uCamera::translate(const KxVector3& offset) {
  mCameraPos = mCameraPos + offset;
  mTargetPos = mTargetPos + offset;
}

KxVector3 uCamera::getTargetPosition() const {
  const KxMatrix view = getViewMatrix();
  const KxVector3 forward(-view.m[0][2], -view.m[1][2], -view.m[2][2]);
  return mEyePosition + forward * (mTargetPos - mCameraPos).length();
}

// ------------------------------------------------------------------ uFreeCamera

uFreeCamera::uFreeCamera() {
  mProjection.perspective(mNearPlane, mFarPlane, mFov * kDegree, mAspect);
}

void uFreeCamera::registerProperties(KxPropertyList* list) {
  uCamera::registerProperties(list);
  list->addAccessor<KX_PROP_CLASSREF>("mpParent", this, &uFreeCamera::getParentObject, &uFreeCamera::setParentObject,
                                      KX_PROP_REFERENCE);
  list->addField<KX_PROP_S32>("mParentNo", this, &mParentNo);
  list->addAccessor<KX_PROP_CLASSREF>("mpTarget", this, &uFreeCamera::getTargetObject, &uFreeCamera::setTargetObject,
                                      KX_PROP_REFERENCE);
  list->addField<KX_PROP_S32>("mTargetNo", this, &mTargetNo);
  list->addField<KX_PROP_S32>("mControlPad", this, &mControlPad);
  list->addField<KX_PROP_VECTOR3>("mControlSpeed", this, &mControlSpeed);
}

KxObject* uFreeCamera::getParentObject() const { return mpParent.get(); }
void uFreeCamera::setParentObject(KxObject* unit) { mpParent = kxCast<uCoord>(unit); }
KxObject* uFreeCamera::getTargetObject() const { return mpTarget.get(); }
void uFreeCamera::setTargetObject(KxObject* unit) { mpTarget = kxCast<uCoord>(unit); }

void uFreeCamera::move() {
  if (uCoord* parent = mpParent.get(); parent && !parent->isAlive()) mpParent = nullptr;
  if (uCoord* target = mpTarget.get(); target && !target->isAlive()) mpTarget = nullptr;
  padControl();
  uCamera::move();
}

void uFreeCamera::padControl() {
  sPad* pads = sPad::get();
  // Data names the pad: one the pad system does not have steers nothing.
  if (!pads || mControlPad < 0 || mControlPad >= s32(sPad::PAD_NUM)) return;
  const sPad::Pad& pad = pads->getPad();
  // Integer steps of the stick: a reading within the dead band moves nothing.
  auto steps = [](s32 reading, s32 unit) { return f32(reading / unit); };
  f32 x, y, z;
  if (pad.On & (1u << 2)) {
    x = 0.0f;
    y = 0.0f;
    z = steps(pad.Ly, -STICK_UNIT) * 10.0f;
  } else {
    x = steps(pad.Lx, STICK_UNIT) * 2.0f;
    y = steps(pad.Ly, STICK_UNIT) * 2.0f;
    z = 0.0f;
  }
  x *= mControlSpeed.x;
  y *= mControlSpeed.y;
  z *= mControlSpeed.z;
  f32 boost = 1.0f;
  if (pad.On & (1u << 9)) boost *= 4.0f;
  if (pad.On & (1u << 8)) boost *= 4.0f;
  x *= boost;
  y *= boost;
  z *= boost;

  KxMatrix axes;
  axes.inverse(getViewMatrix());
  const KxVector3 right(axes.m[0][0], axes.m[0][1], axes.m[0][2]);
  const KxVector3 up(axes.m[1][0], axes.m[1][1], axes.m[1][2]);
  const KxVector3 backward(axes.m[2][0], axes.m[2][1], axes.m[2][2]);
  const f32 dt = getDeltaTime();
  const KxVector3 offset = (right * x + up * y + backward * z) * dt;
  mCameraPos = mCameraPos + offset;
  mTargetPos = mTargetPos + offset;

  const KxVector3 look = mTargetPos - mCameraPos;
  const f32 pitch = dt * steps(pad.Ry, STICK_UNIT) * kDegree / 3.0f;
  const f32 yaw = dt * steps(pad.Rx, -STICK_UNIT) * kDegree / 3.0f;
  const KxMatrix r = axisRotation(look.cross(mCameraUp).normalized(), pitch) * axisRotation(KxVector3(0, 1, 0), yaw);
  mTargetPos = mCameraPos + rotate(look, r);
  mCameraUp = rotate(mCameraUp, r);
}

void uFreeCamera::translate(const KxVector3& offset) {
  if (!mpParent.get()) mCameraPos = mCameraPos + offset;
  if (!mpTarget.get()) mTargetPos = mTargetPos + offset;
}

KxVector3 uFreeCamera::getTargetPosition() const {
  if (uCoord* target = mpTarget.get()) return target->getJointMatrix(mTargetNo).transformCoord(mTargetPos);
  if (uCoord* parent = mpParent.get()) return parent->getJointMatrix(mParentNo).transformCoord(mTargetPos);
  return mTargetPos;
}

KxMatrix uFreeCamera::getViewMatrix() const {
  uCoord* parent = mpParent.get();
  const KxVector3 eye = parent ? parent->getJointMatrix(mParentNo).transformCoord(mCameraPos) : mCameraPos;
  KxMatrix view;
  view.lookAt(eye, getTargetPosition(), mCameraUp);
  return view;
}

KxMatrix uFreeCamera::getProjectionMatrix() const {
  // The previous projection stays while the planes are out of order.
  if (mNearPlane > 0.0f && mNearPlane < mFarPlane) {
    const f32 fov = std::clamp(mFov, FOV_MIN, FOV_MAX);
    mProjection.perspective(mNearPlane, mFarPlane, fov * kDegree, mAspect);
  }
  return mProjection;
}
