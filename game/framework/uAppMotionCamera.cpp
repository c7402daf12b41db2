/*
 * Plays the cuts of a camera list and lays eased moves, plane sweeps, a turn and the quake over
 * them. Requests such as setZoom() or setLookUp() only fill the three interpolations; move() then
 * runs the cut's curves, saves their result as the mBase values and writes the interpolated values
 * over the camera. getViewMatrix() adds the turn and the quake to the matrix it returns and leaves
 * the stored camera alone. A new cut cancels the running moves, unless mKeepInterpolation marks
 * them as requested for that cut.
 */
#include "game/framework/uAppMotionCamera.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/core/KxBytes.h"
#include "engine/core/KxPropertyList.h"
#include "engine/model/uModel.h"
#include "game/character/uAppLayout.h"
#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"

KX_DEFINE_DTI(uAppMotionCamera, uMotionCamera, 0);

template <class T>
f32 cAppInterpolation<T>::ease(s32 kind, f32 u) {
  // Every kind maps 0 to 0 and 1 to 1. Kind 1 starts slowly, 2 ends slowly and 3 does both: at u =
  // 0.25 they give about 0.016, 0.578 and 0.0625. Any other kind is linear.
  switch (kind) {
    case 1: return u * u * u;
    case 2: {
      const f32 v = u - 1.0f;
      return v * v * v + 1.0f;
    }
    case 3: {
      const f32 w = 2.0f * u;
      if (w < 1.0f) return 0.5f * w * w * w;
      const f32 v = w - 2.0f;
      return 0.5f * (v * v * v + 2.0f);
    }
    default: return u;
  }
}
// ease() has its body in this file, so each value type used elsewhere must be instantiated here to
// link.
template struct cAppInterpolation<f32>;
template struct cAppInterpolation<KxVector3>;

namespace {
constexpr f32 kDegree = 0.017453294f;
constexpr u32 kOrbitFlag = 6;  // system story flag: the view turns about the look-at point

KxVector3 rowOf(const KxMatrix& m, int r) { return KxVector3(m.m[r][0], m.m[r][1], m.m[r][2]); }

// The vector turned about a unit axis, as the engine turns the camera's roll.
KxVector3 turn(const KxVector3& v, const KxVector3& axis, f32 degrees) {
  // A quaternion holds half the angle: 90 degrees give h = 0.785 and s = 0.707. The axis must have
  // unit length, or the quaternion would not be a pure rotation.
  const f32 h = degrees * kDegree * 0.5f, s = std::sin(h);
  const KxMatrix m = uCoord::quatToMatrix(KxQuaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(h)));
  return KxVector3(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                   v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                   v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]);
}

// The scene unit, on the layout line.
uScene* findScene() {
  sAppUnit* units = sAppUnit::get();
  // The cast relies on findUnit() being asked for uScene's own type. A scene that is no longer
  // alive counts as absent.
  auto* scene = units ? static_cast<uScene*>(units->findUnit(sAppUnit::LINE_LAYOUT, &uScene::DTI, 0)) : nullptr;
  return scene && scene->isAlive() ? scene : nullptr;
}

void putF32(u8* p, f32 v) { kxWrite32(p, std::bit_cast<u32>(v)); }
// A vector takes 16 bytes in the record: the fourth float is written as 0, and getVector() does
// not read it back.
void putVector(u8* p, const KxVector3& v) {
  putF32(p, v.x);
  putF32(p + 4, v.y);
  putF32(p + 8, v.z);
  putF32(p + 12, 0.0f);
}
KxVector3 getVector(const u8* p) { return KxVector3(kxReadF32(p), kxReadF32(p + 4), kxReadF32(p + 8)); }

// Yaw or pitch has reached its target, moving by `delta`. An axis that does
// not move is done: nothing would ever bring it to the target.
bool reached(f32 value, f32 delta, f32 target) {
  if (value == target || delta == 0.0f) return true;
  // A large step may jump over the target, so passing it counts: delta -2 with target 10 is done
  // at 9.
  return delta > 0.0f ? value >= target : value <= target;
}
}  // namespace

uAppMotionCamera::uAppMotionCamera() {
  mFarPlane = 100000.0f;
  mNearPlane = 16.0f;
  mZoomTable.load();
  mTargetTable.load();
  mZoomOffsTable.load();
  mLookUpTable.load();
}

