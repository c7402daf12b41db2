/*
 * Builds the view from the eye, carried by the parent joint when there is one, and a look-at point
 * that a running screen quake displaces.
 */
#include "game/framework/uAppCamera.h"

#include "game/framework/sAppEffect.h"

KX_DEFINE_DTI(uAppCamera, uFreeCamera, 0);

KxMatrix uAppCamera::getViewMatrix() const {
  uCoord* parent = getParent();
  const KxVector3 eye = parent ? parent->getJointMatrix(mParentNo).transformCoord(mCameraPos) : mCameraPos;
  KxVector3 target = getTargetPosition();
  if (const sAppEffect* effects = sAppEffect::get()) {
    // Only the target is shaken; the eye stays put, so the picture swings instead of sliding.
    const uQuakeEffect* quake = effects->mpQuakeEffect[(getDrawView() & 1u) ? 0 : 1].get();
    if (quake && quake->mFrame < quake->mFrameMax) target = target + quake->mQuakeOffset;
  }
  KxMatrix view;
  view.lookAt(eye, target, mCameraUp);
  return view;
}
