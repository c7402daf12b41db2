/*
 * Publishes the current scene to timeline tracks as named properties. A part's accessor goes
 * through its owner to getScene() or getLayout(), then on to the camera, ornament, background
 * model or character, and works directly on that object. The lookup is made afresh in each such
 * call, so a replaced scene is picked up without this unit being told. This depends on the
 * constructor having linked the parts to the unit; setup() later adds the viewport. Apart from
 * this property traffic, move() runs the lip-sync.
 */
#include "game/character/uSceneCtrl.h"

#include <cfloat>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/uScheduler.h"
#include "game/character/uAppLayout.h"
#include "game/character/uBg.h"
#include "game/character/uCharacter.h"
#include "game/character/uOrnament.h"
#include "game/character/uScene.h"
#include "game/framework/uAppMotionCamera.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"

KX_DEFINE_DTI(uSceneCtrl, uAppUnit, 0);
KX_DEFINE_DTI_NAMED(uSceneCtrl::cCamera, "uSceneCtrl::cCamera", KxObject, 0);
KX_DEFINE_DTI_NAMED(uSceneCtrl::cCharacter, "uSceneCtrl::cCharacter", KxObject, 0);
KX_DEFINE_DTI_NAMED(uSceneCtrl::cBG, "uSceneCtrl::cBG", KxObject, 0);
KX_DEFINE_DTI_NAMED(uSceneCtrl::cView, "uSceneCtrl::cView", KxObject, 0);

namespace {
// Stands for id 52 while the scenario's place is a listed background.
constexpr s32 LISTED_BG_STAND_IN = 6;
constexpr s32 LISTED_BG_CHARACTER = 52;
// The smallest positive fade time: the ornament takes its alpha at once.
constexpr f32 INSTANT_FADE = FLT_EPSILON / 2.0f;  // 2^-23
}  // namespace

// ---- the unit

uSceneCtrl::uSceneCtrl() {
  // Without this link a part finds no scene: its getters give their defaults and its setters drop
  // the value.
  for (cCamera& c : mCamera) c.mpOwner = this;
  for (cCharacter& c : mCharacter) c.mpOwner = this;
  mBG[0].mpOwner = this;
  mView[0].mpOwner = this;
  mpScene = uAppLayout::findScene();
}

// The arrays are fixed members registered with their compile-time counts, so a change to
// CAMERA_NUM or CHARACTER_NUM changes what is published here too.
void uSceneCtrl::registerProperties(KxPropertyList* list) {
  list->addArray<KX_PROP_CLASS>("mCamera", this, mCamera, CAMERA_NUM);
  list->addArray<KX_PROP_CLASS>("mCharacter", this, mCharacter, CHARACTER_NUM);
  list->addArray<KX_PROP_CLASS>("mBG", this, mBG, 1);
  list->addArray<KX_PROP_CLASS>("mView", this, mView, 1);
  list->addEvent("Event0", this, &uSceneCtrl::event0);
  list->addEvent("Event1", this, &uSceneCtrl::event1);
  list->addEvent("Event2", this, &uSceneCtrl::event2);
  list->addEvent("Event3", this, &uSceneCtrl::event3);
  // Registered as a plain field, so a write replaces this pointer alone; mView[0].mpView keeps
  // what setup() gave it.
  list->addField<KX_PROP_CLASSREF>("mpMainView", this, &mpMainView);
  list->addAccessor<KX_PROP_S32>("OverwitheLayout", this, &uSceneCtrl::getOverwriteLayout,
                                 &uSceneCtrl::setOverwriteLayout);
  list->addAccessor<KX_PROP_BOOL>("LODEnable", this, &uSceneCtrl::getLODEnable, &uSceneCtrl::setLODEnable);
  list->addAccessor<KX_PROP_CLASSREF>("mpMouthCtrlChar", this, &uSceneCtrl::getMouthCtrlCharProp,
                                      &uSceneCtrl::setMouthCtrlCharProp);
  list->addField<KX_PROP_S32>("mMouthBlendMotionNo", this, &mMouthBlendMotionNo);
  uAppUnit::registerProperties(list);
}