uAppMotionCamera::~uAppMotionCamera() {
  mLookUpTable.release();
  mTargetTable.release();
  mZoomOffsTable.release();
  mZoomTable.release();
}

void uAppMotionCamera::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_VECTOR2>("mRotateDelta", this, &mRotateDelta);
  list->addField<KX_PROP_VECTOR2>("mRotateTarget", this, &mRotateTarget);
  list->addField<KX_PROP_F32>("mLowerToResetX", this, &mLowerToResetX);
  list->addField<KX_PROP_F32>("mLowerToResetY", this, &mLowerToResetY);
  list->addField<KX_PROP_F32>("mDefaultNear", this, &mDefaultNear);
  list->addField<KX_PROP_F32>("mDefaultFar", this, &mDefaultFar);
  list->addField<KX_PROP_BOOL>("mUpdateDepthFlag", this, &mUpdateDepthFlag);
  list->addField<KX_PROP_BOOL>("mUpdateNearFlag", this, &mUpdateNearFlag);
  list->addField<KX_PROP_BOOL>("mUpdateFarFlag", this, &mUpdateFarFlag);
  list->addField<KX_PROP_BOOL>("mUpdateInterpolator", this, &mUpdateInterpolator);
  list->addField<KX_PROP_F32>("mUpdateDepthOffset", this, &mUpdateDepthOffset);
  uMotionCamera::registerProperties(list);
}

// ---- cuts

// Without a list no curves are ever loaded, so nothing is pending.
bool uAppMotionCamera::isCutPending() const { return getCameraList() && s32(mCut) != getBoundCut(); }

// A request made after a cut is chosen, but before move() binds it, would be cancelled by that
// very cut. The flag carries it over.
void uAppMotionCamera::keepIfPending() {
  if (isCutPending()) mKeepInterpolation = true;
}

void uAppMotionCamera::cancelInterpolations() {
  mFovInterp.cancel();
  mTargetInterp.cancel();
  mEyeInterp.cancel();
  mUpdateDepthOffset = 0.0f;
}

// While a cut is pending, mTargetPos still belongs to the old one. The new cut's curve is
// evaluated at mFrame instead, so a move starts from where the new cut will stand.
KxVector3 uAppMotionCamera::getBaseTarget() const {
  if (isCutPending())
    if (const rCameraList::Cut* cut = getCut()) {
      const KxVector4 v = rCameraList::evalCutTarget(*cut, mFrame);
      return KxVector3(v.x, v.y, v.z);
    }
  return mTargetPos;
}

KxVector3 uAppMotionCamera::getBaseEye() const {
  if (isCutPending())
    if (const rCameraList::Cut* cut = getCut()) {
      const KxVector4 v = rCameraList::evalCutPosition(*cut, mFrame);
      return KxVector3(v.x, v.y, v.z);
    }
  return mCameraPos;
}

// ---- moves

template <class T>
void uAppMotionCamera::request(cAppInterpolation<T>* interp, s32 kind, const T& start, const T& end, f32 duration) {
  keepIfPending();
  interp->kind = kind;
  interp->start = start;
  interp->end = end;
  // A negative duration redirects a move without restarting its clock: at time 10 of 30 it stays
  // there and only the kind and the two ends change.
  if (duration >= 0.0f) {
    interp->time = 0.0f;
    interp->duration = duration;
  }
}

void uAppMotionCamera::moveTargetTo(const KxVector3& point, s32 kind, f32 duration) {
  request(&mTargetInterp, kind, getBaseTarget(), point, duration);
}

void uAppMotionCamera::moveEyeTo(const KxVector3& point, s32 kind, f32 duration) {
  request(&mEyeInterp, kind, getBaseEye(), point, duration);
}

void uAppMotionCamera::moveFovTo(f32 fov, s32 kind, f32 duration) { request(&mFovInterp, kind, mFov, fov, duration); }

bool uAppMotionCamera::isInterpolating() const {
  return mFovInterp.isRunning() || mTargetInterp.isRunning() || mEyeInterp.isRunning();
}

void uAppMotionCamera::resetView() {
  // The flag is good for one reset: this call uses it up, and the next one cancels the moves.
  if (mKeepInterpolation)
    mKeepInterpolation = false;
  else
    cancelInterpolations();
}

