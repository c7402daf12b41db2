/*
 * Creates a stage's camera, background, ornaments and colour fog, and keeps the ornaments in step
 * with the camera's cut. A stage point or camera set becomes a camera index, setCamera turns that
 * into a cut and play type, and startCamera writes cut, frame and speed into the motion camera. On
 * later frames move() reads the cut back to hide or fade ornaments by the layout parameter. The
 * units live on the unit hub and are reached through references that can be null, whereas the
 * sub-cameras belong to the layout, which deletes them itself.
 */
#include "game/character/uAppLayout.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/uScrollCollisionSbc.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxProperty.h"
#include "engine/core/KxPropertyList.h"
#include "game/character/CharacterId.h"
#include "game/character/rCameraListInfo.h"
#include "game/character/rLayoutParameter.h"
#include "game/character/uBg.h"
#include "game/character/uOrnament.h"
#include "game/character/uScene.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppMotionCamera.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uAppLayout, uAppUnit, 0);

namespace {

constexpr u64 kMaskCamera = 1ull << sAppUnit::GROUP_CAMERA;

// Camera index of each stage point.
constexpr s32 kPointCamera[uAppLayout::STAGE_POINT_NUM] = {1, 4, 2, 3, 6, 7, 5, 87, 8, 41};
// The transition camera index from one point to another, [to][from]; 0 none.
constexpr s32 kTransitionCamera[uAppLayout::STAGE_POINT_NUM][uAppLayout::STAGE_POINT_NUM] = {
    {0, 18, 13, 0, 0, 0, 0, 86, 28, 36},  {12, 0, 14, 0, 23, 22, 0, 93, 0, 0}, {11, 17, 0, 0, 24, 21, 0, 0, 25, 33},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},       {0, 19, 15, 0, 0, 0, 0, 91, 32, 40}, {0, 20, 16, 0, 0, 0, 0, 89, 30, 38},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},       {85, 92, 0, 0, 90, 88, 0, 0, 94, 96}, {27, 0, 26, 0, 31, 29, 0, 95, 0, 0},
    {35, 0, 34, 0, 39, 37, 0, 97, 0, 0},
};

// Puts a counted reference to the resource in the slot. A null resource, or one whose cast gives
// null, empties the slot and releases what it held.
template <class R>
void hold(R*& slot, cResource* resource) {
  R* next = kxCast<R>(resource);
  if (next == slot) return;
  // The new reference is taken before the old one is dropped, so a release that lets go of other
  // resources cannot take the new one with it.
  if (next) next->addRef();
  if (slot) slot->release();
  slot = next;
}

// Same counting as hold, but without a cast, for a slot that accepts more than one resource type.
void holdAny(cResource*& slot, cResource* next) {
  if (next == slot) return;
  if (next) next->addRef();
  if (slot) slot->release();
  slot = next;
}

// The unit made with Move and Draw off and put on its line; null when the
// line refuses it.
template <class T>
T* addOff(sAppUnit* hub, T* unit, u32 line, u64 groups) {
  unit->setMove(false);
  unit->setDraw(false);
  if (hub->addUnit(unit, line, groups)) return unit;
  // A refused unit has no owner, so it is deleted here and the caller's reference stays null.
  delete unit;
  return nullptr;
}

// Copies the float's bits into an integer so that it goes through the same kxWrite32 as the
// whole-number fields of the record.
void putF32(u8* p, f32 v) {
  u32 bits;
  std::memcpy(&bits, &v, 4);
  kxWrite32(p, bits);
}

// Rises from 0 at lo to 1 at hi, so ramp(15, 10, 20) gives 0.5. With lo equal to hi one of the two
// returns is taken first, and the division by zero is not reached.
f32 ramp(f32 x, f32 lo, f32 hi) {
  if (x < lo) return 0.0f;
  if (x >= hi) return 1.0f;
  return (x - lo) / (hi - lo);
}

uInvestigationGUI* findInvestigationGUI() {
  sAppUnit* hub = sAppUnit::get();
  if (!hub || !hub->isExistSubPanelCtrlGUI()) return nullptr;
  uSubPanelCtrlGUI* panel = hub->getSubPanelCtrlGUI().get();
  return panel ? panel->getInvestigationGUI() : nullptr;
}

}  // namespace

