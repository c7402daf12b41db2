#include "game/investigation/uInvestigationGUI.h"

#include <algorithm>
#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxDebugReport.h"
#include "engine/collision/rCollision.h"
#include "game/character/uAppLayout.h"
#include "game/character/uScene.h"
#include "game/framework/cAppParamInvestigation.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/court/uMentalGaugeGUI.h"
#include "game/court/uObjectionGUI.h"
#include "game/framework/uAppMotionCamera.h"
#include "game/script/sScenario.h"
#include "game/script/uEventcutGUI.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"

KX_DEFINE_DTI(uInvestigationGUI, uAppUnit, 0);
KX_DEFINE_DTI(uInvestigationGUI::cHit, KxObject, 0);

namespace {

constexpr s32 kFingerSeKind = 15, kFingerSeKindExtra = 19, kFingerKindExtra = 3, kFingerKindStrict = 10;

bool isPoint(s32 index) { return index >= 0 && u32(index) < uInvestigationGUI::HIT_NUM; }

const uAppLayout* sceneLayout() {
  const sScenario* s = sScenario::get();
  const uScene* scene = s ? s->getScene() : nullptr;
  return scene ? scene->getLayout() : nullptr;
}

template <class T, class... A>
T* addGUI(sAppUnit* units, u32 line, u64 groups, A... args) {
  auto* unit = new T(args...);
  if (units->addUnit(unit, line, groups)) return unit;
  delete unit;
  return nullptr;
}

constexpr s32 kShoutPresent = 4;
constexpr s32 kPresentSeKind[3] = {32, 33, 35};
constexpr s32 kPresentSeNo = 3;

}  // namespace

uInvestigationGUI::uInvestigationGUI() {
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  constexpr u64 kExceptMovie = 1ull << sAppUnit::GROUP_EXCEPT_MOVIE;
  mpMainGUI = addGUI<uInvestigationMainGUI>(units, sAppUnit::LINE_GUI, kExceptMovie);
  mpFrontGUI = addGUI<uInvestigationFrontGUI>(units, sAppUnit::LINE_ETC, 0, this);
  mpEvidenceGUI = addGUI<uInvestigationEvidenceGUI>(units, sAppUnit::LINE_GUI_01, 0);
  mpEvidenceBgGUI = addGUI<uInvestigationEvidenceBgGUI>(units, sAppUnit::LINE_GUI, kExceptMovie);
  mpCursor = addGUI<uInvestigationPointGUI>(units, sAppUnit::LINE_GUI_01, kExceptMovie, this);
  mpEvidenceCursor = addGUI<uInvestigationPointGUI>(units, sAppUnit::LINE_GUI_01, kExceptMovie, this);
  mpEffectGUI = addGUI<uInvestigationEffectGUI>(units, sAppUnit::LINE_GUI_01, kExceptMovie);
  if (!units->isExistEventcutGUI()) units->createEventcutGUI();
  mpEventcutGUI = units->getEventcutGUI().get();
  if (!units->isExistMsgWndGUI()) units->createMsgWndGUI();
  mpMsgWndGUI = units->getMsgWndGUI().get();
  mpCollision = kxCast<uScrollCollisionSbc>(
      units->createUnit(&uScrollCollisionSbc::DTI, sAppUnit::LINE_ETC, 1ull << sAppUnit::GROUP_COLLISION));
}

void uInvestigationGUI::setup() {
  mPointOutTable.load();
  mEvidenceTable.load();
  mTargetTable.load();
  uAppUnit::setup();
}

void uInvestigationGUI::setCollision(cResource* const* collision) {
  mpCollisionRef = collision;
  uScrollCollisionSbc* unit = mpCollision.get();
  if (!unit) return;
  cResource* resource = collision ? *collision : nullptr;
  if (!resource) {
    unit->releaseSbc();
    mIsHitReapply = 0;
    return;
  }
  rCollision* mesh = kxCast<rCollision>(resource);
  if (unit->getResource() == mesh) return;
  unit->setResource(mesh);
  // Not yet: the hit states of the current view applied to the new parts.
  mIsHitReapply = 0;
}

void uInvestigationGUI::move() {
  uAppUnit::move();
  replaceCursors();
  if ((mMode == MODE_EVIDENCE || mMode == MODE_FINGERPRINT) && mIsCursorGliding) {
    if (uInvestigationPointGUI* cursor = glidingCursor()) {
      const f32 dx = mCursorGoal[0] - cursor->getPositionX(), dy = mCursorGoal[1] - cursor->getPositionY();
      if (dx * dx + dy * dy <= GLIDE_END * GLIDE_END) {
        cursor->setPositionX(mCursorGoal[0]);
        cursor->setPositionY(mCursorGoal[1]);
        mIsCursorGliding = 0;
        if (mMode == MODE_FINGERPRINT && mIsDustAtGoal) {
          mIsDustAtGoal = 0;
          if (!mIsDecided) endMode();
        }
      } else {
        cursor->setPositionX(cursor->getPositionX() + dx * 0.5f);
        cursor->setPositionY(cursor->getPositionY() + dy * 0.5f);
      }
    } else {
      mIsCursorGliding = 0;
    }
  }
  switch (mRoutine) {
    case ROUTINE_START:
      stateStart();
      break;
    case ROUTINE_RESTORE:
      stateRestore();
      break;
    case ROUTINE_CAMERA_MOVE:
      mCameraMoveTimer -= getDeltaTime();
      if (mCameraMoveTimer <= 0.0f) mRoutine = ROUTINE_IDLE;
      break;
    default:
      break;
  }
  // Not yet: the powder count of the fingerprint mode's model.
  const bool panning = mPanTarget.x != 0.0f || mPanTarget.y != 0.0f || mPanTarget.z != 0.0f;
  if (panning && !mSubRoutine && !isBusy() && mRoutine == ROUTINE_IDLE) {
    startSubRoutine(SUB_PAN);
    mPanFrame = 0;
  }
  if (mSubRoutine && !runSubRoutine()) {
    mSubRoutine = false;
    mSubRoutineKind = SUB_NONE;
  }
}

// True while the routine goes on. The evidence moves and motions run until
// the script ends them, as the evidence scene is not here yet.
bool uInvestigationGUI::runSubRoutine() {
  if (mSubRoutineKind != SUB_PAN) return true;
  // Not yet: the evidence model to move; the offset takes the target whole.
  mPanOffset[0] += mPanTarget.x;
  mPanOffset[1] += mPanTarget.y;
  mPanTarget = KxVector3(0.0f, 0.0f, 0.0f);
  ++mPanFrame;
  return false;
}

uInvestigationPointGUI* uInvestigationGUI::glidingCursor() const {
  return mMode == MODE_FINGERPRINT ? mpEvidenceCursor.get() : mpCursor.get();
}

void uInvestigationGUI::glideCursorTo(f32 x, f32 y, bool glide) {
  mCursorGoal[0] = x;
  mCursorGoal[1] = y;
  mIsCursorGliding = glide;
  if (glide) return;
  if (uInvestigationPointGUI* cursor = glidingCursor()) {
    cursor->setPositionX(x);
    cursor->setPositionY(y);
  }
}