// On failure the point is left untouched, so callers must test the result before reading it.
bool uAppMotionCamera::getCharacterPoint(s32 characterId, KxVector3* point) {
  const uScene* scene = findScene();
  uCharacter* character = scene ? scene->getCharacter(characterId, 0) : nullptr;
  const uModel::Joint* joint = character ? character->getJointFromNo(REFERENCE_JOINT) : nullptr;
  if (!joint) return false;
  const KxMatrix& m = joint->getWorldMatrix();
  *point = KxVector3(m.m[3][0], m.m[3][1], m.m[3][2]);
  return true;
}

// ---- table shots

void uAppMotionCamera::setZoom(u32 row, s32 kind, f32 duration) {
  // A missing row leaves the field of view and the target as they are, running moves included.
  const APP_PARAM_CAMERA_ZOOM::PARAM* r = mZoomTable.row(row);
  if (!r) return;
  moveFovTo(r->fov, kind, duration);
  moveTargetTo(KxVector3(r->target_x, r->target_y, r->target_z), kind, duration);
}

void uAppMotionCamera::setTarget(u32 row, s32 kind, f32 duration) {
  const APP_PARAM_CAMERA_TARGET::PARAM* r = mTargetTable.row(row);
  if (!r) return;
  moveTargetTo(KxVector3(r->target_x, r->target_y, r->target_z), kind, duration);
}

void uAppMotionCamera::resetTarget(s32 kind, f32 duration) { moveTargetTo(mBaseTarget, kind, duration); }

void uAppMotionCamera::resetZoom(s32 kind, f32 duration) {
  // The way back leads to the values the cut gave in the last move(), not to those from before the
  // zoom; on a moving cut they differ.
  moveFovTo(mBaseFov, kind, duration);
  moveTargetTo(mBaseTarget, kind, duration);
}

void uAppMotionCamera::resetZoomAll(s32 kind, f32 duration) {
  resetZoom(kind, duration);
  moveEyeTo(mBaseEye, kind, duration);
}

void uAppMotionCamera::setZoomOffset(s32 characterId, u32 row, bool immediate) {
  const APP_PARAM_CAMERA_ZOOM_OFFS::PARAM* r = mZoomOffsTable.row(row);
  if (!r) return;
  KxVector3 p;
  // Without the character the row's offset counts from the world origin, so the shot still
  // happens.
  if (!getCharacterPoint(characterId, &p)) p = KxVector3();
  const KxVector3 target = p + KxVector3(r->offs_x, r->offs_y, r->offs_z);
  // The eye shifts by as much as the target, which keeps the direction and distance of the cut's
  // view: base eye (0, 100, 500), base target (0, 100, 0) and target (50, 120, 0) give eye (50,
  // 120, 500).
  const KxVector3 eye = mBaseEye + (target - mBaseTarget);
  const s32 kind = s32(r->type);
  // An immediate shot still runs through the interpolations, as a move of one frame.
  const f32 duration = immediate ? 1.0f : r->frame;
  moveFovTo(r->fov, kind, duration);
  moveTargetTo(target, kind, duration);
  moveEyeTo(eye, kind, duration);
}

void uAppMotionCamera::setZoomOffsetCharacter(s32 characterId, u32 row, s32 kind, f32 duration) {
  const APP_PARAM_CAMERA_ZOOM_OFFS::PARAM* r = mZoomOffsTable.row(row);
  KxVector3 p;
  // Unlike in setZoomOffset(), a missing character ends the call, before any of the three moves is
  // requested.
  if (!r || !getCharacterPoint(characterId, &p)) return;
  const KxVector3 offs(r->offs_x, r->offs_y, r->offs_z);
  const KxVector3 target = p + offs;
  const KxVector3 eye = mBaseEye + (target - mBaseTarget) + offs;
  moveFovTo(r->fov, kind, duration);
  moveTargetTo(target, kind, duration);
  moveEyeTo(eye, kind, duration);
}

void uAppMotionCamera::setLookUp(s32 characterId, u32 row) {
  const APP_PARAM_CAMERA_LOOK_UP::PARAM* r = mLookUpTable.row(row);
  if (!r) return;
  KxVector3 p;
  if (!getCharacterPoint(characterId, &p)) p = KxVector3();
  // Only the target moves, so the camera turns from where it stands. The easing is fixed at kind
  // 3; the row supplies the offset and the length.
  moveTargetTo(p + KxVector3(r->offs_x, r->offs_y, r->offs_z), 3, r->frame);
}