// Without a hub the unit references stay null, but the sub-cameras are still made, since they do
// not go on a line.
uAppLayout::uAppLayout() {
  sAppUnit* hub = sAppUnit::get();
  if (hub) {
    mpCamera = addOff(hub, new uAppMotionCamera, sAppUnit::LINE_CAMERA, sAppUnit::MASK_PAUSE | kMaskCamera);
    mpBg = addOff(hub, new uBg, sAppUnit::LINE_BG, sAppUnit::MASK_PAUSE | sAppUnit::MASK_BG);
    for (u32 i = 0; i < ORNAMENT_NUM; ++i) {
      auto* ornament = new uOrnament;
      // The ornament knows its layout and index before it joins the line.
      ornament->setLayout(this);
      ornament->setIndex(i);
      mpOrnament[i] = addOff(hub, ornament, sAppUnit::LINE_BG, sAppUnit::MASK_PAUSE | sAppUnit::MASK_BG);
    }
    auto* fog = new uColorFog;
    fog->setDrawView(1);
    mpColorFog = addOff(hub, fog, sAppUnit::LINE_FILTER, sAppUnit::MASK_BG);
  }
  for (uMotionCamera*& sub : mpSubCamera) {
    sub = new uMotionCamera;
    sub->setDraw(false);
    sub->mSpeed = 0.5f;
  }
}

// Also runs after kill(), which has already nulled the sub-cameras; deleting null does nothing, so
// the two can follow each other.
uAppLayout::~uAppLayout() {
  releaseInvestigationCollision();
  for (uMotionCamera*& sub : mpSubCamera) {
    delete sub;
    sub = nullptr;
  }
  hold(mpCameraIndexInfo, nullptr);
  holdAny(mpCollision, nullptr);
  hold(mpLayoutParameter, nullptr);
  mCharacterPos.release();
}

void uAppLayout::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("mType", this, &mType);
  list->addAccessor<KX_PROP_CLASSREF>("mpCamera", this, &uAppLayout::getCameraProp, &uAppLayout::setCameraProp);
  list->addAccessor<KX_PROP_CLASSREF>("mpBg", this, &uAppLayout::getBgProp, &uAppLayout::setBgProp);
  list->addArrayAccessor<KX_PROP_CLASSREF>("mpOrnament", this, &uAppLayout::getOrnamentProp,
                                           &uAppLayout::getOrnamentNum, &uAppLayout::setOrnamentProp,
                                           &uAppLayout::setOrnamentNum);
  list->addAccessor<KX_PROP_CLASSREF>("mpColorFog", this, &uAppLayout::getColorFogProp, &uAppLayout::setColorFogProp);
  // The three resource properties write through the layout's setters, which keep the reference
  // counts right; a plain field would bypass them.
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpLayoutParameter", this, "resource", &uAppLayout::getLayoutParameterProp, nullptr,
                    &uAppLayout::setLayoutParameter, nullptr, 0);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpCollision", this, "resource", &uAppLayout::getCollisionProp, nullptr,
                    &uAppLayout::setCollisionResource, nullptr, 0);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpCameraIndexInfo", this, "resource", &uAppLayout::getCameraIndexInfoProp, nullptr,
                    &uAppLayout::setCameraIndexInfo, nullptr, 0);
  list->addField<KX_PROP_F32>("mDepthBias", this, &mDepthBias);
  uAppUnit::registerProperties(list);
}

KxObject* uAppLayout::getCameraProp() const { return mpCamera.get(); }
KxObject* uAppLayout::getBgProp() const { return getBg(); }
KxObject* uAppLayout::getOrnamentProp(u32 i) const { return getOrnament(i); }
KxObject* uAppLayout::getColorFogProp() const { return mpColorFog.get(); }
cResource* uAppLayout::getLayoutParameterProp() const { return mpLayoutParameter; }
cResource* uAppLayout::getCameraIndexInfoProp() const { return mpCameraIndexInfo; }

void uAppLayout::setLayoutParameter(cResource* resource) { hold(mpLayoutParameter, resource); }
void uAppLayout::setCameraIndexInfo(cResource* resource) { hold(mpCameraIndexInfo, resource); }
void uAppLayout::setCollisionResource(cResource* resource) { holdAny(mpCollision, resource); }

uBg* uAppLayout::getBg() const { return mpBg.get(); }
uOrnament* uAppLayout::getOrnament(u32 i) const { return i < ORNAMENT_NUM ? mpOrnament[i].get() : nullptr; }

