/*
 * Runs the insight mode as a state machine: each moveSecond handles one state, from start, which
 * hides a character and puts another in its place, through aiming, confirming and judging, to an
 * ending that restores the scene and jumps the script to a label. The cursor panel moves its
 * cursor and aims the layout camera at it; the main unit asks it whether the cursor lies in a hit
 * area. In a demo the script drives the later states through requestState. What start saves is put
 * back by endCleanUp and, for the current camera, by kill.
 */
#include "game/special/uInsightGUI.h"

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/framework/rScheduler.h"
#include "engine/framework/sAppDeltaTime.h"
#include "engine/framework/sAppTouch.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sPad.h"
#include "engine/framework/uScheduler.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/model/uModelMotion.h"
#include "game/character/uAppLayout.h"
#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/court/cSubPanelButton.h"
#include "game/court/uObjectionGUI.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppMotionCamera.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/uInsightBgSdl.h"

KX_DEFINE_DTI(uInsightGUI, uAppGUI, 0);
KX_DEFINE_DTI(uInsightGUI::uInsightSubGUI, uAppGUI, 0);
KX_DEFINE_DTI(uInsightGUI::uInsightMainGUI, uAppGUI, 0);

namespace {

using Sub = uInsightGUI::uInsightSubGUI;

// Scenario flag bits the starting command sets.
constexpr u32 kSceInsightActive = 1u << 19, kSceInsightPanel = 1u << 20;
constexpr u32 kSysFlagPanel = 32;
// Panel button kinds, slots and the sub-panel states of the mode.
constexpr s32 kButtonBack = 4, kButtonLeave = 11, kButtonConfirm = 13, kButtonInsight = 14;
constexpr s32 kPanelNone = 0, kPanelCursor = 25, kPanelConfirm = 26, kPanelCursorAnywhere = 29;
constexpr s32 kShoutInsight = 5;
constexpr s32 kBgmChannel = 0, kBgmInsight = 202;
constexpr u32 kPanelLine = sAppUnit::LINE_GUI_00;
constexpr u64 kPanelGroups = 0x100000;
constexpr f32 kCharacterTimeScale = 0.4f;
const KxColor kBlack(0, 0, 0, 255), kWhite(255, 255, 255, 255);

sScenario* scenario() { return sScenario::get(); }
uScene* scene() {
  const sScenario* s = scenario();
  return s ? s->getScene() : nullptr;
}
uScriptPlayer* player() {
  const sScenario* s = scenario();
  return s ? s->getActiveScriptPlayer() : nullptr;
}
uSubPanelCtrlGUI* panel() { return sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI); }
// The kind's slot holds other kinds too: only a button showing the kind counts.
cSubPanelButton* button(s32 kind) {
  uSubPanelCtrlGUI* p = panel();
  uSubPanelButtonGUI* buttons = p ? p->getButtonGUI() : nullptr;
  cSubPanelButton* b = buttons ? buttons->getButton(kind) : nullptr;
  return b && b->getType() == kind ? b : nullptr;
}
// Decided this frame: its press animation starts.
bool decided(s32 kind) {
  cSubPanelButton* b = button(kind);
  if (!b || !b->isDecide()) return false;
  // A button already in its press animation, or past it, is left alone, so asking again does not
  // restart it.
  if (b->mProc != cSubPanelButton::PROC_DECIDE && b->mProc != cSubPanelButton::PROC_DECIDED)
    b->mProc = cSubPanelButton::PROC_DECIDE;
  return true;
}
// A button that is gone counts as having ended its animation.
bool pressEnded(s32 kind) {
  const cSubPanelButton* b = button(kind);
  // Idle counts as ended too, so a button that was reset does not hold up the state waiting for
  // it.
  return !b || b->mProc == cSubPanelButton::PROC_DECIDED || b->mProc == cSubPanelButton::PROC_IDLE;
}
void setPanelState(s32 state) {
  if (sAppUnit* units = sAppUnit::get(); units && units->isExistSubPanelCtrlGUI()) units->setStateSubPanelCtrlGUI(state);
}
bool isPanelChanging() {
  const uSubPanelCtrlGUI* p = panel();
  return p && p->isStateChanging();
}
bool isSceFlag(u32 bits) {
  const sScenario* s = scenario();
  return s && (s->mSceFlag & bits);
}
void setSceFlag(u32 bits, bool on) {
  if (sScenario* s = scenario()) s->mSceFlag = on ? (s->mSceFlag | bits) : (s->mSceFlag & ~bits);
}
s32 cursorPanelState() {
  return (isSceFlag(kSceInsightPanel) || sAppFlag::isSystemFlag(kSysFlagPanel)) ? kPanelCursorAnywhere : kPanelCursor;
}