// ---- planes

void uAppMotionCamera::setFarRange(f32 from, f32 to) {
  // Equal ends mark an idle sweep in sweepPlane(), so such a range cannot be started.
  if (from == to) return;
  mFarRange = KxVector2(from, to);
  // With the flag off, move() stops taking the plane from the cut, which would otherwise overwrite
  // the sweep. The end of the sweep turns it on again.
  mUpdateFarFlag = false;
}

void uAppMotionCamera::setNearRange(f32 from, f32 to) {
  if (from == to) return;
  mNearRange = KxVector2(from, to);
  mUpdateNearFlag = false;
}

// Puts the plane at its end value and makes that the default too, so it lasts through cuts that
// name no plane of their own. Does nothing when no sweep is running.
void uAppMotionCamera::finishSweep(KxVector2* range, f32* defaultPlane, f32* plane, bool* updateFlag) {
  if (*updateFlag || range->x == range->y) return;
  *defaultPlane = *plane = range->y;
  *range = KxVector2();
  *updateFlag = true;
}

// A cut of one frame (or none) has no frames to sweep over: the plane takes
// its end value at once. Otherwise the sweep ends once mFrame reaches the
// last frame, whatever step brought it there.
void uAppMotionCamera::sweepPlane(KxVector2* range, f32* defaultPlane, f32* plane, bool* updateFlag) {
  if (*updateFlag || range->x == range->y) return;
  const f32 from = range->x, to = range->y;
  const f32 n = getCutFrameNum() - 1.0f;
  if (!(n > 0.0f)) {
    finishSweep(range, defaultPlane, plane, updateFlag);
    return;
  }
  // A sweep from 1000 to 400 over a cut of 61 frames has n = 60 and a step of 10, so frame 15
  // gives 850. The value depends on mFrame alone and follows the cut at any speed.
  const f32 step = std::fabs(from - to) / n;
  const f32 frame = std::min(std::max(mFrame, 0.0f), n);
  const f32 value = from > to ? from - frame * step : from + frame * step;
  *defaultPlane = *plane = value;
  if (mFrame >= n) {
    *range = KxVector2();
    *updateFlag = true;
  }
}

// ---- turning

void uAppMotionCamera::setRotateTarget(f32 yaw, f32 pitch, f32 duration) {
  // Both axes must be close for the snap; if one is still far off, both are turned.
  if (std::fabs(mRotate.x - yaw) < mLowerToResetX && std::fabs(mRotate.y - pitch) < mLowerToResetY) {
    mRotate = KxVector2(yaw, pitch);
    mRotateDelta = KxVector2();
    return;
  }
  // A negative duration would point the delta away from the target, and the
  // turn would never end.
  if (!(duration > 0.0f)) {
    mRotate = KxVector2(yaw, pitch);
    return;
  }
  mRotateTarget = KxVector2(yaw, pitch);
  // The delta is per frame: 0 to 30 degrees in 20 frames gives 1.5.
  mRotateDelta = (mRotateTarget - mRotate) * (1.0f / duration);
}

void uAppMotionCamera::stepRotate() {
  if (!isRotating()) return;
  // An axis that arrives first is still stepped, and set back to its target each frame, until the
  // other arrives as well.
  mRotate = mRotate + mRotateDelta * getDeltaTime();
  const bool yaw = reached(mRotate.x, mRotateDelta.x, mRotateTarget.x);
  if (yaw && mRotateDelta.x != 0.0f) mRotate.x = mRotateTarget.x;
  const bool pitch = reached(mRotate.y, mRotateDelta.y, mRotateTarget.y);
  if (pitch && mRotateDelta.y != 0.0f) mRotate.y = mRotateTarget.y;
  if (yaw && pitch) {
    mRotateDelta = KxVector2();
    // The limits are applied to the stored angles only once the turn is over. Until then
    // getViewMatrix() clamps a copy.
    clampRotate(&mRotate);
  }
}

void uAppMotionCamera::clampRotate(KxVector2* rotate) const {
  // The cut stores its limits as amounts to either side: 20 left and 30 right allow -20 to 30.
  // Without a cut all four are 0, which holds the view straight.
  rotate->x = std::clamp(rotate->x, -getCutYawLeft(), getCutYawRight());
  rotate->y = std::clamp(rotate->y, -getCutPitchDown(), getCutPitchUp());
}