uAppMotionCamera* uAppLayout::getAppCamera() const { return kxCast<uAppMotionCamera>(mpCamera.get()); }

// The scenario's own scene wins; the search of the layout line is the fallback. The static cast
// relies on that search being given uScene's DTI.
uScene* uAppLayout::findScene() {
  if (const sScenario* scenario = sScenario::get())
    if (uScene* scene = scenario->getScene()) return scene;
  sAppUnit* units = sAppUnit::get();
  return units ? static_cast<uScene*>(units->findUnit(sAppUnit::LINE_LAYOUT, &uScene::DTI, 0)) : nullptr;
}

void uAppLayout::setup() {
  mCharacterPos.load();
  if (uBg* bg = getBg()) bg->setDrawView(1);
  for (u32 i = 0; i < ORNAMENT_NUM; ++i)
    if (uOrnament* ornament = getOrnament(i)) ornament->setDrawView(1);
}

// ---- ornaments by cut

void uAppLayout::move() {
  // Both update methods below use mpLayoutParameter without a check, so this return is their
  // precondition.
  if (!mpLayoutParameter) return;
  if (mType == 0) {
    const uScene* scene = findScene();
    // A scene's mOverwriteLayout takes the place of the camera's cut, and -1 means there is none.
    if (scene && scene->mOverwriteLayout != -1)
      updateOrnamentByCut(scene->mOverwriteLayout);
    else if (const uMotionCamera* camera = mpCamera.get())
      updateOrnamentByCut(camera->mCut);
  } else if (mType == 1 || mType == 2) {
    updateOrnamentFade();
  }
}

void uAppLayout::updateOrnamentByCut(s64 cut) {
  // The shorter of the two counts bounds the loop: ornaments without an info entry keep their
  // state, and entries without an ornament are passed over.
  const u32 n = std::min(mpLayoutParameter->getOrnamentNum(), ORNAMENT_NUM);
  for (u32 i = 0; i < n; ++i) {
    const rLayoutParameter::cOrnamentInfo* info = mpLayoutParameter->getOrnament(i);
    uOrnament* ornament = getOrnament(i);
    if (info && ornament) ornament->setHideCutNo(!info->isShown(cut));
  }
}

// Blends each ornament between its visibility in two cuts, w for mCut and v for mSecondCut.
// Forward play runs from w to v and backward play from v to w; an ornament with the same state in
// both cuts stays at alpha 1 or 0.
void uAppLayout::updateOrnamentFade() {
  sAppUnit* hub = sAppUnit::get();
  if (!hub || !hub->isExistSubPanelCtrlGUI()) return;
  const uAppMotionCamera* camera = getAppCamera();
  if (!camera) return;
  const uScene* scene = findScene();
  // With sameCuts set, v copies w, so no ornament fades and the current cut alone decides.
  const bool sameCuts = scene && (scene->mOrnamentFadeOff || scene->mLayoutNo == SUB_CAMERA_LAYOUT_NO);
  const uInvestigationGUI* investigation = findInvestigationGUI();
  const bool exchange = (investigation && investigation->mMode == 1 && investigation->mHitIndex >= 0) ||
                        sAppFlag::isSystemFlag(SYS_FLAG_SECOND_CUT);
  const f32 n = camera->getCutFrameNum();
  const f32 speed = camera->getPlaySpeed();
  // The fade limits are fractions of the cut's length. With 60 frames, a start of 0.5 and an end
  // of 0.75 the fade-in runs from frame 30 to 45, so frame 36 gives alpha 0.4.
  const f32 da = camera->getCutFadeStartA() * n, ea = camera->getCutFadeEndA() * n;
  const f32 gb = camera->getCutFadeStartB() * n, hb = camera->getCutFadeEndB() * n;
  f32 frame = std::min(camera->mFrame, n);
  // Backward play counts frames from the end, so the same windows serve both directions: frame 50
  // of 60 becomes 10.
  if (speed < 0.0f) frame = n - frame;
  const u32 count = std::min(mpLayoutParameter->getOrnamentNum(), ORNAMENT_NUM);
  for (u32 i = 0; i < count; ++i) {
    const rLayoutParameter::cOrnamentInfo* info = mpLayoutParameter->getOrnament(i);
    uOrnament* ornament = getOrnament(i);
    if (!info || !ornament) continue;
    bool w = info->isShown(camera->mCut);
    bool v = sameCuts ? w : info->isShown(camera->mSecondCut);
    // Swapping the two states reverses the fade without touching the frame or the windows.
    if (exchange) std::swap(v, w);
    f32 alpha = w ? 1.0f : 0.0f;
    // At speed 0 neither branch runs and the alpha stays at w's plain 1 or 0.
    if (speed > 0.0f) {
      if (w && !v) alpha = 1.0f - ramp(frame, gb, hb);
      else if (v && !w) alpha = ramp(frame, da, ea);
    } else if (speed < 0.0f) {
      if (v && !w) alpha = 1.0f - ramp(frame, gb, hb);
      else if (w && !v) alpha = ramp(frame, da, ea);
    }
    ornament->setAlpha(alpha);
  }
}