// ---- cursors ----

void uInvestigationGUI::setCursor(f32 x, f32 y) {
  if (uInvestigationPointGUI* cursor = mpCursor.get()) {
    cursor->setPositionX(x);
    cursor->setPositionY(y);
  }
}
f32 uInvestigationGUI::getCursorX() const {
  const uInvestigationPointGUI* cursor = mpCursor.get();
  return cursor ? cursor->getPositionX() : 0.0f;
}
f32 uInvestigationGUI::getCursorY() const {
  const uInvestigationPointGUI* cursor = mpCursor.get();
  return cursor ? cursor->getPositionY() : 0.0f;
}
void uInvestigationGUI::getCursorPos(s32* out) const {
  out[0] = s32(getCursorX());
  out[1] = s32(getCursorY());
}
void uInvestigationGUI::closeCutAndCursor() {
  if (uEventcutGUI* cut = mpEventcutGUI.get()) cut->closeCut(0);
  closeCursor();
}
void uInvestigationGUI::closeCursor() {
  if (uInvestigationPointGUI* cursor = mpCursor.get()) cursor->close();
}
void uInvestigationGUI::closeCursors() {
  closeCursor();
  if (uInvestigationPointGUI* cursor = mpEvidenceCursor.get()) cursor->close();
}
bool uInvestigationGUI::isCursorReady() const {
  const uInvestigationPointGUI* cursor = mpEvidenceCursor.get();
  return !cursor || cursor->isReady();
}
bool uInvestigationGUI::isCursorShown() const {
  const uInvestigationPointGUI* cursor = mpCursor.get();
  return cursor && cursor->isShown();
}
bool uInvestigationGUI::isEvidenceCursorShown() const {
  const uInvestigationPointGUI* cursor = mpEvidenceCursor.get();
  return cursor && cursor->isShown();
}

void uInvestigationGUI::moveCursor(f32 dx, f32 dy) {
  uInvestigationPointGUI* cursor = mpCursor.get();
  if (mRoutine != ROUTINE_IDLE || mIsDecided || !cursor || cursor->isBusy() || !cursor->isShown()) return;
  if (mMode == MODE_EXAMINE || mMode == MODE_POINT_OUT || mMode == MODE_POINT_OUT_PICTURE) {
    cursor->moveBy(dx, dy);
    updateCursorLook();
  }
}

void uInvestigationGUI::moveCursorBy(f32 x, f32 y) {
  if (uInvestigationPointGUI* cursor = mpCursor.get()) cursor->moveBy(x, y);
}

void uInvestigationGUI::updateCursorLook() {
  uInvestigationPointGUI* cursor = mpCursor.get();
  if (mMode != MODE_FINGERPRINT) {
    if (cursor && cursor->isBusy()) return;
    mHitIndex = -1;
    if (mIsPresent || mIsEffectDecide) return;
  }
  if (mHitIndex >= 0) return;
  if (cursor) cursor->setNormalLook();
  if (mMode == MODE_EVIDENCE || mMode == MODE_FINGERPRINT)
    if (uInvestigationPointGUI* evidence = mpEvidenceCursor.get()) evidence->setNormalLook();
  mIsOnHit = 0;
}

bool uInvestigationGUI::isForwardAvailable() const {
  if (mLayoutType == 2) return (mMode != MODE_EXAMINE || mViewHistoryDepth < 0) && mViewNum > 1;
  if (mLayoutType == 1 && mIsMotionView) {
    const uAppLayout* layout = sceneLayout();
    const uAppMotionCamera* camera = layout ? layout->getAppCamera() : nullptr;
    return !camera || camera->mFrame <= 0.0f;
  }
  return false;
}

bool uInvestigationGUI::isBackAvailable() const {
  if (mLayoutType == 2) return (mMode != MODE_EXAMINE || mViewHistoryDepth < 0) && mViewNum > 1;
  if (mLayoutType == 1 && mIsMotionView) {
    const uAppLayout* layout = sceneLayout();
    const uAppMotionCamera* camera = layout ? layout->getAppCamera() : nullptr;
    return camera && camera->mFrame > 0.0f;
  }
  return false;
}

void uInvestigationGUI::moveView(bool back, bool quiet) {
  if (!quiet)
    if (sAppSound* sound = sAppSound::get()) sound->playSe(0, 1);
  if (uInvestigationFrontGUI* front = mpFrontGUI.get()) back ? front->pressBackArrow() : front->pressFwdArrow();
  const uAppLayout* layout = sceneLayout();
  if (uAppMotionCamera* camera = layout ? layout->getAppCamera() : nullptr) camera->resetRotate(CAMERA_MOVE_FRAMES);
  mRoutine = ROUTINE_CAMERA_MOVE;
  mCameraMoveTimer = CAMERA_MOVE_FRAMES;
}

void uInvestigationGUI::getLookAngles(f32* yaw, f32* pitch) const {
  *yaw = 0.0f;
  *pitch = 0.0f;
}

// ---- the tests the panels and the script wait on ----

bool uInvestigationGUI::isBusy() const {
  const uInvestigationFrontGUI* front = mpFrontGUI.get();
  if (front && front->isBusy()) return true;
  if (mRoutine == ROUTINE_CAMERA_MOVE) return true;
  for (const uInvestigationPointGUI* cursor : {mpCursor.get(), mpEvidenceCursor.get()})
    if (cursor && cursor->isBusy()) return true;
  const uMsgWndGUI* window = mpMsgWndGUI.get();
  if (window && window->getDispState() != uMsgWndGUI::DISP_STEADY) return true;
  const uInvestigationEvidenceGUI* evidence = mpEvidenceGUI.get();
  return evidence && evidence->isBusy();
}

bool uInvestigationGUI::isInputLocked() const {
  const uInvestigationFrontGUI* front = mpFrontGUI.get();
  const bool frontDrag = front && front->isDragging();
  if (mMode == MODE_EVIDENCE) return frontDrag || mIsDecided;
  const uInvestigationEvidenceGUI* evidence = mpEvidenceGUI.get();
  return frontDrag || (evidence && evidence->isDragging()) || mIsDecided || mIsCursorGliding;
}

bool uInvestigationGUI::isFrontShown() const {
  const uInvestigationFrontGUI* front = mpFrontGUI.get();
  return front && front->isShown();
}
bool uInvestigationGUI::isFrontAndCursorShown() const { return isFrontShown() && isCursorShown(); }

bool uInvestigationGUI::isOnHit() const {
  const uInvestigationFrontGUI* front = mpFrontGUI.get();
  if (front && front->isBusy() && front->isDragging() && !front->isDragEnd()) return false;
  return mIsOnHit;
}

bool uInvestigationGUI::isEffectPlaying() const {
  const uInvestigationEffectGUI* effect = mpEffectGUI.get();
  return mIsEffectDecide && effect && effect->isPlaying();
}

bool uInvestigationGUI::isTouchOnCursor() const {
  const uInvestigationPointGUI* cursor = mpCursor.get();
  return cursor && cursor->isTouchOnCursor();
}