// Looks the scene up again, since the one found at construction may be missing or gone by now. The
// view part gets the same viewport pointer as the unit, null without a camera system.
void uSceneCtrl::setup() {
  mpScene = uAppLayout::findScene();
  sCamera* cameras = sCamera::get();
  mpMainView = cameras ? cameras->getViewport(0) : nullptr;
  mView[0].mpView = mpMainView;
}

// The kept reference is only a shortcut. When it is empty or its unit is no longer alive, the
// scene is searched again, and the result is not stored because the method is const; until setup()
// runs again, each call then repeats the search.
uScene* uSceneCtrl::getScene() const {
  cUnit* unit = mpScene.get();
  if (!unit || !unit->isAlive()) unit = uAppLayout::findScene();
  return unit && unit->isAlive() ? kxCast<uScene>(unit) : nullptr;
}

uAppLayout* uSceneCtrl::getLayout() const {
  const uScene* scene = getScene();
  if (!scene) return nullptr;
  if (uAppLayout* layout = scene->getLayout()) return layout;
  // The scene takes its layout only after the layout timeline's first keys
  // have run, and that timeline stays on its first frame: its keys on this
  // unit reach the layout it is building, or they would be lost.
  const uScheduler* timeline = scene->getLayoutScheduler();
  // NONE stands both for a missing timeline and for a timeline without such a unit, so the next
  // line needs one test before it uses the index.
  const u32 entry = timeline ? timeline->findUnitIndex(&uAppLayout::DTI, "Layout") : uScheduler::NONE;
  return entry != uScheduler::NONE ? kxCast<uAppLayout>(timeline->getUnit(entry)) : nullptr;
}

// Object and handler are set together by setEventHandler(); with either one null the event is
// dropped. The object is held by plain pointer, so it must stay alive until another handler is
// set.
void uSceneCtrl::callEvent(u32 no) {
  if (mpEventObject && mEventHandler) (mpEventObject->*mEventHandler)(no);
}

// Gives -1 without a scene, so a reader can't tell that case from a scene whose own value is -1.
s32 uSceneCtrl::getOverwriteLayout() const {
  const uScene* scene = getScene();
  return scene ? scene->mOverwriteLayout : -1;
}
void uSceneCtrl::setOverwriteLayout(s32 v) {
  if (uScene* scene = getScene()) scene->mOverwriteLayout = v;
}
bool uSceneCtrl::getLODEnable() const {
  const uScene* scene = getScene();
  return scene && scene->mLODEnable;
}
void uSceneCtrl::setLODEnable(bool v) {
  if (uScene* scene = getScene()) scene->mLODEnable = v;
}
KxObject* uSceneCtrl::getMouthCtrlCharProp() const { return mpMouthCtrlChar.get(); }
void uSceneCtrl::setMouthCtrlCharProp(KxObject* object) { mpMouthCtrlChar = kxCast<uCharacter>(object); }

void uSceneCtrl::move() { updateLipSync(); }

// The mouth plays while the running script player prints this character's
// line and stops at its pauses and at the line's end.
void uSceneCtrl::updateLipSync() {
  // The reference may be empty or point at a unit on its way out; in both cases no motion is
  // touched.
  uCharacter* character = mpMouthCtrlChar.get();
  if (!character || !character->isAlive()) return;
  const uModel::Motion* layer = character->getMotion(MOUTH_LAYER);
  if (!layer) return;
  // The layer itself records whether the mouth is moving, so no extra flag is kept that could
  // drift from what the model plays.
  const bool empty = layer->mMotionNo == uModel::NO_MOTION;
  bool talking = false;
  // With -1 talking stays false, so a mouth motion that is still running is stopped below instead
  // of being left on.
  if (mMouthBlendMotionNo != -1)
    if (const sScenario* scenario = sScenario::get())
      if (const uScriptPlayer* player = scenario->getActiveScriptPlayer()) talking = player->isTalking(character->mId);
  // Motions are set only on a change. With motion 12, the first talking frame finds the layer
  // empty and starts 12; later talking frames match neither branch, so it isn't restarted; the
  // first silent frame sets 999, which empties the layer. A new mMouthBlendMotionNo given in
  // mid-line therefore waits until the layer has been empty.
  if (empty && talking)
    character->setMotion(MOUTH_LAYER, u32(mMouthBlendMotionNo), 0, MOUTH_INTER_FRAMES, 0.0f, 1.0f);
  else if (!empty && !talking)
    character->setMotion(MOUTH_LAYER, MOUTH_STOP_MOTION, 0, MOUTH_INTER_FRAMES, 0.0f, 1.0f);
}