// ---- cameras

void uAppLayout::setCamera(s32 cameraIndex) {
  // Without a camera the call has no effect at all, and mCameraIndex keeps its old value.
  if (!mpCamera) return;
  mCameraIndex = cameraIndex;
  s32 cut = 0, playType = 0;
  // An index the list lacks (indices come from scripts and saves) plays as
  // without list info.
  if (mpCameraIndexInfo && mpCameraIndexInfo->hasIndex(cameraIndex)) {
    cut = s32(mpCameraIndexInfo->getCameraNo(u32(cameraIndex)));
    playType = mpCameraIndexInfo->getPlayType(u32(cameraIndex));
  }
  // Each call gets the cut the one before it returned, so the order 2, 0, 1 can affect the final
  // cut.
  for (s32 position : {2, 0, 1}) cut = getSwappedCameraId(cut, position);
  startCamera(cut, playType);
}

void uAppLayout::setCameraSet(s32 set, bool fromRemembered) {
  (void)fromRemembered;
  // The camera gets the full number, while mCameraSet keeps the low byte: 300 is stored as 44 and
  // -1 as 255. It is stored even when there is no camera.
  setCamera(set);
  mCameraSet = u32(set) & 0xFF;
}

void uAppLayout::activateCamera() {
  if (!mpCamera) return;
  // Makes this layout's camera the application's camera, then starts the current index again from
  // the opening frame of its play type.
  if (sAppCamera* cameras = sAppCamera::get()) cameras->setCamera(mpCamera.get());
  setCamera(mCameraIndex);
}

// Starts a cut by its number, after setCamera has done the lookup and the swaps. The play type
// sets both the starting frame and the speed.
void uAppLayout::startCamera(s32 cut, s32 playType) {
  uMotionCamera* camera = mpCamera.get();
  if (!camera) return;
  uAppMotionCamera* app = getAppCamera();
  if (app) {
    app->resetView();
    // Must come before mCut is overwritten below, since it keeps the outgoing cut as the second
    // one for the ornament fade.
    if (sAppFlag::isSystemFlag(SYS_FLAG_SECOND_CUT)) app->mSecondCut = app->mCut;
  }
  // Set before the frame count is read, so that the last frame belongs to the new cut; a cut of 60
  // frames ends at 59.
  camera->mCut = u32(cut);
  for (uMotionCamera* sub : mpSubCamera)
    if (sub) sub->mFrame = 0.0f;
  // A cut the list lacks has no frames: its last frame is 0.
  const f32 last = std::max(camera->getCutFrameNum() - 1.0f, 0.0f);
  // Even types start at the first frame and odd ones at the last: 0 and 1 play at normal speed, 2
  // and 3 stand still, 4 and 5 run at double speed. Any other type leaves frame and speed as they
  // were but is still stored.
  switch (playType) {
    case 0: camera->mFrame = 0.0f; camera->mSpeed = 1.0f; break;
    case 1: camera->mFrame = last; camera->mSpeed = -1.0f; break;
    case 2: camera->mFrame = 0.0f; camera->mSpeed = 0.0f; break;
    case 3: camera->mFrame = last; camera->mSpeed = 0.0f; break;
    case 4: camera->mFrame = 0.0f; camera->mSpeed = 2.0f; break;
    case 5: camera->mFrame = last; camera->mSpeed = -2.0f; break;
    default: break;
  }
  mCameraPlayType = playType;
}