void uInvestigationGUI::endFrontInput() {
  if (mMode == MODE_EVIDENCE || (mMode == MODE_EXAMINE && mViewHistoryDepth >= 0)) return;
  if (uInvestigationFrontGUI* front = mpFrontGUI.get()) front->reset();
}

void uInvestigationGUI::startFrontInput() {
  if (mMode != MODE_EXAMINE) return;
  if (uInvestigationFrontGUI* front = mpFrontGUI.get()) front->startMain();
}

// A restore records the screen it was made for; on a new size the cursors
// keep their place in layout units.
void uInvestigationGUI::replaceCursors() {
  if (mViewportSize[0] < 0) return;
  const sAppCamera* cameras = sAppCamera::get();
  if (!cameras) return;
  const s32 w = cameras->mScreenWidth, h = cameras->mScreenHeight;
  if (w == mViewportSize[0] && h == mViewportSize[1]) return;
  mViewportSize[0] = w;
  mViewportSize[1] = h;
  const f32 longSide = f32(std::max(w, h)), shortSide = f32(std::min(w, h));
  const f32 x = mCursorRefPos[0] * longSide / LAYOUT_W, y = mCursorRefPos[1] * shortSide / LAYOUT_H;
  for (uInvestigationPointGUI* cursor : {mpCursor.get(), mpEvidenceCursor.get()}) {
    if (!cursor) continue;
    cursor->setPositionX(x);
    cursor->setPositionY(y);
  }
  mCursorTarget[0] = mCursorRefTarget[0];
  mCursorTarget[1] = mCursorRefTarget[1];
  if (uInvestigationPointGUI* cursor = mpCursor.get()) {
    cursor->mViewX = mCursorRefTarget[0] * longSide / LAYOUT_W;
    cursor->mViewY = mCursorRefTarget[1] * shortSide / LAYOUT_H;
  }
  if (!mIsCameraAngleSaved) return;
  const uAppLayout* layout = sceneLayout();
  if (uAppMotionCamera* camera = layout ? layout->getAppCamera() : nullptr) {
    camera->setRotateTarget(mCameraAngle[0], mCameraAngle[1], 0.0f);
  }
}

// Waits for the mode's GUIs; a continued start stays pending for the next.
void uInvestigationGUI::stateStart() {
  if (isBusy()) return;
  mIsStartPending = 0;
  mRoutine = ROUTINE_IDLE;
  uInvestigationMainGUI* main = mpMainGUI.get();
  uInvestigationPointGUI* cursor = mpCursor.get();
  if (mMode == MODE_FINGERPRINT || (mMode == MODE_EVIDENCE && !mContinue)) {
    if (main) main->show();
    mCursorGoal[0] = getCursorX();
    mCursorGoal[1] = getCursorY();
    updateCursorLook();
  } else if (mMode == MODE_EXAMINE) {
    // The cursor opens first; the caption comes a pass later.
    if (cursor && !cursor->isShown()) {
      cursor->open();
      mRoutine = ROUTINE_START;
      return;
    }
    if (main && !main->isShown()) main->show();
    updateCursorLook();
  }
  // The continue flag also carries the examination's continuation label,
  // which the leave clears; here it only keeps the start pending.
  if (mContinue && mMode != MODE_FINGERPRINT) mIsStartPending = 1;
}

// Waits for the scene's layout (and in the examination for its load). Not
// yet: the evidence scene's mirror model and zoom; the examination's angles
// are those the save kept.
void uInvestigationGUI::stateRestore() {
  const uAppLayout* layout = sceneLayout();
  if (!layout) return;
  if (mMode == MODE_EVIDENCE) {
    sAppCamera* cameras = sAppCamera::get();
    if (uFreeCamera* camera = mEvidenceCamera.get(); camera && cameras) cameras->setCamera(camera);
    if (const uInvestigationPointGUI* evidenceCursor = mpEvidenceCursor.get()) {
      const f32 x = evidenceCursor->getPositionX(), y = evidenceCursor->getPositionY();
      glideCursorTo(x, y, false);
    }
  } else if (mMode == MODE_EXAMINE) {
    const sScenario* s = sScenario::get();
    if (const uScene* scene = s ? s->getScene() : nullptr; scene && !scene->isLoadEnd()) return;
    uAppMotionCamera* camera = layout->getAppCamera();
    if (camera && mIsCameraAngleSaved) camera->setRotateTarget(mCameraAngle[0], mCameraAngle[1], 1.0f);
  }
  mRoutine = ROUTINE_IDLE;
}

bool uInvestigationGUI::isAnswerFlag() const {
  if (mAnswerFlagType == 0 && mAnswerFlagNo == 0) return false;
  const sAppFlag* flags = sAppFlag::get();
  return mAnswerFlagType >= 0 && mAnswerFlagNo >= 0 && flags && flags->isFlag(u32(mAnswerFlagType), u32(mAnswerFlagNo));
}

// A screen end may have killed any of the units already: each reference
// that emptied itself is skipped.
void uInvestigationGUI::kill() {
  const uAppLayout* layout = sceneLayout();
  sAppCamera* cameras = sAppCamera::get();
  if (uAppMotionCamera* camera = layout ? layout->getAppCamera() : nullptr; camera && cameras)
    cameras->setCamera(camera);
  auto end = [](auto& ref) {
    if (cUnit* unit = ref.get()) unit->kill();
    ref = nullptr;
  };
  end(mpMainGUI);
  end(mpFrontGUI);
  end(mpEvidenceGUI);
  end(mpEvidenceBgGUI);
  end(mpEffectGUI);
  end(mpCursor);
  end(mpEvidenceCursor);
  end(mpCollision);
  end(mEvidenceCamera);
  mpCollisionRef = nullptr;
  releaseCheckGUI();
  uAppUnit::kill();
}

// ---- the examination ----

void uInvestigationGUI::startExamine(s32 kind, s32 defaultLabel) {
  mExamineKind = kind;
  mIsSilent = kind != 0;
  mMode = MODE_EXAMINE;
  mModePrev = MODE_NONE;
  mStarted = 1;
  mIsStartPending = 1;
  mMissNo = defaultLabel;
  for (cHit& p : mHit) p.clear();
  for (CameraStep& step : mViewHistory) step = CameraStep{};
  mViewHistoryDepth = -1;
  mContinue = 0;
  if (uInvestigationPointGUI* cursor = mpCursor.get()) cursor->open();
}

void uInvestigationGUI::setExaminePoint(s32 index, s32 label, s32 laterLabel, s32 flagType, s32 flagNo) {
  if (!isPoint(index)) return;
  cHit& p = mHit[index];
  p.mNo = u8(label);
  p.mNoChecked = u8(laterLabel);
  p.mFlagType = s16(flagType);
  p.mFlagNo = s16(flagNo);
}

void uInvestigationGUI::setPointMarker(s32 index) {
  if (isPoint(index)) mHit[index].mMarker = 1;
}

// Not yet: the enable of the collision mesh part of the same index.
void uInvestigationGUI::setPointEnable(s32 index, bool on) {
  if (isPoint(index)) mHit[index].mState = on;
}