f32 uAppMotionCamera::getCutYawLeft() const {
  const rCameraList::Cut* cut = getCut();
  return cut ? f32(cut->panLimit[0]) : 0.0f;
}
f32 uAppMotionCamera::getCutYawRight() const {
  const rCameraList::Cut* cut = getCut();
  return cut ? f32(cut->panLimit[1]) : 0.0f;
}
f32 uAppMotionCamera::getCutPitchUp() const {
  const rCameraList::Cut* cut = getCut();
  return cut ? f32(cut->panLimit[2]) : 0.0f;
}
f32 uAppMotionCamera::getCutPitchDown() const {
  const rCameraList::Cut* cut = getCut();
  return cut ? f32(cut->panLimit[3]) : 0.0f;
}
f32 uAppMotionCamera::getCutRate0() const {
  const rCameraList::Cut* cut = getCut();
  return cut ? f32(cut->fade[0]) * 0.01f : 0.0f;
}
f32 uAppMotionCamera::getCutRate1() const {
  const rCameraList::Cut* cut = getCut();
  // The value is a percentage, so 45 gives 0.45. Here 0 means not set and gives 0.9, as does a
  // missing cut.
  return cut && cut->fade[1] ? f32(cut->fade[1]) * 0.01f : 0.9f;
}
f32 uAppMotionCamera::getCutRate2() const {
  const rCameraList::Cut* cut = getCut();
  return cut ? f32(cut->fade[2]) * 0.01f : 0.0f;
}
f32 uAppMotionCamera::getCutRate3() const {
  const rCameraList::Cut* cut = getCut();
  return cut && cut->fade[3] ? f32(cut->fade[3]) * 0.01f : 0.9f;
}

// ---- other

void uAppMotionCamera::setPause(bool pause) {
  // Pausing works through the playback speed, set aside here and given back on resume. Since
  // move() takes a speed of 0 as stopped, a new cut met during the pause also straightens a turn
  // that is not running.
  if (pause) {
    mSavedSpeed = mSpeed;
    mSpeed = 0.0f;
    mPaused = true;
  } else {
    mSpeed = mSavedSpeed;
    mSavedSpeed = 0.0f;
    mPaused = false;
  }
}

// Writes the three interpolations and the update flag at the fixed offsets of RecordField.
// restoreInterpolation() reads the same offsets, so a field added to one must go into the other.
// The turn and the plane sweeps are not in the record.
void uAppMotionCamera::storeInterpolation(u8* record) const {
  using F = RecordField;
  kxWrite32(record + F::FOV_KIND, u32(mFovInterp.kind));
  putF32(record + F::FOV_START, mFovInterp.start);
  putF32(record + F::FOV_END, mFovInterp.end);
  putF32(record + F::FOV_TIME, mFovInterp.time);
  putF32(record + F::FOV_DURATION, mFovInterp.duration);
  kxWrite32(record + F::TARGET_KIND, u32(mTargetInterp.kind));
  putVector(record + F::TARGET_START, mTargetInterp.start);
  putVector(record + F::TARGET_END, mTargetInterp.end);
  putF32(record + F::TARGET_TIME, mTargetInterp.time);
  putF32(record + F::TARGET_DURATION, mTargetInterp.duration);
  kxWrite32(record + F::EYE_KIND, u32(mEyeInterp.kind));
  putVector(record + F::EYE_START, mEyeInterp.start);
  putVector(record + F::EYE_END, mEyeInterp.end);
  putF32(record + F::EYE_TIME, mEyeInterp.time);
  putF32(record + F::EYE_DURATION, mEyeInterp.duration);
  record[F::UPDATE_INTERPOLATOR] = mUpdateInterpolator ? 1 : 0;
}

