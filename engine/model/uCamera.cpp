#include "engine/model/uCamera.h"

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/model/sCamera.h"

KX_DEFINE_DTI(uCamera, cUnit, KX_DTI_ABSTRACT);
KX_DEFINE_DTI(uFreeCamera, uCamera, 0);

void uCamera::registerProperties(KxPropertyList* list) {
  cUnit::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mPosition", this, &mPosition);
  list->addField<KX_PROP_VECTOR3>("mTarget", this, &mTarget);
  list->addField<KX_PROP_VECTOR3>("mUp", this, &mUp);
  list->addField<KX_PROP_F32>("mFovy", this, &mFovy);
  list->addField<KX_PROP_F32>("mAspect", this, &mAspect);
  list->addField<KX_PROP_F32>("mNearPlane", this, &mNearPlane);
  list->addField<KX_PROP_F32>("mFarPlane", this, &mFarPlane);
}

KxMatrix uCamera::getViewMatrix() const {
  KxMatrix m;
  // An eye on its target, or an up along the view, has no direction: the
  // identity rather than a matrix of NaNs.
  const KxVector3 d = mTarget - mPosition;
  if (d.length() <= 0.0f || d.cross(mUp).length() <= 0.0f) return KxMatrix::IDENTITY;
  m.lookAt(mPosition, mTarget, mUp);
  return m;
}

KxMatrix uCamera::getProjMatrix() const {
  f32 aspect = mAspect;
  if (!(aspect > 0.0f)) {
    aspect = 1.0f;
    if (const sCamera* cameras = sCamera::get()) {
      const KxRect& r = cameras->getMainViewport();
      if (r.right > r.left && r.bottom > r.top) aspect = f32(r.right - r.left) / f32(r.bottom - r.top);
    }
  }
  // Planes out of order, or a field of view that is no angle, keep the projection finite.
  const f32 nearPlane = mNearPlane > 0.0f ? mNearPlane : 1.0f;
  const f32 farPlane = mFarPlane > nearPlane ? mFarPlane : nearPlane * 2.0f;
  const f32 fovy = mFovy > 0.0f && mFovy < 180.0f ? mFovy : 45.0f;
  KxMatrix m;
  m.perspective(nearPlane, farPlane, fovy * KX_PI / 180.0f, aspect);
  return m;
}