const uInvestigationGUI::cHit* uInvestigationGUI::getExaminePoint(s32 index) const {
  return isPoint(index) ? &mHit[index] : nullptr;
}

s32 uInvestigationGUI::getExamineLabel() {
  if (!isPoint(mCurrentEntry)) return mMissNo;
  const cHit& p = mHit[mCurrentEntry];
  sAppFlag* flags = sAppFlag::get();
  const bool hasFlag = p.mFlagType >= 0 && p.mFlagNo >= 0;
  if (hasFlag && flags && flags->isFlag(u32(p.mFlagType), u32(p.mFlagNo))) return p.mNoChecked;
  if (hasFlag && flags && !mContinue) flags->onFlag(u32(p.mFlagType), u32(p.mFlagNo));
  return p.mNo;
}

bool uInvestigationGUI::addCheckFlag(s32 type, s32 no) {
  mCheckResult = -1;
  if (mCheckFlagNum >= CHECK_FLAG_NUM) return false;
  mCheckFlag[mCheckFlagNum++] = CheckFlag{type, no};
  return true;
}

bool uInvestigationGUI::isCheckFlagAll() const {
  const sAppFlag* flags = sAppFlag::get();
  bool all = true;
  for (u32 i = 0; i < mCheckFlagNum && all; ++i) {
    const CheckFlag& f = mCheckFlag[i];
    all = f.type >= 0 && f.no >= 0 && flags && flags->isFlag(u32(f.type), u32(f.no));
  }
  mCheckResult = all;
  return all;
}

bool uInvestigationGUI::isRegionFlag() const {
  if (mRegionFlag[0] == 0 && mRegionFlag[1] == 0) return false;
  const sAppFlag* flags = sAppFlag::get();
  return mRegionFlag[0] >= 0 && mRegionFlag[1] >= 0 && flags && flags->isFlag(u32(mRegionFlag[0]), u32(mRegionFlag[1]));
}

// ---- the camera ----

void uInvestigationGUI::clearCameraList() {
  mViewIndex = mViewNum = 0;
  for (CameraStep& step : mViewHistory) step = CameraStep{};
  mViewHistoryDepth = -1;
}

bool uInvestigationGUI::addCameraCut(s32 cut) {
  // Scripts append cuts one command at a time; the list holds what it can.
  if (mViewNum >= CAMERA_LIST_NUM) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uInvestigationGUI::addCameraCut() the camera list is full (%u cuts)\n",
                      CAMERA_LIST_NUM);
    return false;
  }
  mView[mViewNum++] = cut;
  return true;
}

void uInvestigationGUI::setCameraCut(s32 cut, bool atEnd) {
  mCameraCut = cut;
  mCameraAtEnd = atEnd;
  mCameraBackwards = false;
  for (CameraStep& step : mViewHistory) step = CameraStep{};
  mViewHistoryDepth = -1;
}

void uInvestigationGUI::nextCameraCut(s32 cut) {
  setCameraCut(cut, true);
  if (mViewNum == 0) return;
  mViewIndex = (mViewIndex + 1) % mViewNum;
  mCameraCut = mView[mViewIndex];
  mCameraAtEnd = false;
}

// The layout's camera list names the cuts; without one the numbers are cuts.
s32 uInvestigationGUI::cameraCut(s32 camera) const {
  const uAppLayout* layout = sceneLayout();
  return layout && layout->getCameraIndexInfo() ? s32(layout->getCameraListCamera(camera)) : camera;
}

void uInvestigationGUI::startCameraMove(s32 cut, bool atEnd, bool backwards) {
  mCameraCut = cut;
  mCameraAtEnd = atEnd;
  mCameraBackwards = backwards;
  mRoutine = ROUTINE_CAMERA_MOVE;
  mCameraMoveTimer = CAMERA_MOVE_FRAMES;
}

void uInvestigationGUI::moveCamera(s32 from, s32 to, s32 history, bool fromEnd) {
  const s32 fromCut = cameraCut(from), toCut = cameraCut(to);
  if (mCameraCut != fromCut) return;
  bool wentBack = false;
  if (history < 0)
    for (s32 i = mViewHistoryDepth; i >= 0; --i)
      if (mViewHistory[i].cut == toCut) {
        mViewHistoryDepth = i - 1;
        wentBack = true;
        break;
      }
  if (!wentBack && mViewHistoryDepth + 1 < s32(VIEW_HISTORY_NUM))
    mViewHistory[++mViewHistoryDepth] = CameraStep{fromCut, history};
  startCameraMove(toCut, fromEnd || mCameraKeep, false);
}

// The view the camera's cut belongs to; one past the views when it is none
// of them.
void uInvestigationGUI::syncViewIndex() {
  if (mMode != MODE_EXAMINE) return;
  mViewIndex = mViewNum;
  for (u32 i = 0; i < mViewNum; ++i)
    if (mView[i] == mCameraCut) {
      mViewIndex = i;
      break;
    }
}

void uInvestigationGUI::returnCamera() {
  if (mMode != MODE_EXAMINE || mViewHistoryDepth < 0) return;
  const CameraStep step = mViewHistory[mViewHistoryDepth--];
  mContinue = 0;
  startCameraMove(step.cut, false, true);
}

// ---- modes ----

void uInvestigationGUI::startPointOut(bool shout, s32 row, s32 cursorType) {
  if (mMode != MODE_POINT_OUT) mModePrev = mMode;
  if (mModePrev == MODE_EXAMINE) saveCursor();
  mMode = MODE_POINT_OUT;
  mIsStartPending = 1;
  mShout = shout;
  mStarted = 1;
  mCursorType = cursorType;
  mPointOutRow = row;
  mRegionFlag[0] = mRegionFlag[1] = 0;
  if (uInvestigationPointGUI* cursor = mpCursor.get()) cursor->open();
}

void uInvestigationGUI::startDemoPointOut(s32 row, bool option, s32 kind) {
  if (mMode != MODE_POINT_OUT_PICTURE) mModePrev = mMode;
  if (mModePrev == MODE_EXAMINE) saveCursor();
  mMode = MODE_POINT_OUT_PICTURE;
  mIsStartPending = 1;
  mPointOutRow = row;
  mPointOutOption = option;
  mPointOutKind = kind;
  mPointOutPair[0] = mPointOutPair[1] = 0;
  mScriptStart = 1;
}

void uInvestigationGUI::startEvidenceCheck(s32 row) {
  if (mMode == MODE_NONE || mMode == MODE_EXAMINE) mMode = MODE_EVIDENCE;
  mIsStartPending = 1;
  mIsDecided = 0;
  mEvidenceRow = row;
  mEvidenceOpen = true;
  mScriptStart = 1;
  mPending = 0;
}

void uInvestigationGUI::saveCursor() {
  mSavedCursorPos[0] = getCursorX();
  mSavedCursorPos[1] = getCursorY();
}

void uInvestigationGUI::endEvidenceExamine() {
  closeCursors();
  if (uEventcutGUI* cut = mpEventcutGUI.get(); cut && mMode == MODE_POINT_OUT) cut->closeCut(0);
  mPointOutNo = 0;
  mEvidenceRow = -1;
  mEvidenceOpen = false;
  if (mMode == MODE_POINT_OUT && mModePrev == MODE_EXAMINE) setCursor(mSavedCursorPos[0], mSavedCursorPos[1]);
  mMode = mModePrev;
  mIsSilent = 0;
}