// ---- the camera

void uSceneCtrl::cCamera::registerProperties(KxPropertyList* list) {
  using C = cCamera;
  // A camera part carries no index, so both elements of mCamera act on the one layout camera, and
  // the later write wins.
  list->addAccessor<KX_PROP_U32>("MotionNo", this, &C::getMotionNo, &C::setMotionNo);
  list->addAccessor<KX_PROP_F32>("MotionFrame", this, &C::getMotionFrame, &C::setMotionFrame);
  list->addAccessor<KX_PROP_F32>("MotionSpeed", this, &C::getMotionSpeed, &C::setMotionSpeed);
  list->addAccessor<KX_PROP_F32>("NearPlane", this, &C::getNearPlane, &C::setNearPlane);
  list->addAccessor<KX_PROP_BOOL>("AutoUpdateDepth", this, &C::getAutoUpdateDepth, &C::setAutoUpdateDepth);
  list->addAccessor<KX_PROP_BOOL>("AutoUpdateNear", this, &C::getAutoUpdateNear, &C::setAutoUpdateNear);
  list->addAccessor<KX_PROP_BOOL>("AutoUpdateFar", this, &C::getAutoUpdateFar, &C::setAutoUpdateFar);
  list->addAccessor<KX_PROP_F32>("AutoUpdateOffset", this, &C::getAutoUpdateOffset, &C::setAutoUpdateOffset);
  list->addAccessor<KX_PROP_BOOL>("OtherCameraUpdate", this, &C::getOtherCameraUpdate, &C::setOtherCameraUpdate);
  list->addAccessor<KX_PROP_F32>("OtherCameraDepthOffset", this, &C::getOtherCameraDepthOffset,
                                 &C::setOtherCameraDepthOffset);
  list->addEvent("reset", this, &C::reset);
}

uAppLayout* uSceneCtrl::cCamera::layout() const { return mpOwner ? mpOwner->getLayout() : nullptr; }
// Null without a layout as well as without a camera in it, so the flag accessors below need a
// single test.
uAppMotionCamera* uSceneCtrl::cCamera::camera() const {
  const uAppLayout* l = layout();
  return l ? l->getAppCamera() : nullptr;
}