// The mode's own fades: the two master faders it drives.
bool isFading() {
  const sAppFade* f = sAppFade::get();
  // Without the fade system nothing counts as running, so the states that wait for a fade go
  // straight on.
  if (!f) return false;
  for (u32 d = 0; d < 2; ++d)
    if (const uMasterFader* m = f->mpMasterFader[d].get(); m && m->isRunning()) return true;
  return false;
}
void fadeBoth(const KxColor& color, f32 from, f32 to, f32 frames) {
  sAppFade* f = sAppFade::get();
  if (!f) return;
  for (u32 d = 0; d < 2; ++d)
    if (uMasterFader* m = f->mpMasterFader[d].get()) m->request(color, from, to, frames);
}
f32 framesAt60(f32 sixtieths) {
  // Turns a length in sixtieths of a second into frames at the current rate: 30 gives 15 frames at
  // 30 fps and 30 frames at 60 fps. Without sMain, 30 fps is assumed.
  const sMain* main = sMain::get();
  return sixtieths * ((main ? main->getFps() : 30.0f) / 60.0f);
}

sAppSound* sound() { return sAppSound::get(); }
void playSe(s32 kind, s32 no) {
  if (sAppSound* s = sound()) s->playSe(kind, no);
}

void pauseTimelines(uCharacter* c, bool pause) {
  if (c) c->getActionCtrl()->setPause(pause);
}
void holdText(bool on) {
  if (uScriptPlayer* p = player()) p->setAnalyzePause(on, 0);
}
void resetTexts() {
  if (uScriptPlayer* p = player()) p->hideInsightText();
}
void setCharacterTimeScale(f32 scale) {
  if (sAppDeltaTime* t = sAppDeltaTime::get()) t->set(0, true, scale, 0.0f);
}
void playInstanceSequence(cGUIInstance* instance, s32 sequence) {
  if (auto* a = kxCast<cGUIInstAnimation>(instance)) a->setSequenceId(sequence);
}
uCharacter* sceneCharacter(s32 id, u32 instance) {
  uScene* sc = scene();
  return sc ? sc->getCharacter(id, instance) : nullptr;
}

}  // namespace

// ---- the cursor panel

void Sub::registerProperties(KxPropertyList* list) {
  uAppGUI::registerProperties(list);
  list->addField<KX_PROP_VECTOR2>("mCursorPos", this, &mCursorPos);
  list->addField<KX_PROP_RECT>("mHitArea", this, &mHitArea);
  list->addField<KX_PROP_F32>("mCursorSpeedTouch", this, &mCursorSpeedTouch);
  list->addField<KX_PROP_F32>("mCursorSpeedPad", this, &mCursorSpeedPad);
}

void Sub::setup() {
  uAppGUI::setup();
  mCursorPos = KxVector2();
  mCursorSpeedTouch = 16.0f;
  mCursorSpeedPad = 4.0f;
}

void Sub::setParam(const PARAM& record, const PARAM* second) {
  mHitArea = KxRect(record.hit_l, record.hit_t, record.hit_r, record.hit_b);
  // Without a second record the old second area stays, which does no harm because isSecondHit
  // checks the type before it looks at the area.
  if (second) mHitArea2 = KxRect(second->hit_l, second->hit_t, second->hit_r, second->hit_b);
  // A factor of 0 (or a negative one) from the table would divide the cursor.
  mFactorX = record.hit_factor_mobile_x > 0.0f ? record.hit_factor_mobile_x : 1.0f;
  mFactorY = record.hit_factor_mobile_y > 0.0f ? record.hit_factor_mobile_y : 1.0f;
  mTargetOffsetY = record.target_offset_y;
}

void Sub::clampCursor() {
  // The range grows with the factor and getHitPoint divides by it again, so the hit point stays
  // within HALF_X and HALF_Y of the centre. With a factor of 2 the cursor can travel twice as far
  // for the same hit range.
  const f32 x = uInsightGUI::HALF_X * mFactorX, y = uInsightGUI::HALF_Y * mFactorY;
  mCursorPos.x = std::fmax(-x, std::fmin(x, mCursorPos.x));
  mCursorPos.y = std::fmax(-y, std::fmin(y, mCursorPos.y));
}

KxPoint Sub::getHitPoint() const {
  // Converts from cursor units, where (0, 0) is the centre, to the units of the hit areas. With a
  // factor of 2, a cursor x of 30 lands 15 to the right of HALF_X. The cast drops the fraction.
  return KxPoint{s32(mCursorPos.x / mFactorX + uInsightGUI::HALF_X), s32(mCursorPos.y / mFactorY + uInsightGUI::HIT_CENTER_Y)};
}