// Not yet: the approach views and hit states of the examination, the
// point-out's caption and region flags and the evidence scene.
void uInvestigationGUI::resumeMode() {
  ++mResumeCount;
  mSuspended = false;
  mIsDecided = 0;
  uInvestigationFrontGUI* front = mpFrontGUI.get();
  uInvestigationPointGUI* cursor = mpCursor.get();
  if (mMode == MODE_EXAMINE) {
    if (isCameraMoveRoutine()) return;
    if (front && !front->isShown()) {
      if (cursor && mIsStartPending) cursor->open();
      front->open();
      const uAppLayout* layout = sceneLayout();
      if (uAppMotionCamera* camera = layout ? layout->getAppCamera() : nullptr) camera->resetView();
    }
    mHitIndex = -1;
    updateCursorLook();
    if (mViewHistoryDepth < 0) syncViewIndex();
  } else if (mMode == MODE_POINT_OUT || mMode == MODE_POINT_OUT_PICTURE) {
    if (front) front->open();
    if (cursor) cursor->open();
    if (mPointOutNo < 0) mPointOutNo = -mPointOutNo;
  } else if (mMode == MODE_EVIDENCE || mMode == MODE_FINGERPRINT) {
    if (uInvestigationEvidenceGUI* evidence = mpEvidenceGUI.get()) evidence->open();
    if (uInvestigationEvidenceBgGUI* bg = mpEvidenceBgGUI.get()) bg->show(1);
  }
  mRoutine = ROUTINE_START;
}

void uInvestigationGUI::suspendMode(bool keepGUIs) {
  mSuspended = true;
  mEvidenceOpen = false;
  uInvestigationMainGUI* main = mpMainGUI.get();
  uInvestigationFrontGUI* front = mpFrontGUI.get();
  if (mMode == MODE_EXAMINE) {
    if (main) main->hide();
    if (front) front->close(keepGUIs);
    closeCursor();
    mIsDecided = 0;
  } else if (mMode == MODE_POINT_OUT || mMode == MODE_POINT_OUT_PICTURE) {
    if (front) front->close(keepGUIs);
    mIsDecided = 0;
    if (mPointOutNo > 0) mPointOutNo = -mPointOutNo;
  } else if (mMode == MODE_EVIDENCE || mMode == MODE_FINGERPRINT) {
    if (main) main->hide();
    if (uInvestigationEvidenceGUI* evidence = mpEvidenceGUI.get()) evidence->close();
    if (uInvestigationEvidenceBgGUI* bg = mpEvidenceBgGUI.get()) bg->hide(1);
    // Not yet: the keep-cursors flag and the mirror model.
    closeCursors();
    if (mMode == MODE_EVIDENCE) mIsDecided = 0;
  }
  mRoutine = ROUTINE_IDLE;
}

// Not yet: the decide of each mode beyond its flag; the fingerprint mode's
// powder and prints.
void uInvestigationGUI::endMode() {
  ++mEndCount;
  uInvestigationPointGUI* cursor = mpCursor.get();
  if (mIsEffectDecide) {
    if (uInvestigationEffectGUI* effect = mpEffectGUI.get()) {
      effect->setPosition(getCursorX(), getCursorY());
      effect->play();
    }
  } else {
    if (!cursor || !cursor->isShown()) return;
    const bool wasDecided = mIsDecided;
    if (mMode != MODE_FINGERPRINT) cursor->decide();
    // The dusting clicks only once its prints are all found.
    const bool click = mMode == MODE_FINGERPRINT ? isFingerAllRevealed() : !mIsSilent;
    sAppSound* sound = sAppSound::get();
    if (sound && !wasDecided && click) sound->playSe(0, 1);
  }
  if (mMode != MODE_NONE) mIsDecided = 1;
  if (mMode == MODE_EVIDENCE && mIsPresent) presentEvidence();
}

// The evidence is shown to someone: the player's shout, its voice, and the
// gauge and window make way.
void uInvestigationGUI::presentEvidence() {
  const sScenario* s = sScenario::get();
  const s32 player = s ? s->mPlayer : 0;
  sAppUnit* units = sAppUnit::get();
  if (units)
    if (uObjectionGUI* shout = units->getObjectionGUI().get())
      shout->request(kShoutPresent, uScriptPlayer::getPlayerCharaType(player));
  if (player >= 0 && player <= 2)
    if (sAppSound* sound = sAppSound::get()) sound->playSe(kPresentSeKind[player], kPresentSeNo);
  if (units)
    if (uMentalGaugeGUI* gauge = units->getMentalGaugeGUI().get()) gauge->disappear();
  if (uMsgWndGUI* window = mpMsgWndGUI.get()) {
    window->requestClose();
    window->mBasePos = KxVector3(0.0f, 0.0f, 0.0f);
  }
}

// ---- the evidence view ----

void uInvestigationGUI::setEvidenceOverride(f32 x, f32 y, f32 z, f32 value) {
  mEvidenceOverride[0] = x;
  mEvidenceOverride[1] = y;
  mEvidenceOverride[2] = z;
  mEvidenceOverride[3] = value;
  mEvidenceOverrideOn = true;
}

void uInvestigationGUI::playEvidenceMotion(s32 motion, bool play, bool reverse, bool atOnce) {
  mEvidenceMotion = motion;
  if (!play && !atOnce) return;
  mEvidenceMotionReverse = reverse;
  mEvidenceMotionBlend = atOnce ? 0.0f : 4.0f;
  mSubRoutine = true;
}

// ---- fingerprints ----

void uInvestigationGUI::startFingerprint(s32 kind) {
  if (mMode < MODE_POINT_OUT) {
    mMode = MODE_FINGERPRINT;
    if (uInvestigationPointGUI* cursor = mpCursor.get()) cursor->open();
  }
  mStarted = 1;
  mFingerKind = kind;
  mContinue = 0;
  mCollation = 0;
  mFingerThreshold = kind == kFingerKindStrict ? 0.95f : 0.8f;
  const sScenario* s = sScenario::get();
  sAppUnit* units = sAppUnit::get();
  if ((!s || !s->mIsRestore) && units && units->isExistEventcutGUI()) units->getEventcutGUI()->hideCut(0);
  for (cHit& p : mHit) p.clear();
  if (kind >= 0) {
    cAppParamHolder<APP_PARAM_INV_EVI> table;
    table.load();
    const APP_PARAM_INV_EVI::PARAM* row = table.row(u32(kind));
    sAppResource* resources = sAppResource::get();
    if (row && resources && row->archive.c_str() && *row->archive.c_str())
      resources->addArchive(sAppResource::LIST_BG, row->archive.c_str(), false);
  }
  if (sAppSound* sound = sAppSound::get()) {
    sound->loadSe(kFingerSeKind);
    if (kind == kFingerKindExtra) sound->loadSe(kFingerSeKindExtra);
  }
  mPowderCount = 0;
  mPowderApplied = 0;
  if (sAppFlag* flags = sAppFlag::get()) flags->onFlag(0, SYS_FLAG_FINGERPRINT);
}

