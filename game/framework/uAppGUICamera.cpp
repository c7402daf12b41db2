/*
 * Gives the top and bottom GUI cameras their fixed views: each constructor runs reset(), and a
 * later call puts the same position, aim, field of view, aspect and near plane back.
 */
#include "game/framework/uAppGUICamera.h"

KX_DEFINE_DTI(uAppGUICamera, uFreeCamera, 0);
KX_DEFINE_DTI(uAppTopGUICamera, uFreeCamera, 0);
KX_DEFINE_DTI(uAppBottomGUICamera, uFreeCamera, 0);

void uAppTopGUICamera::reset() {
  mCameraPos = KxVector3(0, 0, 1465);
  mTargetPos = KxVector3(0, 0, 0);
  mCameraUp = KxVector3(0, 1, 0);
  mFov = 17.0f;
  mNearPlane = 40.0f;
  mAspect = 1.6666666f;
}

void uAppBottomGUICamera::reset() {
  setDrawView(1u << 2);
  mCameraPos = KxVector3(0, 0, 810);
  mTargetPos = KxVector3(0, 0, 0);
  mCameraUp = KxVector3(0, 1, 0);
  mFov = 17.0f;
  mAspect = 1.3333333f;
  mNearPlane = 16.0f;  // the engine's defaults
  mFarPlane = 4000000.0f;
}