bool Sub::isInHitArea(bool second) const {
  const KxRect& r = second ? mHitArea2 : mHitArea;
  const KxPoint p = getHitPoint();
  // All four edges belong to the area: left 100 and right 140 accept 41 columns.
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

void Sub::playCursor(s32 sequence) { playInstanceSequence(getCursor(), sequence); }

void Sub::move() {
  uAppGUI::move();
  const uInsightGUI* owner = mpOwner;
  if (!owner || !panel() || !getCursor()) return;
  const s32 rno = owner->getState();
  // In a demo the cursor moves only in state 19, once it is shown. Otherwise it moves while aiming
  // (3) and while the confirm panel is up (6), so the player can still correct the aim before
  // confirming.
  const bool accepts = owner->isDemo() ? (rno == 19 && owner->mCursorShown) : (rno == 3 || rno == 6);
  if (!accepts) return;
  uSubPanelCtrlGUI* ctrl = panel();
  if (uSubPanelButtonGUI* buttons = ctrl->getButtonGUI()) {
    // A finger on one of these buttons must not drag the cursor as well. The return also skips the
    // pad for this frame.
    for (s32 slot : {1, 3}) {
      const cSubPanelButton* b = buttons->getButtonAt(slot);
      if (b && (b->mTouch.isOn() || b->mTouch.isTouchTrigger())) return;
    }
  }
  if (!uSubPanelCtrlGUI::isInputEnable()) return;
  if (const sPad* pad = sPad::get()) {
    const u32 on = pad->getPad().On;
    // Each direction is tested by itself, so diagonals add up and opposite directions cancel out.
    // The result may leave the allowed range here; clampCursor brings it back in moveSecond.
    if (on & sPad::DIR_LEFT) mCursorPos.x -= 1.0f;
    if (on & sPad::DIR_RIGHT) mCursorPos.x += 1.0f;
    if (on & sPad::DIR_UP) mCursorPos.y -= 1.0f;
    if (on & sPad::DIR_DOWN) mCursorPos.y += 1.0f;
  }
  if (const cTouchBuffer* touch = sAppTouch::getCurrentBuffer()) {
    // With mOn at 1 the move of this frame is used, in every other case the averaged one. Either
    // is added on top of the pad's step.
    const KxVector2& d = touch->mOn == 1 ? touch->mFrameMove : touch->mAverageMove;
    mCursorPos.x += d.x;
    mCursorPos.y += d.y;
  }
}

// Casts a ray from the cursor's place on the screen and takes the point where it meets the plane
// at depth planeZ, raised by offsetY. Unlike getHitPoint it does not divide by the factors.
// Returns false, leaving out untouched, when the ray misses the plane; out may be null if only
// that answer is wanted.
bool Sub::calcLookAt(const KxMatrix& view, const KxMatrix& projection, const KxVector2& cursor, f32 planeZ,
                     f32 offsetY, KxVector3* out) {
  const f32 sx = f32(s32(cursor.x + uInsightGUI::HALF_X)), sy = f32(s32(cursor.y + uInsightGUI::HIT_CENTER_Y));
  KxRay ray;
  calcScreenRay(&ray, sx, sy, view, projection, KxRect(0, 0, uInsightGUI::SCREEN_W, uInsightGUI::SCREEN_H));
  KxPlane plane;
  plane.nz = 1.0f;
  plane.dist = -planeZ;
  f32 t = 0.0f;
  if (!isHitRayPlane(ray, plane, &t)) return false;
  KxVector3 look = ray.from + ray.dir * t;
  look.y += offsetY;
  if (out) *out = look;
  return true;
}

bool Sub::updateLookAt() {
  uAppMotionCamera* camera = uInsightGUI::getLayoutCamera();
  // The base character is hidden during the mode, but its depth still decides how far away the
  // camera's target lies. On failure the camera keeps its last target.
  const uCharacter* base = mpOwner ? mpOwner->getBase() : nullptr;
  if (!camera || !base) return false;
  KxVector3 look;
  if (!calcLookAt(camera->getViewMatrix(), camera->getProjectionMatrix(), mCursorPos, base->mPos.z, mTargetOffsetY,
                  &look))
    return false;
  camera->mTargetPos = look;
  return true;
}

void Sub::moveSecond() {
  uAppGUI::moveSecond();
  // Has to come first: both the drawn cursor and the camera target below are taken from the
  // clamped position.
  clampCursor();
  if (auto* cursor = kxCast<cGUIInstNull>(getCursor())) {
    cursor->setPositionX(mCursorPos.x);
    cursor->setPositionY(mCursorPos.y);
  }
  updateLookAt();
}

void Sub::draw(cDraw* draw) {
  // Outside a demo the cursor is shown every time; in a demo it stays hidden until state 18 turns
  // it on.
  if (cGUIInstance* cursor = getCursor())
    cursor->setVisible(!mpOwner || !mpOwner->isDemo() || mpOwner->mCursorShown);
  uAppGUI::draw(draw);
}

// ---- the frame

void uInsightGUI::uInsightMainGUI::setup() {
  uAppGUI::setup();
  playFrame(FRAME_SEQUENCE);
}

void uInsightGUI::uInsightMainGUI::playFrame(s32 sequence) { playInstanceSequence(getInstance(FRAME_INSTANCE), sequence); }

// ---- the unit

KxObject* uInsightGUI::getBaseProp() const { return mpBaseChar.get(); }
void uInsightGUI::setBaseProp(KxObject* o) { mpBaseChar = kxCast<uCharacter>(o); }
KxObject* uInsightGUI::getTargetProp() const { return mpTargetChar.get(); }
void uInsightGUI::setTargetProp(KxObject* o) { mpTargetChar = kxCast<uCharacter>(o); }
KxObject* uInsightGUI::getMainProp() const { return mpInsightMain.get(); }
void uInsightGUI::setMainProp(KxObject* o) { mpInsightMain = kxCast<uInsightMainGUI>(o); }
KxObject* uInsightGUI::getSubProp() const { return mpInsightSub.get(); }
void uInsightGUI::setSubProp(KxObject* o) { mpInsightSub = kxCast<uInsightSubGUI>(o); }
KxObject* uInsightGUI::getSdlProp() const { return mpSdl.get(); }
void uInsightGUI::setSdlProp(KxObject* o) { mpSdl = kxCast<uScheduler>(o); }

void uInsightGUI::registerProperties(KxPropertyList* list) {
  uAppGUI::registerProperties(list);
  list->addAccessor<KX_PROP_CLASSREF>("mpBaseChar", this, &uInsightGUI::getBaseProp, &uInsightGUI::setBaseProp,
                                      KX_PROP_REFERENCE);
  list->addAccessor<KX_PROP_CLASSREF>("mpTargetChar", this, &uInsightGUI::getTargetProp,
                                      &uInsightGUI::setTargetProp, KX_PROP_REFERENCE);
  list->addField<KX_PROP_S32>("mInsightType", this, &mInsightType);
  list->addField<KX_PROP_S32>("mBaseCharID", this, &mBaseCharID);
  list->addField<KX_PROP_U32>("mCharOldActionNo", this, &mCharOldActionNo);
  list->addField<KX_PROP_F32>("mZoomBase", this, &mZoomBase);
  list->addAccessor<KX_PROP_CLASSREF>("mpInsightMain", this, &uInsightGUI::getMainProp, &uInsightGUI::setMainProp,
                                      KX_PROP_REFERENCE);
  list->addAccessor<KX_PROP_CLASSREF>("mpInsightSub", this, &uInsightGUI::getSubProp, &uInsightGUI::setSubProp,
                                      KX_PROP_REFERENCE);
  list->addAccessor<KX_PROP_CLASSREF>("mpSdl", this, &uInsightGUI::getSdlProp, &uInsightGUI::setSdlProp,
                                      KX_PROP_REFERENCE);
}

void uInsightGUI::setup() {
  uAppGUI::setup();
  // start looks up its records in this table, so it has to be loaded before the first moveSecond.
  mTable.load();
}

void uInsightGUI::move() { uAppGUI::move(); }
void uInsightGUI::draw(cDraw* draw) { uAppGUI::draw(draw); }

uAppMotionCamera* uInsightGUI::getLayoutCamera() {
  uScene* sc = scene();
  uAppLayout* layout = sc ? sc->getLayout() : nullptr;
  return layout ? layout->getAppCamera() : nullptr;
}

// Only the two states named here can be asked for; any other request is ignored. A close that
// comes before state 3 is remembered, and state 3 or 17 acts on it once the start and its fade are
// over.
void uInsightGUI::requestState(s32 state) {
  if (state == STATE_CLOSE && mRno < 3) {
    // Asked before the start has run: the scripted hit follows it.
    mPendingHit = true;
    return;
  }
  if (state == STATE_ANSWERED || state == STATE_CLOSE) mRno = state;
}

void uInsightGUI::hidePanes() {
  // The qualified call runs cUnit's own setShown, whatever the GUI classes declare under that
  // name.
  if (uInsightMainGUI* m = getMain()) m->cUnit::setShown(false);
  if (uInsightSubGUI* s = getSub()) s->cUnit::setShown(false);
}

// Puts back the characters alone, without the camera, sound or script work of endCleanUp. The base
// is looked up in the scene by id, not through mpBaseChar. Clearing mpTargetChar keeps a later
// endCleanUp from deleting the target again.
void uInsightGUI::restoreScene() {
  if (uCharacter* base = sceneCharacter(mBaseCharID, 0)) {
    base->setActionDirect(s32(mCharOldActionNo), true);
    base->setDraw(true);
  }
  if (uCharacter* target = getTarget())
    if (uScene* sc = scene()) sc->deleteCharacter(target->mId, u32(target->mInstanceNo), true, 0.0f);
  mpTargetChar = nullptr;
}

void uInsightGUI::clearTargetLayer() {
  // Writes the clearing motion straight into the layer, where react uses setMotion. react takes
  // that motion for none, so the next tell can still start.
  uCharacter* c = getTarget();
  if (uModel::Motion* layer = c ? c->getMotion(TARGET_LAYER) : nullptr) {
    layer->setMotionNo(LAYER_CLEAR_MOTION);
    layer->mInterFrame = LAYER_CLEAR_FRAMES;
  }
}

void uInsightGUI::resetCharacters() {
  for (uCharacter* c : {getBase(), getTarget()})
    if (c) c->restartAction();
}

// The moment in which a tell can be caught: the scenario has raised its insight flag and at least
// one character of the text is drawn. With the flag up but mDrawCharNum still 0, the window is
// closed.
bool uInsightGUI::isTellWindow() {
  const sScenario* s = scenario();
  const uScriptPlayer* p = player();
  return s && p && s->mInsightInfo.mFlag != 0 && p->mDrawCharNum >= 1;
}

bool uInsightGUI::isHit() const {
  const uInsightSubGUI* sub = getSub();
  // Place and time must both fit: a cursor on the right spot outside the window is a miss.
  return sub && isTellWindow() && sub->isInHitArea(false);
}

bool uInsightGUI::isSecondHit() const {
  const uInsightSubGUI* sub = getSub();
  return mInsightType == TWO_TELL_TYPE && sub && isTellWindow() && sub->isInHitArea(true);
}

// start depends on this check, since it dereferences the first record. A type with two tells also
// needs its second record, or isSecondHit would test an area that was never filled in.
bool uInsightGUI::checkRecords() const {
  if (!getRecord()) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uInsightGUI: no table record for type %d.\n", mInsightType);
    return false;
  }
  if (mInsightType == TWO_TELL_TYPE && !getSecondRecord()) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uInsightGUI: type %d needs record %d.\n", mInsightType, SECOND_HIT_RECORD);
    return false;
  }
  return true;
}

