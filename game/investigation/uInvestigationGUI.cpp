#include "game/investigation/uInvestigationGUI.h"

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxDebugReport.h"
#include "game/character/uAppLayout.h"
#include "game/character/uScene.h"
#include "game/framework/cAppParamInvestigation.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"
#include "game/script/uEventcutGUI.h"

KX_DEFINE_DTI(uInvestigationGUI, uAppGUI, 0);

namespace {

constexpr s32 kFingerSeKind = 15, kFingerSeKindExtra = 19, kFingerKindExtra = 3, kFingerKindStrict = 10;

bool isPoint(s32 index) { return index >= 0 && u32(index) < uInvestigationGUI::POINT_NUM; }

const uAppLayout* sceneLayout() {
  const sScenario* s = sScenario::get();
  const uScene* scene = s ? s->getScene() : nullptr;
  return scene ? scene->getLayout() : nullptr;
}

}  // namespace

void uInvestigationGUI::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("mLayoutType", this, &mLayoutType);
  list->addField<KX_PROP_S32>("mMode", this, &mMode);
  list->addField<KX_PROP_S32>("mCurrentEntry", this, &mCurrentEntry);
  uAppGUI::registerProperties(list);
}

void uInvestigationGUI::move() {
  uAppGUI::move();
  if (mRoutine == ROUTINE_CAMERA_MOVE) {
    mCameraMoveTimer -= getDeltaTime();
    if (mCameraMoveTimer <= 0.0f) mRoutine = ROUTINE_IDLE;
  }
}

void uInvestigationGUI::kill() {
  releaseCheckGUI();
  uAppGUI::kill();
}

// ---- the examination ----

void uInvestigationGUI::startExamine(s32 kind, s32 defaultLabel) {
  mExamineKind = kind;
  mMode = MODE_EXAMINE;
  mStarted = 1;
  mDefaultLabel = defaultLabel;
  for (ExaminePoint& p : mPoint) p = ExaminePoint{};
  for (CameraStep& step : mCameraHistory) step = CameraStep{};
  mCameraHistoryIndex = -1;
  mContinue = 0;
  mCursorOpen[0] = true;
}

void uInvestigationGUI::setExaminePoint(s32 index, s32 label, s32 laterLabel, s32 flagType, s32 flagNo) {
  if (!isPoint(index)) return;
  ExaminePoint& p = mPoint[index];
  p.label = u8(label);
  p.laterLabel = u8(laterLabel);
  p.flagType = s16(flagType);
  p.flagNo = s16(flagNo);
}

void uInvestigationGUI::setPointMarker(s32 index) {
  if (isPoint(index)) mPoint[index].marker = 1;
}

// Not yet: the enable of the collision mesh part of the same index.
void uInvestigationGUI::setPointEnable(s32 index, bool on) {
  if (isPoint(index)) mPoint[index].enable = on;
}

const uInvestigationGUI::ExaminePoint* uInvestigationGUI::getExaminePoint(s32 index) const {
  return isPoint(index) ? &mPoint[index] : nullptr;
}

s32 uInvestigationGUI::getExamineLabel() {
  if (!isPoint(mCurrentEntry)) return mDefaultLabel;
  const ExaminePoint& p = mPoint[mCurrentEntry];
  sAppFlag* flags = sAppFlag::get();
  const bool hasFlag = p.flagType >= 0 && p.flagNo >= 0;
  if (hasFlag && flags && flags->isFlag(u32(p.flagType), u32(p.flagNo))) return p.laterLabel;
  if (hasFlag && flags && !mContinue) flags->onFlag(u32(p.flagType), u32(p.flagNo));
  return p.label;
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
  mCameraListPos = mCameraListNum = 0;
  for (CameraStep& step : mCameraHistory) step = CameraStep{};
  mCameraHistoryIndex = -1;
}

