/*
 * Runs one ornament model through its frame: move settles the alpha before the base class moves,
 * moveThird refreshes the materials and then turns a billboard to the camera, and draw asks
 * isDrawn first. The motion stands still after setup until setMotion picks a start frame and a
 * speed. The layout is held by reference and may be absent, which changes the hide rule.
 */
#include "game/character/uOrnament.h"

#include "engine/core/KxPropertyList.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uMotionCamera.h"
#include "game/character/uAppLayout.h"
#include "game/character/uScene.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uOrnament, uAppCameraModel, 0);

namespace {

// For the rotation part of a view matrix the transpose is the inverse, which gives the camera's
// own orientation.
KxMatrix transposed(const KxMatrix& m) {
  KxMatrix t;
  for (u32 i = 0; i < 4; ++i)
    for (u32 j = 0; j < 4; ++j) t.m[i][j] = m.m[j][i];
  return t;
}

}  // namespace

uOrnament::uOrnament() {
  setDrawMode(1);  // the primary scene pass
  setVFCullLevel(0);
}

void uOrnament::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_BOOL>("HideCutNo", this, &uOrnament::isHideCutNo, &uOrnament::setHideCutNo);
  list->addAccessor<KX_PROP_BOOL>("HideScript", this, &uOrnament::isHideScript, &uOrnament::setHideScript);
  list->addField<KX_PROP_BOOL>("mPrevHide", this, &mPrevHide);
  list->addField<KX_PROP_BOOL>("mBillboard", this, &mBillboard);
  list->addField<KX_PROP_S8>("mBillboardJoint", this, &mBillboardJoint);
  list->addField<KX_PROP_BOOL>("mForceAlpha", this, &mForceAlpha);
  uAppCameraModel::registerProperties(list);
}

void uOrnament::setLayout(uAppLayout* layout) { mpLayout = layout; }

// The reference is typed as a plain unit; the cast holds because setLayout accepts nothing but a
// uAppLayout.
uAppLayout* uOrnament::getLayout() const { return static_cast<uAppLayout*>(mpLayout.get()); }

void uOrnament::setup() {
  uAppCameraModel::setup();
  if (Motion* layer = getMotion(0)) layer->mSpeed = 0.0f;
  mLightGroup = 0;
  setDrawView(1);
}

void uOrnament::move() {
  // A running fade, or the forced alpha, wins over an Alpha the timeline writes.
  if (mFadeStep != 0.0f || mForceAlpha) {
    // Both values are set before the base move so that it works with the fade's alpha.
    Alpha = mFadeAlpha;
    mTransparency = mFadeAlpha;
  }
  uAppCameraModel::move();
}

bool uOrnament::isDrawn() const {
  if (isHideScript()) return false;
  const uAppLayout* layout = getLayout();
  // The cut flag counts only under a layout of type 0. Without a layout, or with type 1, an
  // ornament hidden by cut is still drawn; the script flag above hides it in each case.
  return !layout || layout->mType != 0 || !isHideCutNo();
}

void uOrnament::draw(cDraw* draw) {
  if (isDrawn()) uAppCameraModel::draw(draw);
}

void uOrnament::setMotion(u32 motionNo, s32 playType) {
  Motion* layer = getMotion(0);
  if (!layer) return;
  layer->setMotionNo(motionNo);
  layer->mState &= u16(~Motion::STATE_CHANGED);
  // Bits 8 to 11 choose the motion list and the low byte the motion in it: 0x305 is motion 5 of
  // list 3.
  const rMotionList* list = getMotionListProp((motionNo >> 8) & 0xf);
  const rMotionList::Motion* motion = list ? list->getMotion(motionNo & 0xff) : nullptr;
  // The layer already has the new number here, but its frame and speed stay as they were.
  if (!motion) return;
  // Frames count from 0, so a motion of 30 frames ends at 29.
  const f32 last = f32(motion->frameNum) - 1.0f;
  switch (playType) {
    case 0: layer->setFrame(0.0f); layer->mSpeed = 1.0f; break;
    case 1: layer->setFrame(last); layer->mSpeed = -1.0f; break;
    case 2: layer->setFrame(last); layer->mSpeed = 0.0f; break;
    case 3: layer->setFrame(0.0f); layer->mSpeed = -1.0f; break;
    default: break;
  }
}

void uOrnament::moveThird() {
  updateMaterial();
  faceCamera();
}

void uOrnament::faceCamera() {
  if (!mBillboard) return;
  const sScenario* scenario = sScenario::get();
  const uScene* scene = scenario ? scenario->getScene() : nullptr;
  // Each link is checked for being alive, as a scene or layout can be on its way out; a broken
  // chain keeps the last orientation.
  const uAppLayout* layout = scene && scene->isAlive() ? scene->getLayout() : nullptr;
  const uMotionCamera* camera = layout && layout->isAlive() ? layout->mpCamera.get() : nullptr;
  if (!camera) return;
  const KxMatrix r = transposed(camera->getViewMatrix());
  if (mBillboardJoint < 0) {
    // The rotation whose matrix is R, so the model turns as the camera does.
    mQuat = matrixToQuat(r);
    return;
  }
  // A joint number the model lacks skips the step.
  Joint* joint = getJointFromNo(mBillboardJoint);
  if (!joint) return;
  // A reference, so the joint's world matrix is changed in place. The first three entries of row 3
  // are not written and keep the joint's own values.
  KxMatrix& m = joint->mWorldMatrix;
  for (u32 row = 0; row < 3; ++row)
    for (u32 col = 0; col < 4; ++col) m.m[row][col] = r.m[row][col];
  m.m[3][3] = 1.0f;
}