void uInsightGUI::setPartBit(bool on) {
  const PARAM* r = getRecord();
  if (uCharacter* t = getTarget(); t && r) t->getMotionCtrl()->setPartsDisp(on, r->partNo);
}

void uInsightGUI::updatePartBit() {
  const PARAM* r = getRecord();
  // For type 1 records the tell includes a part of the model, shown only while the window is open.
  if (r && r->type == 1) setPartBit(isTellWindow());
}

// Plays the tell on the target's extra layer while the window is open and clears the layer once it
// closes. Records of a type above 1 have no such motion.
void uInsightGUI::react() {
  const PARAM* r = getRecord();
  uCharacter* t = getTarget();
  if (!r || !t || r->type > 1) return;
  const uModel::Motion* layer = t->getMotion(TARGET_LAYER);
  if (!layer) return;
  // The clearing motion counts as none: the tell starts over it and it is not set twice.
  const u32 no = layer->getMotionNo();
  const bool playing = no != uModel::NO_MOTION && no != LAYER_CLEAR_MOTION;
  if (isTellWindow()) {
    // The motion is set once per window; without this test it would be set again on every frame.
    if (playing) return;
    t->setMotion(TARGET_LAYER, r->animeNo, 0, LAYER_CLEAR_FRAMES, 0.0f, 1.0f);
  } else if (playing) {
    t->setMotion(TARGET_LAYER, LAYER_CLEAR_MOTION, 0, LAYER_CLEAR_FRAMES, 0.0f, 1.0f);
  }
}