// Two different defaults: 0 without a layout, but 0xFFFFFFFF when the layout exists and has no
// camera. Otherwise it is the layout's current cut number.
u32 uSceneCtrl::cCamera::getMotionNo() const {
  const uAppLayout* l = layout();
  if (!l) return 0;
  return l->mpCamera ? u32(l->getCameraCut()) : u32(-1);
}
// The property is unsigned while the layout takes a signed cut, so 0xFFFFFFFF arrives there as -1.
void uSceneCtrl::cCamera::setMotionNo(u32 v) {
  if (uAppLayout* l = layout()) l->setCameraCut(s32(v));
}
f32 uSceneCtrl::cCamera::getMotionFrame() const {
  const uAppLayout* l = layout();
  return l ? l->getCameraFrame() : 0.0f;
}
void uSceneCtrl::cCamera::setMotionFrame(f32 v) {
  if (uAppLayout* l = layout()) l->setCameraFrame(v);
}
f32 uSceneCtrl::cCamera::getMotionSpeed() const {
  const uAppLayout* l = layout();
  return l ? l->getCameraSpeed() : 0.0f;
}
void uSceneCtrl::cCamera::setMotionSpeed(f32 v) {
  if (uAppLayout* l = layout()) l->setCameraSpeed(v);
}
// Falls back to the layout's own default instead of 0, unlike the frame and speed getters.
f32 uSceneCtrl::cCamera::getNearPlane() const {
  const uAppLayout* l = layout();
  return l ? l->getNearPlane() : uAppLayout::DEFAULT_NEAR_PLANE;
}
void uSceneCtrl::cCamera::setNearPlane(f32 v) {
  if (uAppLayout* l = layout()) l->setNearPlane(v);
}
// The three automatic update flags read as true without a camera, whereas getOtherCameraUpdate()
// reads as false.
bool uSceneCtrl::cCamera::getAutoUpdateDepth() const {
  const uAppMotionCamera* c = camera();
  return !c || c->mUpdateDepthFlag;
}
// Writes the flag straight into the camera, which must exist by now: a value set earlier is lost,
// not applied later.
void uSceneCtrl::cCamera::setAutoUpdateDepth(bool v) {
  if (uAppMotionCamera* c = camera()) c->mUpdateDepthFlag = v;
}
bool uSceneCtrl::cCamera::getAutoUpdateNear() const {
  const uAppMotionCamera* c = camera();
  return !c || c->mUpdateNearFlag;
}
void uSceneCtrl::cCamera::setAutoUpdateNear(bool v) {
  if (uAppMotionCamera* c = camera()) c->mUpdateNearFlag = v;
}
bool uSceneCtrl::cCamera::getAutoUpdateFar() const {
  const uAppMotionCamera* c = camera();
  return !c || c->mUpdateFarFlag;
}
void uSceneCtrl::cCamera::setAutoUpdateFar(bool v) {
  if (uAppMotionCamera* c = camera()) c->mUpdateFarFlag = v;
}
f32 uSceneCtrl::cCamera::getAutoUpdateOffset() const {
  const uAppMotionCamera* c = camera();
  return c ? c->mUpdateDepthOffset : 0.0f;
}
void uSceneCtrl::cCamera::setAutoUpdateOffset(f32 v) {
  if (uAppMotionCamera* c = camera()) c->mUpdateDepthOffset = v;
}
bool uSceneCtrl::cCamera::getOtherCameraUpdate() const {
  const uAppMotionCamera* c = camera();
  return c && c->mOtherCameraUpdate;
}
void uSceneCtrl::cCamera::setOtherCameraUpdate(bool v) {
  if (uAppMotionCamera* c = camera()) c->mOtherCameraUpdate = v;
}
f32 uSceneCtrl::cCamera::getOtherCameraDepthOffset() const {
  const uAppMotionCamera* c = camera();
  return c ? c->mOtherCameraDepthOffset : 0.0f;
}
void uSceneCtrl::cCamera::setOtherCameraDepthOffset(f32 v) {
  if (uAppMotionCamera* c = camera()) c->mOtherCameraDepthOffset = v;
}
// Registered as an event, not a value: it hands the reset to the layout and does nothing while
// there is none.
void uSceneCtrl::cCamera::reset() {
  if (uAppLayout* l = layout()) l->resetCamera();
}

// ---- a stage character

void uSceneCtrl::cCharacter::registerProperties(KxPropertyList* list) {
  using C = cCharacter;
  list->addField<KX_PROP_S32>("mCharacter", this, &mCharacter);
  // RotY is accepted but has no effect: its getter gives 0 and its setter drops the value.
  list->addAccessor<KX_PROP_F32>("RotY", this, &C::getRotY, &C::setRotY);
  list->addAccessor<KX_PROP_U32>("ActionNo", this, &C::getActionNo, &C::setActionNo);
}

uCharacter* uSceneCtrl::cCharacter::getCharacter() const {
  const uScene* scene = mpOwner ? mpOwner->getScene() : nullptr;
  if (!scene) return nullptr;
  // The swap is made on a local copy. With mCharacter 6 and a listed background the lookup uses
  // 52, while the property still reads 6, so the part returns to character 6 once the place is no
  // longer listed.
  s32 id = mCharacter;
  if (id == LISTED_BG_STAND_IN)
    if (const sScenario* scenario = sScenario::get(); scenario && scenario->isListedBg()) id = LISTED_BG_CHARACTER;
  return scene->getCharacter(id, 0);
}