// Moves to a stage point, through a transition camera if one is asked for and the table has one. A
// point out of range changes nothing.
void uAppLayout::setCameraByPoint(s32 point, bool transition) {
  if (!mpCamera || point < 0 || point >= s32(STAGE_POINT_NUM)) return;
  if (transition && mStagePoint >= 0 && mStagePoint < s32(STAGE_POINT_NUM)) {
    // The row is the target and the column the current point: from 0 to 1 gives camera 12, from 1
    // to 0 gives 18. Row 3 is all zeros, so moving to point 3 falls through to its own camera, 3.
    const s32 index = kTransitionCamera[point][mStagePoint];
    if (index != 0) {
      setCamera(index);
      mStagePoint = point;
      return;
    }
  }
  setCamera(kPointCamera[point]);
  mStagePoint = point;
}

void uAppLayout::resetCamera() {
  uMotionCamera* camera = mpCamera.get();
  if (!camera) return;
  if (sAppCamera* cameras = sAppCamera::get()) cameras->setCamera(camera);
  if (uAppMotionCamera* app = getAppCamera()) {
    // The camera's present planes become its defaults, so they must already hold the stage's
    // values when this runs.
    app->mDefaultNear = app->mNearPlane;
    app->mDefaultFar = app->mFarPlane;
    app->mUpdateDepthFlag = app->mUpdateNearFlag = app->mUpdateFarFlag = true;
    app->mUpdateDepthOffset = 0.0f;
  }
  const uScene* scene = findScene();
  if (scene && scene->mLayoutNo == SUB_CAMERA_LAYOUT_NO)
    for (u32 i = 0; i < SUB_CAMERA_NUM; ++i)
      if (uMotionCamera* sub = mpSubCamera[i]) {
        sub->setCameraList(camera->getCameraList());
        // Sub-cameras 0, 1 and 2 get cuts 9, 10 and 11 of the main camera's list; getSubCamera
        // pairs them with main cuts 2, 3 and 4.
        sub->mCut = 9 + i;
      }
}

bool uAppLayout::isCameraMoving() const {
  const uMotionCamera* camera = mpCamera.get();
  if (!camera) return false;
  const uAppMotionCamera* app = getAppCamera();
  // In target frame mode the play type is ignored, and the camera counts as moving until its frame
  // equals the target exactly.
  if (app && app->mTargetFrameMode) return camera->mFrame != app->mTargetFrame;
  const f32 length = camera->getCutFrameNum();
  // Forward play ends on the last frame: with 60 frames, 58 still counts as moving and 59 does
  // not. Backward play ends at frame 0, and the still types never count as moving.
  switch (mCameraPlayType) {
    case 0:
    case 4: return camera->mSpeed > 0.0f && camera->mFrame + 1.0f < length;
    case 1:
    case 5: return camera->mSpeed < 0.0f && camera->mFrame > 0.0f;
    default: return false;
  }
}

s32 uAppLayout::getCameraCut() const { return mpCamera ? s32(mpCamera->mCut) : -1; }
f32 uAppLayout::getCameraFrame() const { return mpCamera ? mpCamera->mFrame : 0.0f; }
void uAppLayout::setCameraFrame(f32 frame) {
  if (uMotionCamera* camera = mpCamera.get()) camera->mFrame = frame;
}
f32 uAppLayout::getCameraSpeed() const { return mpCamera ? mpCamera->mSpeed : 0.0f; }
// Changes the speed but not the stored play type, so a type 0 camera set to speed 0 is reported as
// not moving.
void uAppLayout::setCameraSpeed(f32 speed) {
  if (uMotionCamera* camera = mpCamera.get()) camera->mSpeed = speed;
}
void uAppLayout::setCameraCut(s32 cut) {
  if (uMotionCamera* camera = mpCamera.get()) camera->mCut = u32(cut);
}
f32 uAppLayout::getNearPlane() const { return mpCamera ? mpCamera->mNearPlane : DEFAULT_NEAR_PLANE; }
void uAppLayout::setNearPlane(f32 value) {
  if (uMotionCamera* camera = mpCamera.get()) camera->mNearPlane = value;
}

// Gives the cut as listed, before the swaps setCamera applies, so it can differ from the cut being
// played. An index the list lacks gives 0.
u32 uAppLayout::getCameraListCamera(s32 cameraIndex) const {
  return mpCameraIndexInfo && mpCameraIndexInfo->hasIndex(cameraIndex)
             ? mpCameraIndexInfo->getCameraNo(u32(cameraIndex))
             : 0;
}