void uInsightGUI::jump(s32 label) {
  uScriptPlayer* p = player();
  if (!p) return;
  // The callers pass -1 when there is no scenario to read a label from. Ending the extended
  // routine then takes the place of the jump, so the script is still told that the mode is over.
  if (label < 0) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uInsightGUI: no label to jump to (%d).\n", label);
    p->endExtendRoutine();
    return;
  }
  p->requestRoutineJump(label);
}

bool uInsightGUI::start() {
  sScenario* s = scenario();
  uScene* sc = scene();
  // Everything that can make start fail is checked before the scene is touched, so a false return
  // leaves time scale, characters and camera as they were.
  if (!s || !sc || !checkRecords()) return false;
  const s32* start = s->mInsightInfo.mStartValue;
  uCharacter* base = sc->getCharacter(start[0], 0);
  if (!base) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uInsightGUI: no base character %d in the scene.\n", start[0]);
    return false;
  }
  setCharacterTimeScale(kCharacterTimeScale);
  mpBaseChar = base;
  mBaseCharID = base->mId;
  // Must be read before setAction replaces it below; endCleanUp and restoreScene give this action
  // back to the base.
  mCharOldActionNo = u32(base->mAction);
  base->setAction(start[1]);
  uAppMotionCamera* camera = getLayoutCamera();
  // The second view borrows the common camera list. The layout's own list is kept so that
  // endCleanUp can return it.
  if (mSecondView && camera) {
    mpSavedCameraList = camera->getCameraList();
    if (const sAppCamera* cams = sAppCamera::get()) camera->setCameraList(cams->getCommonCameraList());
  }
  if (camera) camera->mZoom = mZoomBase;
  base->setDraw(false);
  // The target is added where the base stands, and the base is hidden just before. If it cannot be
  // added the mode still runs, since the later steps test the target for null.
  if (uCharacter* target = sc->addCharacter(start[2], base->mStagePos, -1, u32(start[3]), 0.0f)) {
    target->setDrawView(1);
    mpTargetChar = target;
  }
  if (const sAppCamera* cams = sAppCamera::get()) {
    mpSavedCamera = cams->getCurrentCamera();
    // A flag of its own, because the saved camera may itself be null and kill must still know that
    // a save was made.
    mCameraSaved = true;
  }
  sAppUnit* units = sAppUnit::get();
  auto* main = new uInsightMainGUI;
  main->mpOwner = this;
  auto* sub = new uInsightSubGUI;
  sub->mpOwner = this;
  sub->setParam(*getRecord(), getSecondRecord());
  for (uAppGUI* gui : {static_cast<uAppGUI*>(main), static_cast<uAppGUI*>(sub)})
    if (!units || !units->addUnit(gui, kPanelLine, kPanelGroups)) delete gui;
  if (units) {
    mpInsightMain = main;
    mpInsightSub = sub;
  }
  // A demo shows no sub-panel, as the script and not the player decides what comes next.
  setPanelState(isDemo() ? kPanelNone : isSceFlag(kSceInsightPanel) ? kPanelCursorAnywhere : kPanelCursor);
  if (sc->mLayoutNo != 0 && sc->mLayoutNo != 4)
    if (uCharacter* target = getTarget()) target->mStagePos = base->mStagePos;
  if (sAppSound* snd = sound()) snd->playStream(kBgmChannel, kBgmInsight);
  return true;
}