void uAppMotionCamera::restoreInterpolation(const u8* record) {
  using F = RecordField;
  mFovInterp.kind = s32(kxRead32(record + F::FOV_KIND));
  mFovInterp.start = kxReadF32(record + F::FOV_START);
  mFovInterp.end = kxReadF32(record + F::FOV_END);
  mFovInterp.time = kxReadF32(record + F::FOV_TIME);
  mFovInterp.duration = kxReadF32(record + F::FOV_DURATION);
  mTargetInterp.kind = s32(kxRead32(record + F::TARGET_KIND));
  mTargetInterp.start = getVector(record + F::TARGET_START);
  mTargetInterp.end = getVector(record + F::TARGET_END);
  mTargetInterp.time = kxReadF32(record + F::TARGET_TIME);
  mTargetInterp.duration = kxReadF32(record + F::TARGET_DURATION);
  mEyeInterp.kind = s32(kxRead32(record + F::EYE_KIND));
  mEyeInterp.start = getVector(record + F::EYE_START);
  mEyeInterp.end = getVector(record + F::EYE_END);
  mEyeInterp.time = kxReadF32(record + F::EYE_TIME);
  mEyeInterp.duration = kxReadF32(record + F::EYE_DURATION);
  mUpdateInterpolator = record[F::UPDATE_INTERPOLATOR] != 0;
  // Without this the next new cut would cancel the moves just restored.
  mKeepInterpolation = true;
}

f32 uAppMotionCamera::getQuakeScale(f32 distance) const {
  const f32 range = mQuakeFarDist - mQuakeNearDist;
  // Both distances are settable: equal ones would divide by zero.
  if (range == 0.0f) return mQuakeNearScale;
  // The clamp needs ordered bounds, and the near distance may be set above the far one, hence the
  // min and max. With distances 100 and 500 and scales 1 and 0.2, a distance of 300 gives 0.6.
  const f32 d = std::clamp(distance, std::min(mQuakeNearDist, mQuakeFarDist), std::max(mQuakeNearDist, mQuakeFarDist));
  return mQuakeNearScale + (mQuakeFarScale - mQuakeNearScale) * (d - mQuakeNearDist) / range;
}

// ---- the frame

uMotionCamera* uAppMotionCamera::getLinkedCamera() const {
  const uScene* scene = findScene();
  const uAppLayout* layout = scene ? scene->getLayout() : nullptr;
  uMotionCamera* linked = layout && layout->isAlive() ? layout->getSubCamera() : nullptr;
  // The layout's sub camera may be this camera. Returning it would make move() call itself without
  // end.
  return linked != this ? linked : nullptr;
}

namespace {

// Turns a percentage into a fraction. A 0 at an end means not set and gives 0.9, while a 0 at a
// start is taken as it is.
f32 fadeFraction(const rCameraList::Cut* cut, u32 half, bool end) {
  if (!cut) return end ? 0.9f : 0.0f;
  const u16 value = cut->fade[half];
  if (end && value == 0) return 0.9f;
  return f32(value) / 100.0f;
}

}  // namespace

f32 uAppMotionCamera::getCutFadeStartA() const { return fadeFraction(getCut(), rCameraList::FADE_IN_START, false); }
f32 uAppMotionCamera::getCutFadeEndA() const { return fadeFraction(getCut(), rCameraList::FADE_IN_END, true); }
f32 uAppMotionCamera::getCutFadeStartB() const { return fadeFraction(getCut(), rCameraList::FADE_OUT_START, false); }
f32 uAppMotionCamera::getCutFadeEndB() const { return fadeFraction(getCut(), rCameraList::FADE_OUT_END, true); }