s32 uInvestigationGUI::getFingerState(s32 print, bool remember) {
  const s32 index = print >= 0 ? print : mCurrentEntry;
  if (index < 0 || u32(index) >= FINGER_NUM) return FINGER_NONE;
  const s32 state = mFingerState[index];
  if (state == FINGER_PROFILE && remember) mFingerRemembered = mFingerProfile[index];
  return state;
}

bool uInvestigationGUI::isFingerAllRevealed() const {
  for (u32 i = 0; i < mFingerNum && i < FINGER_NUM; ++i)
    if (mFingerState[i] != FINGER_REVEALED && mFingerState[i] != FINGER_PROFILE) return false;
  return true;
}

// ---- the collation unit ----

void uInvestigationGUI::createCheckGUI() {
  releaseCheckGUI();
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  auto* check = new uInvestigationCheckGUI;
  if (units->addUnit(check, sAppUnit::LINE_GUI_01, sAppUnit::MASK_PAUSE))
    mpCheckGUI = check;
  else
    delete check;
}

void uInvestigationGUI::releaseCheckGUI() {
  mCheckDecided = 0;
  if (uInvestigationCheckGUI* check = mpCheckGUI.get()) check->kill();
  mpCheckGUI = nullptr;
  if (uInvestigationPointGUI* cursor = mpEvidenceCursor.get()) cursor->close();
}

void uInvestigationGUI::resetCheckGUI() {
  if (uInvestigationCheckGUI* check = mpCheckGUI.get()) check->reset();
}
void uInvestigationGUI::finishCheckGUI() {
  if (uInvestigationCheckGUI* check = mpCheckGUI.get()) check->finish();
}
bool uInvestigationGUI::isCheckGUIReady() const {
  const uInvestigationCheckGUI* check = mpCheckGUI.get();
  return check && check->isReady();
}
bool uInvestigationGUI::isCheckGUIStay() const {
  const uInvestigationCheckGUI* check = mpCheckGUI.get();
  return !check || check->isStay();
}

void uInvestigationGUI::collate(s32 profileId) {
  if (uInvestigationCheckGUI* check = mpCheckGUI.get()) check->showResult(profileId == mFingerRemembered);
}

// ---- the save block ----

namespace {

enum : u32 {
  OFS_CURSOR = 0, OFS_TARGET = 4, OFS_MODE = 12, OFS_CAPTION = 13, OFS_POINT_OUT = 14, OFS_SILENT = 15,
  OFS_ANSWER = 16, OFS_LAYOUT = 24, OFS_EFFECT_DECIDE = 25, OFS_MOTION_VIEW = 26, OFS_MISS = 27, OFS_VIEW_INDEX = 28,
  OFS_VIEW_DEPTH = 29, OFS_ZOOM_RESET = 30, OFS_LOOK_AREA = 32, OFS_EVIDENCE = 48, OFS_EVIDENCE_KEEP = 49,
  OFS_CONTINUE = 50, OFS_PRESENT = 51, OFS_ANGLE = 64, OFS_SAVED_CURSOR = 176, OFS_VIEW = 184,
  OFS_VIEW_HISTORY = 188, OFS_HIT = 200, HIT_SIZE = 8, OFS_CLEAR_FLAG = 712,
  OFS_CAMERA_START = 96, OFS_CAMERA_END = 112, OFS_ROTATION_START = 128, OFS_ROTATION_END = 144,
  OFS_CAMERA_RATE = 160, OFS_MOTION_FRAME = 164, OFS_MOTION_NO = 168, OFS_MOTION_PLAY = 169, OFS_ZOOM = 172,
};
static_assert(OFS_CAMERA_RATE + 4 == OFS_MOTION_FRAME && OFS_ZOOM + 4 == OFS_SAVED_CURSOR);
static_assert(OFS_ROTATION_END == OFS_ROTATION_START + 16 && OFS_CAMERA_RATE == OFS_ROTATION_END + 16 &&
              OFS_MOTION_FRAME + 4 == OFS_MOTION_NO);

void putVector(cSaveBlock& out, u32 at, const f32* v, u32 n) {
  for (u32 i = 0; i < n; ++i) out.putF32(at + i * 4, v[i]);
}
void getVector(const cSaveBlockView& in, u32 at, f32* v, u32 n) {
  for (u32 i = 0; i < n; ++i) v[i] = in.getF32(at + i * 4);
}
static_assert(OFS_HIT + uInvestigationGUI::HIT_NUM * HIT_SIZE == OFS_CLEAR_FLAG);
static_assert(OFS_CLEAR_FLAG + uInvestigationGUI::CLEAR_FLAG_NUM * 4 == uInvestigationGUI::SAVE_SIZE);
static_assert(OFS_VIEW_HISTORY + uInvestigationGUI::VIEW_HISTORY_NUM * 4 == OFS_HIT);

struct ScreenSize {
  s32 w, h;
  f32 longSide() const { return f32(std::max(w, h)); }
  f32 shortSide() const { return f32(std::min(w, h)); }
};
// A screen size of 0 (no camera system yet) counts as 1.
ScreenSize screenSize() {
  const sAppCamera* cameras = sAppCamera::get();
  return {cameras && cameras->mScreenWidth > 0 ? cameras->mScreenWidth : 1,
          cameras && cameras->mScreenHeight > 0 ? cameras->mScreenHeight : 1};
}

bool isStoredMode(s32 mode) {
  using G = uInvestigationGUI;
  return mode == G::MODE_NONE || mode == G::MODE_EXAMINE || mode == G::MODE_POINT_OUT ||
         mode == G::MODE_POINT_OUT_PICTURE || mode == G::MODE_EVIDENCE;
}

// The views the block holds: up to three, ending at the first byte of 0x80
// or more.
u32 storedViewNum(const cSaveBlockView& in) {
  u32 n = 0;
  while (n < uInvestigationGUI::VIEW_NUM && in.getU8(OFS_VIEW + n) < 0x80) ++n;
  return n;
}

// The floats of [at, at + 4n) are numbers: they become cursor, camera and
// model positions.
bool isFiniteRange(const cSaveBlockView& in, u32 at, u32 n) {
  for (u32 i = 0; i < n; ++i)
    if (!std::isfinite(in.getF32(at + i * 4))) return false;
  return true;
}

}  // namespace