// Common to the three endings, in states 11, 14 and 16. The scene's darkening and background are
// left to sceneCleanUp, because a first hit keeps them.
void uInsightGUI::endCleanUp() {
  uScene* sc = scene();
  uAppMotionCamera* camera = getLayoutCamera();
  if (mSecondView && camera && mpSavedCameraList) camera->setCameraList(mpSavedCameraList);
  if (uCharacter* base = sceneCharacter(mBaseCharID, 0)) {
    base->setActionDirect(s32(mCharOldActionNo), true);
    base->setDraw(true);
  }
  if (uCharacter* target = getTarget(); target && sc)
    sc->deleteCharacter(target->mId, u32(target->mInstanceNo), true, 0.0f);
  mpTargetChar = nullptr;
  // Undoes the slowed character time that start set; each ending has to pass through here or the
  // characters stay slow.
  setCharacterTimeScale(1.0f);
  setSceFlag(kSceInsightActive, false);
  if (sScenario* s = scenario()) s->rewindInsightHistory();
  if (sAppUnit* units = sAppUnit::get()) units->deleteInsightGUI();
  holdText(false);
  if (camera) camera->mZoom = 0.0f;
}

void uInsightGUI::sceneCleanUp() {
  uScene* sc = scene();
  if (!sc) return;
  sc->mBgDark = 0;
  sc->setColorRate(1.0f);
  sc->updateLayoutColor();
  sc->deleteInsightBg();
}