// Picks the scale by layout number and camera index, not by cut; a pair without an entry gives 1.
// In layout 20, index 8 gives 3 and index 21 gives 1.
f32 uAppLayout::getQuakeScale() const {
  const uScene* scene = findScene();
  if (!scene) return 1.0f;
  const s32 c = mCameraIndex;
  switch (scene->mLayoutNo) {
    case 0:
    case 4:
      if (c >= 121 && c <= 136) return 0.5f;
      if (c == 3) return 0.7f;
      if (c == 110) return 0.4f;
      break;
    case 17:
      if (c == 2) return 0.5f;
      break;
    case 20: {
      static constexpr f32 kByIndex[21] = {2, 1, 1, 1, 1, 1, 1, 2, 3, 1, 2, 3, 3, 3, 2, 3, 3, 3, 1, 1, 2};
      if (c >= 0 && c <= 20) return kByIndex[c];
      break;
    }
    case 26:
      if (c == 1) return 0.7f;
      break;
    default: break;
  }
  return 1.0f;
}

uMotionCamera* uAppLayout::getSubCamera() const {
  const uScene* scene = findScene();
  const uMotionCamera* camera = mpCamera.get();
  if (!scene || scene->mLayoutNo != SUB_CAMERA_LAYOUT_NO || !camera) return nullptr;
  // Main cuts 2 to 4 map to sub-cameras 0 to 2; the lower bound also keeps the unsigned
  // subtraction from wrapping.
  if (camera->mCut >= 2 && camera->mCut <= 4) return mpSubCamera[camera->mCut - 2];
  return nullptr;
}

// Record: cut s32, frame f32, speed f32, second cut, stage point, the view
// state (bytes 20-175 and 180), camera index at 176.
void uAppLayout::saveCamera(u8* record) const {
  // Without a camera the record gets cut -1, frame 0 and speed 0. Without an application camera
  // the second cut and view state are not written, so those bytes keep what the caller had there.
  const uMotionCamera* camera = mpCamera.get();
  const uAppMotionCamera* app = getAppCamera();
  kxWrite32(record + 0, camera ? camera->mCut : u32(-1));
  putF32(record + 4, camera ? camera->mFrame : 0.0f);
  putF32(record + 8, camera ? camera->mSpeed : 0.0f);
  if (app) kxWrite32(record + 12, app->mSecondCut);
  kxWrite32(record + 16, u32(mStagePoint));
  if (app) app->storeInterpolation(record);
  kxWrite32(record + 176, u32(mCameraIndex));
}

void uAppLayout::loadCamera(const u8* record) {
  // Has to run first: it resets the view and sets cut, frame, speed and second cut, which the
  // recorded values then replace.
  setCamera(s32(kxRead32(record + 0)));
  if (uMotionCamera* camera = mpCamera.get()) {
    camera->mSpeed = kxReadF32(record + 8);
    mStagePoint = s32(kxRead32(record + 16));
    camera->mCut = kxRead32(record + 0);
    camera->mFrame = kxReadF32(record + 4);
    if (uAppMotionCamera* app = getAppCamera()) {
      app->mSecondCut = kxRead32(record + 12);
      app->restoreInterpolation(record);
    }
  } else {
    mStagePoint = s32(kxRead32(record + 16));
  }
  // Restored last, because setCamera above stored its own argument in mCameraIndex.
  mCameraIndex = s32(kxRead32(record + 176));
}

// ---- the rest

void uAppLayout::setBgVisible(bool on) {
  // Works through alpha and leaves the units' Draw setting alone; isBgVisible reads the
  // background's alpha back, so a partly faded background still counts as visible.
  const f32 alpha = on ? 1.0f : 0.0f;
  if (uBg* bg = getBg()) bg->setAlpha(alpha);
  for (u32 i = 0; i < ORNAMENT_NUM; ++i)
    if (uOrnament* ornament = getOrnament(i)) ornament->setAlpha(alpha);
}

bool uAppLayout::isBgVisible() const {
  const uBg* bg = getBg();
  return bg && bg->getAlpha() > 0.0f;
}

f32 uAppLayout::getColorFogDensity() const {
  const uColorFog* fog = mpColorFog.get();
  // A density of -1 tells the caller that there is no living fog unit.
  return fog && fog->isAlive() ? fog->mDensity : -1.0f;
}

void uAppLayout::setColorFogDensity(f32 value) {
  if (uColorFog* fog = mpColorFog.get(); fog && fog->isAlive()) fog->mDensity = value;
}