// 0xFFFFFFFF means that the addressed character isn't on stage; action 0 stays a real value.
u32 uSceneCtrl::cCharacter::getActionNo() const {
  const uCharacter* c = getCharacter();
  return c ? u32(c->mAction) : u32(-1);
}
void uSceneCtrl::cCharacter::setActionNo(u32 v) {
  if (uCharacter* c = getCharacter()) c->setAction(s32(v));
}

// ---- the background

void uSceneCtrl::cBG::registerProperties(KxPropertyList* list) {
  using C = cBG;
  list->addAccessor<KX_PROP_BOOL>("Visible", this, &C::getVisible, &C::setVisible);
  // Both ornament arrays report 64 elements whatever the layout holds, and writes to the count are
  // ignored. An index without an ornament reads as false and takes no value.
  list->addArrayAccessor<KX_PROP_BOOL>("OrnamentDisp", this, &C::getOrnamentDisp, &C::getOrnamentNum,
                                       &C::setOrnamentDisp, &C::setOrnamentNum);
  list->addArrayAccessor<KX_PROP_BOOL>("OrnamentForce", this, &C::getOrnamentForce, &C::getOrnamentNum,
                                       &C::setOrnamentForce, &C::setOrnamentNum);
  list->addAccessor<KX_PROP_BOOL>("BGModelVisible", this, &C::getBGModelVisible, &C::setBGModelVisible);
}

uAppLayout* uSceneCtrl::cBG::layout() const { return mpOwner ? mpOwner->getLayout() : nullptr; }

bool uSceneCtrl::cBG::getVisible() const {
  const uAppLayout* l = layout();
  return l && l->isBgVisible();
}
void uSceneCtrl::cBG::setVisible(bool v) {
  if (uAppLayout* l = layout()) l->setBgVisible(v);
}
// Any alpha above zero counts as displayed, so an ornament halfway through a fade at 0.5 still
// reads as true.
bool uSceneCtrl::cBG::getOrnamentDisp(u32 i) const {
  const uAppLayout* l = layout();
  const uOrnament* o = l ? l->getOrnament(i) : nullptr;
  return o && o->mFadeAlpha > 0.0f;
}
void uSceneCtrl::cBG::setOrnamentDisp(bool v, u32 i) {
  uAppLayout* l = layout();
  // Goes through the ornament's own fade, not a direct write to mFadeAlpha, so a fade already
  // under way gets the new target as well.
  if (uOrnament* o = l ? l->getOrnament(i) : nullptr) o->startFade(v ? 1.0f : 0.0f, INSTANT_FADE);
}
bool uSceneCtrl::cBG::getOrnamentForce(u32 i) const {
  const uAppLayout* l = layout();
  const uOrnament* o = l ? l->getOrnament(i) : nullptr;
  return o && o->mForceAlpha;
}
void uSceneCtrl::cBG::setOrnamentForce(bool v, u32 i) {
  uAppLayout* l = layout();
  if (uOrnament* o = l ? l->getOrnament(i) : nullptr) o->mForceAlpha = v;
}
bool uSceneCtrl::cBG::getBGModelVisible() const {
  const uAppLayout* l = layout();
  const uBg* bg = l ? l->getBg() : nullptr;
  return bg && bg->isShown();
}
// Acts on the background model alone, while setVisible() above hands its value to the layout.
void uSceneCtrl::cBG::setBGModelVisible(bool v) {
  uAppLayout* l = layout();
  if (uBg* bg = l ? l->getBg() : nullptr) bg->setShown(v);
}

// ---- the view: its values are not kept

void uSceneCtrl::cView::registerProperties(KxPropertyList* list) {
  using C = cView;
  // The three depth values share one getter and one setter: they read as 0 and writes are dropped.
  // mpView is not published.
  list->addAccessor<KX_PROP_F32>("DepthRange", this, &C::getZero, &C::setIgnored);
  list->addAccessor<KX_PROP_F32>("DepthLevel", this, &C::getZero, &C::setIgnored);
  list->addAccessor<KX_PROP_F32>("DepthBias", this, &C::getZero, &C::setIgnored);
}
