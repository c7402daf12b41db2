/*
 * Shakes the view by moving the look-at point along the rows of the base view matrix, then
 * building a new matrix from the unmoved eye. The shift is the quake offset times the scale that
 * getQuakeScale gives for the distance between eye and target.
 */
#include "game/framework/uAppSubSceneCamera.h"

#include "engine/core/KxPropertyList.h"
#include "game/framework/sAppEffect.h"

KX_DEFINE_DTI(uAppSubSceneCamera, uMotionCamera, 0);

void uAppSubSceneCamera::registerProperties(KxPropertyList* list) {
  uMotionCamera::registerProperties(list);
  list->addField<KX_PROP_F32>("mQuakeNearDist", this, &mQuakeNearDist);
  list->addField<KX_PROP_F32>("mQuakeFarDist", this, &mQuakeFarDist);
}

f32 uAppSubSceneCamera::getQuakeScale(f32 distance) const {
  const f32 range = mQuakeFarDist - mQuakeNearDist;
  // Both distances are settable: equal ones would divide by zero.
  if (range == 0.0f) return mQuakeNearScale;
  f32 d = distance;
  if (d < mQuakeNearDist) d = mQuakeNearDist;
  else if (d > mQuakeFarDist) d = mQuakeFarDist;
  // With the default fields a distance of 1000 gives 1 + 9 * 500 / 1000 = 5.5.
  return mQuakeNearScale + (mQuakeFarScale - mQuakeNearScale) * (d - mQuakeNearDist) / range;
}

KxMatrix uAppSubSceneCamera::getViewMatrix() const {
  const KxMatrix v = uMotionCamera::getViewMatrix();
  const sAppEffect* effects = sAppEffect::get();
  const KxVector3 q = effects ? effects->mCameraQuakeOffset[0] : KxVector3();
  const f32 s = getQuakeScale((mTargetPos - mCameraPos).length());
  const KxVector3 row0(v.m[0][0], v.m[0][1], v.m[0][2]);
  const KxVector3 row1(v.m[1][0], v.m[1][1], v.m[1][2]);
  const KxVector3 row2(v.m[2][0], v.m[2][1], v.m[2][2]);
  // An offset x of 2 at scale 5.5 adds 11 times row 0; mTargetPos itself stays unchanged, so the
  // shake does not build up over frames.
  const KxVector3 target = mTargetPos + row0 * (q.x * s) + row1 * (q.y * s) + row2 * (q.z * s);
  KxMatrix view;
  view.lookAt(mCameraPos, target, mCameraUp);
  return view;
}