bool uInvestigationGUI::addCameraCut(s32 cut) {
  // Scripts append cuts one command at a time; the list holds what it can.
  if (mCameraListNum >= CAMERA_LIST_NUM) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uInvestigationGUI::addCameraCut() the camera list is full (%u cuts)\n",
                      CAMERA_LIST_NUM);
    return false;
  }
  mCameraList[mCameraListNum++] = cut;
  return true;
}

void uInvestigationGUI::setCameraCut(s32 cut, bool atEnd) {
  mCameraCut = cut;
  mCameraAtEnd = atEnd;
  mCameraBackwards = false;
  for (CameraStep& step : mCameraHistory) step = CameraStep{};
  mCameraHistoryIndex = -1;
}

void uInvestigationGUI::nextCameraCut(s32 cut) {
  setCameraCut(cut, true);
  if (mCameraListNum == 0) return;
  mCameraListPos = (mCameraListPos + 1) % mCameraListNum;
  mCameraCut = mCameraList[mCameraListPos];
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
    for (s32 i = mCameraHistoryIndex; i >= 0; --i)
      if (mCameraHistory[i].cut == toCut) {
        mCameraHistoryIndex = i - 1;
        wentBack = true;
        break;
      }
  if (!wentBack && mCameraHistoryIndex + 1 < s32(CAMERA_HISTORY_NUM))
    mCameraHistory[++mCameraHistoryIndex] = CameraStep{fromCut, history};
  startCameraMove(toCut, fromEnd || mCameraKeep, false);
}

void uInvestigationGUI::returnCamera() {
  if (mMode != MODE_EXAMINE || mCameraHistoryIndex < 0) return;
  const CameraStep step = mCameraHistory[mCameraHistoryIndex--];
  mContinue = 0;
  startCameraMove(step.cut, false, true);
}

// ---- modes ----

void uInvestigationGUI::startPointOut(bool shout, s32 row, s32 cursorType) {
  if (mMode != MODE_POINT_OUT) mPrevMode = mMode;
  mMode = MODE_POINT_OUT;
  mShout = shout;
  mStarted = 1;
  mCursorType = cursorType;
  mPointOutRow = row;
  mRegionFlag[0] = mRegionFlag[1] = 0;
  mCursorOpen[0] = true;
}

void uInvestigationGUI::startPointOutPicture(s32 row, bool option, s32 kind) {
  if (mMode != MODE_POINT_OUT_PICTURE) mPrevMode = mMode;
  mMode = MODE_POINT_OUT_PICTURE;
  mPointOutRow = row;
  mPointOutOption = option;
  mPointOutKind = kind;
  mPointOutPair[0] = mPointOutPair[1] = 0;
  mScriptStart = 1;
}

void uInvestigationGUI::startEvidenceExamine(s32 row) {
  if (mMode < MODE_POINT_OUT) mMode = MODE_EVIDENCE;
  mEvidenceRow = row;
  mEvidenceOpen = true;
  mScriptStart = 1;
  mPending = 0;
}

void uInvestigationGUI::endEvidenceExamine() {
  mEvidenceRow = -1;
  mEvidenceOpen = false;
}

// Not yet: the mode GUIs these show, hide and end.
void uInvestigationGUI::resumeMode() {
  ++mResumeCount;
  mSuspended = false;
}
void uInvestigationGUI::suspendMode() {
  mSuspended = true;
  mEvidenceOpen = false;
}
void uInvestigationGUI::endMode() {
  ++mEndCount;
  closeCursors();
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
    mCursorOpen[0] = true;
  }
  mStarted = 1;
  mFingerKind = kind;
  mContinue = 0;
  mCollation = 0;
  mFingerThreshold = kind == kFingerKindStrict ? 0.95f : 0.8f;
  const sScenario* s = sScenario::get();
  sAppUnit* units = sAppUnit::get();
  if ((!s || !s->mIsRestore) && units && units->isExistEventcutGUI()) units->getEventcutGUI()->hideCut(0);
  for (ExaminePoint& p : mPoint) p = ExaminePoint{};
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
  mCursorOpen[1] = false;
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