bool uInvestigationGUI::checkState(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE) return false;
  const u8 modes = in.getU8(OFS_MODE);
  if (!isStoredMode(modes & 0xF) || !isStoredMode(modes >> 4)) return false;
  if (!isFiniteRange(in, OFS_SAVED_CURSOR, 2)) return false;
  if ((modes & 0xF) == MODE_EVIDENCE)
    return isFiniteRange(in, OFS_TARGET, 2) && isFiniteRange(in, OFS_CAMERA_START, 3) &&
           isFiniteRange(in, OFS_CAMERA_END, 3) && isFiniteRange(in, OFS_ROTATION_START, 4 + 4 + 1 + 1) &&
           isFiniteRange(in, OFS_ZOOM, 1);
  if ((modes & 0xF) != MODE_EXAMINE && (modes & 0xF) != MODE_POINT_OUT && (modes & 0xF) != MODE_POINT_OUT_PICTURE)
    return true;
  if (!isFiniteRange(in, OFS_TARGET, 2) || !isFiniteRange(in, OFS_ANGLE, 2)) return false;
  // The examination's indices pick views and history steps.
  const s8 depth = s8(in.getU8(OFS_VIEW_DEPTH));
  if (depth < -1 || depth >= s8(VIEW_HISTORY_NUM)) return false;
  return in.getU8(OFS_VIEW_INDEX) <= storedViewNum(in);
}

void uInvestigationGUI::store(cSaveBlock& out) const {
  const ScreenSize screen = screenSize();
  // The fingerprint mode has no room in four bits and is kept as none.
  const u8 mode = isStoredMode(mMode) ? u8(mMode) : 0, prev = isStoredMode(mModePrev) ? u8(mModePrev) : 0;
  out.putU8(OFS_MODE, u8(mode | prev << 4));
  out.putU8(OFS_LAYOUT, u8(mLayoutType));
  out.putF32(OFS_SAVED_CURSOR, mSavedCursorPos[0]);
  out.putF32(OFS_SAVED_CURSOR + 4, mSavedCursorPos[1]);
  out.putU8(OFS_POINT_OUT, u8(mPointOutNo));
  for (u32 i = 0; i < 4; ++i) out.putS32(OFS_LOOK_AREA + i * 4, mLookArea[i]);
  out.putS32(OFS_ANSWER, mAnswerFlagType);
  out.putS32(OFS_ANSWER + 4, mAnswerFlagNo);
  auto putCursor = [&] {
    out.putU16(OFS_CURSOR, u16(s16(getCursorX() * LAYOUT_W / screen.longSide())));
    out.putU16(OFS_CURSOR + 2, u16(s16(getCursorY() * LAYOUT_H / screen.shortSide())));
  };
  switch (mode) {
    case MODE_POINT_OUT:
    case MODE_POINT_OUT_PICTURE:
      putCursor();
      out.putU8(OFS_SILENT, mIsSilent);
      out.putU8(OFS_CAPTION, u8(mCaptionNo));
      [[fallthrough]];
    case MODE_EXAMINE: {
      putCursor();
      out.putF32(OFS_TARGET, mCursorTarget[0]);
      out.putF32(OFS_TARGET + 4, mCursorTarget[1]);
      out.putF32(OFS_ANGLE, mCameraAngle[0]);
      out.putF32(OFS_ANGLE + 4, mCameraAngle[1]);
      out.putU8(OFS_MISS, u8(mMissNo));
      out.putU8(OFS_EFFECT_DECIDE, mIsEffectDecide);
      out.putU8(OFS_MOTION_VIEW, mIsMotionView);
      const u32 views = std::min(mViewNum, VIEW_NUM);
      // A view past the three the block keeps is saved as none of them, so
      // that the block is taken back.
      out.putU8(OFS_VIEW_INDEX, u8(std::min(mViewIndex, views)));
      for (u32 i = 0; i < views; ++i) out.putU8(OFS_VIEW + i, u8(mView[i]));
      if (views < VIEW_NUM) out.putU8(OFS_VIEW + views, 0xFF);
      for (u32 i = 0; i < VIEW_HISTORY_NUM; ++i) {
        out.putU16(OFS_VIEW_HISTORY + i * 4, u16(s16(mViewHistory[i].cut)));
        out.putU16(OFS_VIEW_HISTORY + i * 4 + 2, u16(s16(mViewHistory[i].tag)));
      }
      out.putU8(OFS_VIEW_DEPTH, u8(s8(mViewHistoryDepth)));
      storeHits(out);
      for (u32 i = 0; i < mClearFlagNum && i < CLEAR_FLAG_NUM; ++i) {
        out.putU16(OFS_CLEAR_FLAG + i * 4, u16(mClearFlag[i].type));
        out.putU16(OFS_CLEAR_FLAG + i * 4 + 2, u16(mClearFlag[i].no));
      }
      if (mClearFlagNum < CLEAR_FLAG_NUM) out.putU16(OFS_CLEAR_FLAG + mClearFlagNum * 4, 0xFFFF);
      break;
    }
    case MODE_EVIDENCE:
      out.putU8(OFS_EVIDENCE, u8(mEvidenceRow));
      out.putU8(OFS_EVIDENCE_KEEP, mEvidenceKeep);
      putCursor();
      out.putU8(OFS_CONTINUE, mContinue);
      out.putU8(OFS_PRESENT, mIsPresent);
      storeEvidence(out);
      out.putU8(OFS_ZOOM_RESET, mIsZoomReset);
      if (const uInvestigationEvidenceGUI* evidence = mpEvidenceGUI.get()) out.putF32(OFS_ZOOM, evidence->mZoom);
      out.putF32(OFS_TARGET, mPanOffset[0]);
      out.putF32(OFS_TARGET + 4, mPanOffset[1]);
      storeHits(out);
      out.putF32(OFS_MOTION_FRAME, mMotionFrame);
      out.putU8(OFS_MOTION_NO, mMotionNo);
      out.putU8(OFS_MOTION_PLAY, mMotionPlaying);
      break;
    default:
      out.putU32(OFS_CURSOR, 0);
      break;
  }
}

// The camera stands at one end of its move or between: at an end the live
// camera and model are that end's values.
void uInvestigationGUI::storeEvidence(cSaveBlock& out) const {
  KxVector3 start = mCameraStart, end = mCameraEnd;
  KxVector4 rotationStart = mRotationStart, rotationEnd = mRotationEnd;
  const uFreeCamera* camera = mEvidenceCamera.get();
  const KxVector3 live = camera ? camera->mCameraPos : mCameraPos;
  if (mCameraRate <= 0.0f) {
    start = live;
    rotationStart = mRotation;
  } else if (mCameraRate >= 1.0f) {
    end = live;
    rotationEnd = mRotation;
  }
  const f32 a[3] = {start.x, start.y, start.z}, b[3] = {end.x, end.y, end.z};
  putVector(out, OFS_CAMERA_START, a, 3);
  putVector(out, OFS_CAMERA_END, b, 3);
  const f32 c[4] = {rotationStart.x, rotationStart.y, rotationStart.z, rotationStart.w};
  const f32 d[4] = {rotationEnd.x, rotationEnd.y, rotationEnd.z, rotationEnd.w};
  putVector(out, OFS_ROTATION_START, c, 4);
  putVector(out, OFS_ROTATION_END, d, 4);
  out.putF32(OFS_CAMERA_RATE, mCameraRate);
}