void uInsightGUI::moveSecond() {
  uAppGUI::moveSecond();
  sScenario* s = scenario();
  uInsightSubGUI* sub = getSub();
  const bool demo = isDemo();
  switch (mRno) {
    case 0:
      if (!start()) {
        // Nothing to study: the script goes on at its leave label.
        mRno = 10;
        return;
      }
      mRno = 1;
      break;
    case 1: {
      uCharacter* base = getBase();
      uCharacter* target = getTarget();
      // Waits until both characters are at step 0, then restarts the two together so that their
      // actions begin on the same frame. A missing character does not hold this up.
      if ((base && base->getStep() != 0) || (target && target->getStep() != 0)) break;
      resetCharacters();
      fadeBoth(kBlack, 1.0f, 0.0f, 5.0f);
      mRno = 2;
      break;
    }
    case 2:
      if (isFading() || isPanelChanging()) break;
      if (sub) sub->playCursor(1);
      // Here the paths part: a demo waits in state 17 for the script, while the player goes on to
      // aim in state 3.
      mRno = demo ? 17 : 3;
      break;
    case 3:
      react();
      // Tested before the buttons, so a close asked for during the start wins over a press on the
      // same frame.
      if (mPendingHit) {
        mRno = STATE_CLOSE;
        break;
      }
      if (!panel()) break;
      if (decided(kButtonInsight)) {
        // Characters and text are held from this press on, so that the player can confirm at
        // leisure. State 8 lifts these holds if the player goes back.
        pauseTimelines(getBase(), true);
        pauseTimelines(getTarget(), true);
        playSe(0, 1);
        holdText(true);
        if (sub) sub->playCursor(5);
        mRno = 4;
      } else if (!demo && decided(kButtonLeave)) {
        playSe(0, 2);
        holdText(true);
        mRno = 10;
      }
      break;
    case 4:
      // The panel changes only after the press animation has ended, which keeps the button on
      // screen until then. States 7 and 12 wait in the same way.
      if (!pressEnded(kButtonInsight)) break;
      setPanelState(kPanelConfirm);
      mRno = 5;
      break;
    case 5:
      if (!isPanelChanging()) mRno = 6;
      break;
    case 6:
      react();
      if (!panel()) break;
      if (decided(kButtonConfirm)) {
        // Judged at the moment of confirming and kept, since the message window closes next and
        // state 13 reads the result only after the shout. 1 is the first area, 2 the second and 0
        // a miss; where the areas overlap, the first wins.
        mConfirmHit = isHit() ? 1 : isSecondHit() ? 2 : 0;
        if (uMsgWndGUI* wnd = uScriptPlayer::getMsgWnd()) wnd->close(false);
        if (uObjectionGUI* shout = sAppUnit::findSlot<uObjectionGUI>(sAppUnit::SLOT_ObjectionGUI))
          shout->request(kShoutInsight, uScriptPlayer::getPlayerCharaType(s ? s->mPlayer : 0), 0);
        playSe(33, 4);
        if (uInsightMainGUI* m = getMain()) m->playFrame(1);
        // Only a hit cuts the music here; after a miss it runs on until state 14 fades it out.
        if (mConfirmHit != 0)
          if (sAppSound* snd = sound()) snd->stopStream(kBgmChannel, -1);
        mRno = 12;
      } else if (decided(kButtonBack)) {
        playSe(0, 2);
        mRno = 7;
      }
      break;
    case 7:
      if (!pressEnded(kButtonBack)) break;
      setPanelState(cursorPanelState());
      mRno = 8;
      break;
    case 8:
      // Nothing is released until the aiming panel is back, so the text does not run on while the
      // player has no buttons to react with.
      if (isPanelChanging()) break;
      pauseTimelines(getBase(), false);
      pauseTimelines(getTarget(), false);
      holdText(false);
      if (sub) sub->playCursor(1);
      mRno = 3;
      break;
    // Nothing in this state moves on by itself. The return skips updatePartBit, which could show
    // the part again.
    case 9: setPartBit(false); return;
    case 10:
      fadeBoth(kBlack, 0.0f, 1.0f, 5.0f);
      setPanelState(kPanelNone);
      if (uMsgWndGUI* wnd = uScriptPlayer::getMsgWnd()) wnd->open(false);
      resetTexts();
      if (sAppSound* snd = sound()) snd->stopStreamFade(kBgmChannel, -1, 100);
      mRno = 11;
      return;
    case 11: {
      // The restoring waits for full black, so the exchange of characters is not seen.
      if (isFading()) return;
      // Label and music number are copied out before endCleanUp, which rewinds the scenario's
      // insight history.
      const s32 label = s ? s->mInsightInfo.mSelectValue : -1;
      const s32 bgm = s ? s->mInsightInfo.mWord[0] : -1;
      endCleanUp();
      sceneCleanUp();
      jump(label);
      fadeBoth(kBlack, 1.0f, 0.0f, 5.0f);
      // A negative number means that no music is started again.
      if (bgm >= 0)
        if (sAppSound* snd = sound()) snd->playStream(kBgmChannel, bgm);
      mRno = STATE_END;
      return;
    }
    case 12:
      if (!pressEnded(kButtonConfirm)) break;
      setPanelState(kPanelNone);
      mSecondHit = false;
      mRno = 13;
      break;
    case 13: {
      const uObjectionGUI* shout = sAppUnit::findSlot<uObjectionGUI>(sAppUnit::SLOT_ObjectionGUI);
      if (shout && shout->isPlaying()) break;
      if (mConfirmHit != 0) {
        // The hit sound starts here, and state 15 waits for it to end before the white fade.
        playSe(10, 0);
        if (s) s->mInsightInfo.mWord[0] = -1;  // the mode's music plays on
        mSecondHit = mConfirmHit == 2;
        mRno = 15;
      } else {
        setPartBit(false);
        fadeBoth(kBlack, 0.0f, 1.0f, framesAt60(30.0f));
        mRno = 14;
      }
      return;
    }
    case 14: {
      // Kept off on each frame of the fade, and the returns below leave out updatePartBit, so the
      // part cannot come back while the screen darkens.
      setPartBit(false);
      if (isFading()) return;
      // The command's values hold the labels by outcome: 0 for the first hit, 1 for the second, 2
      // for a miss and 3 for a miss in a demo.
      const s32 label = s ? s->mInsightInfo.mCommandValue[demo ? 3 : 2] : -1;
      resetTexts();
      pauseTimelines(getBase(), false);
      endCleanUp();
      sceneCleanUp();
      jump(label);
      if (sAppSound* snd = sound()) snd->stopAllStreamFade(200);
      mRno = STATE_END;
      return;
    }
    case 15: {
      const sAppSound* snd = sound();
      if (snd && snd->isSePlaying(10, 0)) break;
      playSe(10, 2);
      fadeBoth(kWhite, 0.0f, 1.0f, 16.0f);
      auto* sign = new uScheduler;
      // A looping timeline would start over, and state 16 waits for this one to come to its end.
      sign->mLoop = false;
      if (sResource* resources = sResource::get()) {
        cResource* r = resources->requestResource(&rScheduler::DTI, DECIDE_TIMELINE, sResource::REQUEST_NOW);
        sign->setScheduler(kxCast<rScheduler>(r));
        if (r) r->release();
      }
      sign->setPause(false);
      sign->setFrameF(0.0f);
      sAppUnit* units = sAppUnit::get();
      // If the sign cannot be added it is deleted and mpSdl stays null; state 16 then waits for
      // the fade alone.
      if (!units || !units->addUnit(sign, sAppUnit::LINE_SCHEDULER, 0)) {
        delete sign;
        sign = nullptr;
      }
      mpSdl = sign;
      mRno = 16;
      break;
    }
    case 16: {
      const uScheduler* sign = mpSdl.get();
      // The sign is over in its last stretch of less than one frame: with 40 frames, 39.0 still
      // waits and 39.5 goes on. Both it and the white fade must be finished.
      if (isFading() || (sign && sign->getFrameF() + 1.0f <= f32(sign->getFrameNum()))) break;
      const s32 label = s ? s->mInsightInfo.mCommandValue[mSecondHit ? 1 : 0] : -1;
      const bool second = mSecondHit;
      resetTexts();
      if (uScheduler* p = mpSdl.get()) p->kill();
      mpSdl = nullptr;
      endCleanUp();
      // After a first hit the background stays for what follows and is told which view to draw in.
      // After a second hit the next line removes it and restores the scene's colours.
      if (uScene* sc = scene()) sc->setInsightBgViewMode(mSecondView ? 2 : 1);
      if (second) sceneCleanUp();
      jump(label);
      pauseTimelines(getBase(), false);
      fadeBoth(kWhite, 1.0f, 0.0f, 4.0f);
      setSceFlag(kSceInsightPanel, false);
      mRno = STATE_END;
      return;
    }
    case 17:
      // The tell goes on showing while the demo waits; only a close request leads out of this
      // state from here.
      react();
      if (mPendingHit) mRno = STATE_CLOSE;
      break;
    case 18: {
      mPendingHit = false;
      mCursorShown = true;
      const PARAM* r = getRecord();
      // The tell is set directly, whether or not its window is open, so there is something to find
      // while the cursor is being moved.
      if (uCharacter* t = getTarget(); t && r) t->setMotion(TARGET_LAYER, r->animeNo, 0, LAYER_CLEAR_FRAMES, 0.0f, 1.0f);
      mRno = 19;
      break;
    }
    case 19:
      // Only the place counts here, not the window, and reaching the area is enough without a
      // button.
      if (sub && sub->isInHitArea(false)) mRno = STATE_CLOSED;
      break;
    default: return;  // 20, 21: the script takes it from here
  }
  // Reached only by the states that break. Those that return either switched the part off or are
  // past the point where it matters.
  updatePartBit();
}

void uInsightGUI::kill() {
  if (mCameraSaved) {
    // The camera system switches viewport 0 under its own lock.
    if (sAppCamera* cams = sAppCamera::get()) cams->setCamera(mpSavedCamera.get());
    // Cleared so that a second kill does not set the old camera again over one chosen since.
    mCameraSaved = false;
  }
  // The two panels and the sign are units of their own, so they are ended here and their
  // references cleared before the base class's kill.
  if (uInsightMainGUI* m = getMain()) m->kill();
  if (uInsightSubGUI* s = getSub()) s->kill();
  mpInsightMain = nullptr;
  mpInsightSub = nullptr;
  if (uScheduler* p = mpSdl.get()) p->kill();
  mpSdl = nullptr;
  uAppGUI::kill();
}