void uAppMotionCamera::move() {
  // 1. A new cut: a turn that is not running and a stopped camera start
  // straight; the running moves end unless a request asked to keep them.
  if (isCutPending()) {
    // This must run before uMotionCamera::move(), while the new cut can still be told from the
    // bound one.
    if (mSpeed == 0.0f && !isRotating()) mRotate = KxVector2();
    if (mKeepInterpolation)
      mKeepInterpolation = false;
    else
      cancelInterpolations();
  }
  // 2. The cut's planes.
  if (const rCameraList::Cut* cut = getCut()) {
    // A plane of 0 in the cut means the default. During a sweep the flag is off and step 3 sets
    // the plane instead.
    if (mUpdateNearFlag) mNearPlane = cut->nearPlane ? f32(cut->nearPlane) : mDefaultNear;
    if (mUpdateFarFlag) mFarPlane = cut->farPlane ? f32(cut->farPlane) : mDefaultFar;
  }
  // 3. Sweeps over the cut.
  sweepPlane(&mFarRange, &mDefaultFar, &mFarPlane, &mUpdateFarFlag);
  sweepPlane(&mNearRange, &mDefaultNear, &mNearPlane, &mUpdateNearFlag);
  // 4. The turn.
  stepRotate();
  // 5. The cut's curves. A repeat that wraps the cut or moves to the next
  // one passes the last frame without the sweep seeing it: the sweep ends.
  const u32 cutBefore = mCut;
  const f32 frameBefore = mFrame;
  uMotionCamera::move();
  if (mCut != cutBefore || (mSpeed > 0.0f && mFrame < frameBefore)) {
    finishSweep(&mFarRange, &mDefaultFar, &mFarPlane, &mUpdateFarFlag);
    finishSweep(&mNearRange, &mDefaultNear, &mNearPlane, &mUpdateNearFlag);
  }
  uMotionCamera* linked = getLinkedCamera();
  if (linked) {
    // The linked camera loops: on its last frame it goes back to 0 before it moves.
    if (linked->mFrame >= linked->getCutFrameNum() - 1.0f) linked->mFrame = 0.0f;
    linked->move();
  }
  // 6. What the cut gave.
  mBaseEye = mCameraPos;
  // Saved before the interpolations write over the camera; otherwise resetTarget() and resetZoom()
  // would lead back to an already moved view.
  mBaseTarget = mTargetPos;
  mBaseFov = mFov;
  // 7. Time runs.
  if (mUpdateInterpolator) {
    const f32 dt = getDeltaTime();
    // Time stops at the duration, so a finished move stays on its end value and does not run past
    // it.
    mFovInterp.time = std::min(mFovInterp.time + dt, mFovInterp.duration);
    mTargetInterp.time = std::min(mTargetInterp.time + dt, mTargetInterp.duration);
    mEyeInterp.time = std::min(mEyeInterp.time + dt, mEyeInterp.duration);
  }
  // 8. A finished move keeps its end value.
  if (mFovInterp.hasValue()) mFov = mFovInterp.value();
  if (mTargetInterp.hasValue()) mTargetPos = mTargetInterp.value();
  if (mEyeInterp.hasValue()) mCameraPos = mEyeInterp.value();
  // 9. The linked camera's view wins.
  if (linked) {
    // Only the eye and the target are taken over. The field of view, the planes and the mBase
    // values remain this camera's own.
    mCameraPos = linked->mCameraPos;
    mTargetPos = linked->mTargetPos;
  }
}

KxMatrix uAppMotionCamera::getViewMatrix() const {
  const sAppEffect* effects = sAppEffect::get();
  const KxVector3 q = effects ? effects->mCameraQuakeOffset[(getDrawView() & 1u) ? 0 : 1] : KxVector3();
  // The quake's strength depends on the distance between eye and target, measured before the
  // offset is added.
  const f32 s = getQuakeScale((mTargetPos - mCameraPos).length());
  const KxMatrix v = uMotionCamera::getViewMatrix();
  const KxVector3 target = mTargetPos + rowOf(v, 0) * (q.x * s) + rowOf(v, 1) * (q.y * s) + rowOf(v, 2) * (q.z * s);

  // A turn back to straight runs unclamped.
  KxVector2 rotate = mRotate;
  // Clamping the copy leaves mRotate as it is. A turn back to straight that starts outside a new
  // cut's limits would otherwise jump to the limit first.
  if (!(isRotating() && mRotateTarget == KxVector2())) clampRotate(&rotate);

  const bool orbit = sAppFlag::isSystemFlag(kOrbitFlag);
  // r runs from the point that stays to the point that moves: from target to eye when orbiting,
  // from eye to target otherwise. Turning keeps its length, so the distance stays the same.
  KxVector3 r = orbit ? mCameraPos - target : target - mCameraPos;
  const KxVector3 side = mCameraUp.cross(r).normalized();
  const KxVector3 up = r.cross(side).normalized();
  // Reversing r reverses side but not up. The yaw therefore needs its sign switched between the
  // two modes, while the pitch gets the same effect from the reversed axis.
  r = turn(r, up, orbit ? rotate.x : -rotate.x);
  r = turn(r, side, -rotate.y);

  KxMatrix view;
  // When orbiting, the eye travels round the target; otherwise the eye stays and the point looked
  // at moves.
  if (orbit)
    view.lookAt(target + r, target, mCameraUp);
  else
    view.lookAt(mCameraPos, mCameraPos + r, mCameraUp);
  return view;
}