void uInvestigationGUI::restoreEvidence(const cSaveBlockView& in) {
  f32 v[4];
  getVector(in, OFS_CAMERA_START, v, 3);
  mCameraStart = KxVector3(v[0], v[1], v[2]);
  getVector(in, OFS_CAMERA_END, v, 3);
  mCameraEnd = KxVector3(v[0], v[1], v[2]);
  getVector(in, OFS_ROTATION_START, v, 4);
  mRotationStart = KxVector4(v[0], v[1], v[2], v[3]);
  getVector(in, OFS_ROTATION_END, v, 4);
  mRotationEnd = KxVector4(v[0], v[1], v[2], v[3]);
  mCameraRate = in.getF32(OFS_CAMERA_RATE);
  // Until the evidence scene lands the live camera stands at its end.
  const bool atEnd = mCameraRate >= 1.0f;
  mCameraPos = atEnd ? mCameraEnd : mCameraStart;
  mRotation = atEnd ? mRotationEnd : mRotationStart;
  mPanOffset[0] = in.getF32(OFS_TARGET);
  mPanOffset[1] = in.getF32(OFS_TARGET + 4);
  if (uInvestigationEvidenceGUI* evidence = mpEvidenceGUI.get()) evidence->mZoom = in.getF32(OFS_ZOOM);
  mMotionFrame = in.getF32(OFS_MOTION_FRAME);
  mMotionNo = in.getU8(OFS_MOTION_NO);
  mMotionPlaying = in.getU8(OFS_MOTION_PLAY);
}

void uInvestigationGUI::storeHits(cSaveBlock& out) const {
  for (u32 i = 0; i < HIT_NUM; ++i) {
    const cHit& p = mHit[i];
    const u32 at = OFS_HIT + i * HIT_SIZE;
    out.putU8(at, p.mNo);
    out.putU8(at + 1, p.mNoChecked);
    out.putU8(at + 2, p.mState);
    out.putU16(at + 4, u16(p.mFlagType));
    out.putU16(at + 6, u16(p.mFlagNo));
  }
}

void uInvestigationGUI::restoreHits(const cSaveBlockView& in) {
  for (u32 i = 0; i < HIT_NUM; ++i) {
    cHit& p = mHit[i];
    const u32 at = OFS_HIT + i * HIT_SIZE;
    p.mNo = in.getU8(at);
    p.mNoChecked = in.getU8(at + 1);
    p.mState = in.getU8(at + 2);
    p.mFlagType = s16(in.getU16(at + 4));
    p.mFlagNo = s16(in.getU16(at + 6));
  }
}

// The front GUI comes back as the sub-panel state shows it, and with it the
// cursor and the caption.
void uInvestigationGUI::restoreExamineGUIs() {
  uInvestigationFrontGUI* front = mpFrontGUI.get();
  if (!front) return;
  front->resumeFromPanel();
  if (!front->isShown()) return;
  if (uInvestigationPointGUI* cursor = mpCursor.get()) cursor->open();
  updateCursorLook();
  if (uInvestigationMainGUI* main = mpMainGUI.get()) main->show();
}

bool uInvestigationGUI::restore(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  const ScreenSize screen = screenSize();
  const u8 modes = in.getU8(OFS_MODE);
  mMode = modes & 0xF;
  mModePrev = modes >> 4;
  mSavedCursorPos[0] = in.getF32(OFS_SAVED_CURSOR);
  mSavedCursorPos[1] = in.getF32(OFS_SAVED_CURSOR + 4);
  mLayoutType = in.getU8(OFS_LAYOUT);
  mPointOutNo = s8(in.getU8(OFS_POINT_OUT));
  mIsStartPending = 0;
  for (u32 i = 0; i < 4; ++i) mLookArea[i] = in.getS32(OFS_LOOK_AREA + i * 4);
  mAnswerFlagType = in.getS32(OFS_ANSWER);
  mAnswerFlagNo = in.getS32(OFS_ANSWER + 4);
  auto getCursor = [&] {
    mCursorRefPos[0] = f32(s16(in.getU16(OFS_CURSOR)));
    mCursorRefPos[1] = f32(s16(in.getU16(OFS_CURSOR + 2)));
    const f32 x = mCursorRefPos[0] * screen.longSide() / LAYOUT_W, y = mCursorRefPos[1] * screen.shortSide() / LAYOUT_H;
    for (uInvestigationPointGUI* cursor : {mpCursor.get(), mpEvidenceCursor.get()}) {
      if (!cursor) continue;
      cursor->setPositionX(x);
      cursor->setPositionY(y);
    }
    mViewportSize[0] = screen.w;
    mViewportSize[1] = screen.h;
  };
  switch (mMode) {
    case MODE_POINT_OUT:
    case MODE_POINT_OUT_PICTURE:
      mIsSilent = in.getU8(OFS_SILENT);
      mCaptionNo = in.getU8(OFS_CAPTION);
      [[fallthrough]];
    case MODE_EXAMINE: {
      getCursor();
      mCursorTarget[0] = mCursorRefTarget[0] = in.getF32(OFS_TARGET);
      mCursorTarget[1] = mCursorRefTarget[1] = in.getF32(OFS_TARGET + 4);
      mCameraAngle[0] = in.getF32(OFS_ANGLE);
      mCameraAngle[1] = in.getF32(OFS_ANGLE + 4);
      mIsCameraAngleSaved = 1;
      mMissNo = in.getU8(OFS_MISS);
      mIsEffectDecide = in.getU8(OFS_EFFECT_DECIDE);
      mIsMotionView = in.getU8(OFS_MOTION_VIEW);
      mViewNum = storedViewNum(in);
      for (u32 i = 0; i < mViewNum; ++i) mView[i] = in.getU8(OFS_VIEW + i);
      mViewIndex = in.getU8(OFS_VIEW_INDEX);
      for (u32 i = 0; i < VIEW_HISTORY_NUM; ++i)
        mViewHistory[i] = CameraStep{s16(in.getU16(OFS_VIEW_HISTORY + i * 4)),
                                       s16(in.getU16(OFS_VIEW_HISTORY + i * 4 + 2))};
      mViewHistoryDepth = s8(in.getU8(OFS_VIEW_DEPTH));
      restoreHits(in);
      mClearFlagNum = 0;
      while (mClearFlagNum < CLEAR_FLAG_NUM && s16(in.getU16(OFS_CLEAR_FLAG + mClearFlagNum * 4)) >= 0) {
        mClearFlag[mClearFlagNum] = ClearFlag{s16(in.getU16(OFS_CLEAR_FLAG + mClearFlagNum * 4)),
                                              s16(in.getU16(OFS_CLEAR_FLAG + mClearFlagNum * 4 + 2))};
        ++mClearFlagNum;
      }
      if (mMode != MODE_EXAMINE) return true;
      restoreExamineGUIs();
      break;
    }
    case MODE_EVIDENCE:
      // The number is checked against the evidence table where it is used.
      mEvidenceRow = in.getU8(OFS_EVIDENCE);
      mEvidenceKeep = in.getU8(OFS_EVIDENCE_KEEP);
      getCursor();
      mContinue = in.getU8(OFS_CONTINUE);
      mIsPresent = in.getU8(OFS_PRESENT);
      mIsZoomReset = in.getU8(OFS_ZOOM_RESET);
      restoreEvidence(in);
      restoreHits(in);
      break;
    default:
      return true;
  }
  mRoutine = ROUTINE_RESTORE;
  return true;
}