bool uAppLayout::isPositionShown(s32 position) const {
  // Decided by camera index alone, ahead of the layout parameter, so entries for this position
  // have no say in type 0 layouts.
  if (mType == 0 && position == 5) return mCameraIndex == 69;
  if (!mpLayoutParameter) return true;
  const u32 cut = mpCamera ? mpCamera->mCut : u32(-1);
  // The first entry for the current cut decides. A cut without an entry shows every position, as
  // does a position outside the flag array.
  for (u32 i = 0; i < mpLayoutParameter->getPositionNum(); ++i) {
    const rLayoutParameter::cPositionInfo* info = mpLayoutParameter->getPosition(i);
    if (!info || info->mCutNo != cut) continue;
    if (position < 0 || position >= s32(rLayoutParameter::POSITION_NUM)) return true;
    return info->mFlag[position];
  }
  return true;
}

f32 uAppLayout::getPositionAngle(s32 position) const {
  const APP_PARAM_CHARACTER_POS::PARAM* row = position >= 0 ? mCharacterPos.row(u32(position)) : nullptr;
  f32 angle = row ? row->ang : 0.0f;
  if (!mpLayoutParameter) return angle;
  // Cut and position are compared as bytes, so cut 300 would match an entry for 44. The entry's
  // angle replaces the table's angle rather than adding to it.
  const u8 cut = mpCamera ? u8(mpCamera->mCut) : u8(255);
  for (u32 i = 0; i < mpLayoutParameter->getAngleNum(); ++i) {
    const rLayoutParameter::cAngleInfo* info = mpLayoutParameter->getAngle(i);
    if (info && info->mCutNo == cut && info->mPosition == u8(position)) return f32(info->mAngle);
  }
  return angle;
}

void uAppLayout::applyHitInfo(cResource* const* collision, s32 hitState) const {
  const sCollision* system = sCollision::get();
  sCollision::Sbc* sbc = system ? system->getSbc(uScrollCollisionSbc::getSbcHandle(collision)) : nullptr;
  if (!sbc) return;
  // Every part is switched on first, so a part that no hit entry names stays active, and a state
  // left by an earlier hitState does not linger.
  for (u32 p = 0; p < sbc->mPartNum; ++p) sbc->mpParts[p].mActive = 1;
  if (!mpLayoutParameter) return;
  // A part's hit group is its user id in the mesh.
  const SbcPart* records = sbc->mpResource->getParts();
  for (u32 i = 0; i < mpLayoutParameter->getHitNum(); ++i) {
    const rLayoutParameter::cHitInfo* info = mpLayoutParameter->getHit(i);
    if (!info) continue;
    // The mesh records and the live parts are parallel arrays, so the index must stay within both
    // counts. Hit entry 2, for example, switches all parts whose userId is 2.
    for (u32 p = 0; p < sbc->mPartNum && p < sbc->mpResource->getPartNum(); ++p)
      if (records[p].userId == s32(i)) sbc->mpParts[p].mActive = info->isEnabled(hitState) ? 1 : 0;
  }
}

// The investigation GUI holds the address of this layout's collision field:
// it must not outlive the layout.
void uAppLayout::releaseInvestigationCollision() {
  // Clears the GUI's pointer only when it is this layout's own; a collision set by another layout
  // is left in place.
  if (uInvestigationGUI* investigation = findInvestigationGUI();
      investigation && investigation->getCollision() == getCollision())
    investigation->setCollision(nullptr);
}

// The GUI lets go of the collision first, then each unit is killed and its reference cleared, so
// later getters give null. The sub-cameras are on no line and are deleted directly; the base
// class's kill comes last.
void uAppLayout::kill() {
  releaseInvestigationCollision();
  if (uColorFog* fog = mpColorFog.get()) fog->kill();
  mpColorFog = nullptr;
  for (cUnitRef<uOrnament>& ornament : mpOrnament) {
    if (uOrnament* o = ornament.get()) o->kill();
    ornament = nullptr;
  }
  if (uBg* bg = getBg()) bg->kill();
  mpBg = nullptr;
  if (uMotionCamera* camera = mpCamera.get()) camera->kill();
  mpCamera = nullptr;
  for (uMotionCamera*& sub : mpSubCamera) {
    delete sub;
    sub = nullptr;
  }
  uAppUnit::kill();
}
