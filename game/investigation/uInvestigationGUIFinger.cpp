// The fingerprint mode of the investigation controller: its start, the
// scene's fingerprint steps, the powder step, the print checks, the dust
// decide and the collation hooks.
#include <algorithm>
#include <cmath>

#include "engine/core/KxDebugReport.h"
#include "engine/core/sResource.h"

#include "engine/render/rTexture.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/investigation/rFinger.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/script/sScenario.h"
#include "game/script/uEventcutGUI.h"

namespace {

constexpr s32 kFingerSeKind = 15, kFingerSeKindExtra = 19;
// Evidence numbers with special handling: 3 loads a second sound set, 5 varies the spread of the
// powder points from step to step, and 10 asks for a higher share of each print and gets its own
// near plane.
constexpr s32 kEvidenceExtraSe = 3, kEvidenceSpaced = 5, kEvidenceStrict = 10;
constexpr s32 kDustSeNo = 24;
constexpr f32 kStrictNearPlane = 15.0f;
// No brush reaches past a mask of the largest side twice over: a larger
// radius from a file only costs time.
constexpr f32 kBrushMax = 4096.0f;

// A brush radius from the file: whole pixels, 0 (keep the model's) for none
// or a value that is no radius.
u32 brushRadius(f32 r) { return r >= 1.0f ? u32(std::min(r, kBrushMax)) : 0; }

}  // namespace

// Resets the controller's fingerprint state for one piece of evidence. The table row is looked up
// before anything is changed, so a refused number leaves the current mode, counters and flag as
// they were.
void uInvestigationGUI::startFingerprint(s32 no) {
  // The number comes from the script or a save: a row the table lacks starts nothing.
  const APP_PARAM_INV_EVI::PARAM* record = no >= 0 ? mEvidenceTable.row(u32(no)) : nullptr;
  if (!record) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uInvestigationGUI::startFingerprint() evidence %d is not in the table\n", no);
    return;
  }
  // From any other mode mMode stays as it is and the cursor is not switched, but the rest of the
  // reset below still runs.
  if (mMode == MODE_NONE || mMode == MODE_EXAMINE) {
    mMode = MODE_FINGERPRINT;
    if (uInvestigationPointGUI* cursor = mpEvidenceCursor.get()) cursor->enableFinger();
  }
  mIsStartPending = 1;
  mEvidenceNo = no;
  mContinue = 0;
  mStarted = 1;
  mIsPointerMode = 0;
  mIsCollating = 0;
  // The share of a print's pixels that printState() wants painted before the print counts: 95 of
  // 100 for the strict evidence, 80 of 100 for the rest.
  mRatio = no == kEvidenceStrict ? 0.95f : 0.8f;
  // While a scenario is being restored the event cut is left alone; otherwise cut 0 is hidden,
  // also when there is no scenario.
  const sScenario* s = sScenario::get();
  if (!s || !s->mIsRestore)
    if (uEventcutGUI* cut = mpEventcutGUI.get()) cut->hideCut(0);
  // The dusting's counters and the evidence GUI's dust request.
  mPowderStep = 0;
  mPowderCount = 0;
  mIsDustAtGoal = 0;
  mPanOffset = KxVector3(0.0f, 0.0f, 0.0f);
  mPanTarget = KxVector3(0.0f, 0.0f, 0.0f);
  for (cHit& p : mHit) p.clear();
  mZoomStartPos = mZoomEndPos = KxVector3(0.0f, 0.0f, 0.0f);
  mZoomStartRot = mZoomEndRot = KxQuaternion(0.0f, 0.0f, 0.0f, 0.0f);
  mZoomT = 0.0f;
  addEvidenceArchive(*record);
  if (sAppSound* sound = sAppSound::get()) {
    sound->loadSe(kFingerSeKind);
    if (no == kEvidenceExtraSe) sound->loadSe(kFingerSeKindExtra);
  }
  // Stays on for as long as the mode lasts; tearDownFingerprintScene() turns it off again.
  if (sAppFlag* flags = sAppFlag::get()) flags->onFlag(0, SYS_FLAG_FINGERPRINT);
}

// Applies the tuning of the evidence's fingerprint resource to camera, gauge, model and powder
// limits. Without that resource it returns early and those keep their values. modelMade guards the
// settings that belong to a newly made model, so a call without it does not restart the motion or
// reset the brushes.
void uInvestigationGUI::setupFingerprintScene(bool modelMade) {
  uModelExt* model = mpEvidenceModel.get();
  if (model && isAnswerShown()) model->mAnsSetReq = true;
  const APP_PARAM_INV_EVI::PARAM* row = mEvidenceNo >= 0 ? mEvidenceTable.row(u32(mEvidenceNo)) : nullptr;
  sAppResource* resources = sAppResource::get();
  // A resource already held is kept, so a repeated call does not take a second reference;
  // tearDownFingerprintScene() gives back the one taken here.
  if (!mpFinger && row && resources && row->model.c_str() && *row->model.c_str())
    mpFinger = kxCast<rFinger>(resources->getResource(&rFinger::DTI, row->model.c_str(), sResource::REQUEST_NOW));
  if (!mpFinger) return;
  const rFinger::cTuning& t = mpFinger->getTuning();
  if (uFreeCamera* camera = mEvidenceCamera.get()) {
    camera->mCameraPos.z = t.mCameraZ;
    if (mEvidenceNo == kEvidenceStrict) camera->mNearPlane = kStrictNearPlane;
  }
  if (uInvestigationEvidenceGUI* evidence = mpEvidenceGUI.get()) evidence->initGauge();
  // A step of 0 or less never reaches the pan's target.
  mPanSpeed = t.mPanSpeed > 0.0f ? t.mPanSpeed : 1.0f;
  if (model && modelMade) {
    // A radius of 12.7 in the file arrives as 12, 0.5 as 0 and 5000 as 4096.
    model->setUpdateRange(brushRadius(t.mUpdateRange));
    model->setUpdateRangeSub(brushRadius(t.mUpdateRangeSub));
    // A negative motion number leaves the model in the motion it already has.
    if (t.mStartMotion >= 0) model->setMainMotion(u32(t.mStartMotion), 4, 0.0f, 0.0f, 1.0f);
  }
  // The powder starts full; moveFingerprint() then works out what is left from the model's own
  // count.
  mPowderMax = mPowderLeft = t.mPowderNum;
  mPowderFew = t.mPowderFew;
  mPowderSome = t.mPowderSome;
  mPowderMin = t.mPowderMin;
}

// Undoes the start and the scene setup. The check unit goes first, so that its list is restored
// while the rest still stands.
void uInvestigationGUI::tearDownFingerprintScene() {
  releaseCheckGUI();
  if (mpFinger) mpFinger->release();
  // Cleared so that the next setup loads afresh; until then the print checks see no resource and
  // report no print.
  mpFinger = nullptr;
  if (sAppResource* resources = sAppResource::get()) resources->removeArchive(FINGER_ARCHIVE);
  if (sAppSound* sound = sAppSound::get()) sound->releaseSe(kFingerSeKind);
  if (uInvestigationPointGUI* cursor = mpCursor.get()) cursor->killFinger();
  if (uInvestigationPointGUI* cursor = mpEvidenceCursor.get()) cursor->killFinger();
  if (sAppFlag* flags = sAppFlag::get()) flags->offFlag(0, SYS_FLAG_FINGERPRINT);
}

void uInvestigationGUI::moveFingerprint() {
  const uModelExt* model = mpEvidenceModel.get();
  if (mMode != MODE_FINGERPRINT || !model) return;
  // The comparison keeps the result from dropping below zero: with a maximum of 100, a count of 30
  // leaves 70 and a count of 130 leaves 0.
  mPowderLeft = mPowderMax > model->mRemainNum ? mPowderMax - model->mRemainNum : 0;
}

// Outside pointer mode this dusts the model at the evidence cursor. In pointer mode it starts the
// dust effect on both cursors and fixes which hit area is being checked.
void uInvestigationGUI::decideDust() {
  uInvestigationPointGUI* pointer = mpEvidenceCursor.get();
  if (!mIsPointerMode) {
    uModelExt* model = mpEvidenceModel.get();
    if (!model || !pointer) return;
    s32 primitive = -1;
    f32 uv[2];
    // A pick that misses the model does nothing at all: no paint request, no cursor reaction and
    // no sound.
    if (!model->pickScreen(s32(pointer->getPositionX()), s32(pointer->getPositionY()), model->getViweportNo(),
                           &primitive, uv))
      return;
    model->setPaintRequest(primitive, uv[0], uv[1], uModelExt::MODE_DUST);
    pointer->decide();
    if (sAppSound* sound = sAppSound::get()) sound->playSe(kFingerSeKind, kDustSeNo);
    return;
  }
  if (uInvestigationPointGUI* cursor = mpCursor.get()) cursor->startFingerDust();
  if (pointer) pointer->startFingerDust();
  // checkCurrentPrint() later looks up the print by this hit.
  mHitIndex = pickHit();
  // While this is set applyPowder() does nothing; endCollation() clears it.
  mIsDecided = 1;
  mIsCursorGliding = 0;
}

// The scope follows the point of the evidence under the screen's reference
// point, as its own camera sees it.
void uInvestigationGUI::placeScope() {
  // Each early return in this method leaves the cursor and the scope where they last were.
  uInvestigationEvidenceGUI* evidence = mpEvidenceGUI.get();
  if (!evidence || evidence->isOpeningOrClosing()) return;
  sAppUnit* units = sAppUnit::get();
  if (!units || units->getStateSubPanelCtrlGUI() == 1) return;
  const sAppCamera* cameras = sAppCamera::get();
  const uCamera* active = cameras ? cameras->getCurrentCamera() : nullptr;
  if (!active) return;
  const auto* main = kxCast<sMobileSkeletonMain>(sMain::get());
  if (!main) return;
  // The layout's x runs along the viewport's long side, as in the powder step.
  const f32 H = main->getViewportHeight(), W = main->getViewportWidth();
  const f32 sx = H / LAYOUT_W, sy = W / LAYOUT_H;
  ScreenRay ray;
  if (!calcScreenRay(&ray, s32(POWDER_X * sx), s32(POWDER_Y * sy), active->getViewMatrix(),
                     active->getProjectionMatrix(), KxRect(0, 0, s32(H), s32(W))))
    return;
  // The camera's z serves as the distance along the ray. The model is not picked here, so the
  // point need not lie on its surface.
  const f32 z = active->mCameraPos.z;
  const KxVector3 p(ray.origin.x + ray.direction.x * z, ray.origin.y + ray.direction.y * z,
                    ray.origin.z + ray.direction.z * z);
  const uFreeCamera* scope = evidence->mpScopeCamera.get();
  if (!scope) return;
  const KxMatrix m = scope->getViewMatrix() * scope->getProjectionMatrix();
  const KxVector3 c = m.transformCoord(p);
  // The fourth component of the same row-vector transform, worked out separately because the
  // division by w is done below.
  const f32 w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
  // Behind the scope's eye there is no point to show.
  if (!(w > 0.0f) || !std::isfinite(c.x) || !std::isfinite(c.y)) return;
  const f32 half = f32(uInvestigationEvidenceGUI::SCOPE_VIEW_SIZE / 2);
  const f32 left = uInvestigationEvidenceGUI::SCOPE_HOME_X - half, top = uInvestigationEvidenceGUI::SCOPE_HOME_Y - half;
  const f32 width = 2.0f * half * sx, height = 2.0f * half * sy;
  // After the division, -1 lands on left, 0 on left plus half the width and 1 on left plus the
  // whole width. The y term is flipped because clip space counts upwards and the layout downwards.
  const f32 x = std::trunc(left + (c.x / w + 1.0f) * width / 2.0f);
  const f32 y = std::trunc(top + (1.0f - c.y / w) * height / 2.0f);
  // A very small w can still throw the point far off. Written as negated comparisons, the tests
  // also refuse a value that is not a number.
  if (!(std::fabs(x) < 1.0e6f) || !(std::fabs(y) < 1.0e6f)) return;
  if (uInvestigationPointGUI* cursor = mpCursor.get()) {
    cursor->setPositionX(x);
    cursor->setPositionY(y);
  }
  evidence->setScopePosition(x, y);
}

// Grades the pixel count of one powder step. With min 10, some 50 and few 200, a count of 10 gives
// none, 30 little, 50 some and 200 much; few is thus the upper bound. Without a fingerprint
// resource anything above min is much.
s32 uInvestigationGUI::powderFeedback(u32 f, bool hasFinger, s32 few, s32 some, s32 min) {
  // Widened so that a large unsigned count is compared with the signed limits without wrapping.
  const s64 n = f;
  if (n <= min) return FEEDBACK_NONE;
  if (!hasFinger || n >= few) return FEEDBACK_MUCH;
  return n >= some ? FEEDBACK_SOME : FEEDBACK_LITTLE;
}

// Paints at up to five points around the layout's powder position and returns the resulting pixel
// count, 0 when nothing could be painted.
u32 uInvestigationGUI::applyPowder(bool withSound, bool single) {
  uModelExt* model = mpEvidenceModel.get();
  if (mIsDecided || !model) return 0;
  f32 c = 1.0f;
  if (mEvidenceNo == kEvidenceSpaced) {
    // The arm grows from 0.1 to 0.8 of its full length over eight calls, then starts again at 0.1.
    c = f32(mPowderStep + 1) * 0.1f;
    mPowderStep = (mPowderStep + 1) % 8;
  }
  const auto* main = kxCast<sMobileSkeletonMain>(sMain::get());
  if (!main) return 0;
  // The viewport's height is its long side: the layout's x runs along it.
  const f32 H = main->getViewportHeight(), W = main->getViewportWidth();
  const f32 arm = POWDER_ARM * c;
  const f32 x0 = std::trunc(H / LAYOUT_W * POWDER_X), y0 = W / LAYOUT_H * POWDER_Y;
  f32 points[5][2];
  f32 y = std::trunc(y0 - arm);
  // The points form a cross: three down the middle, then left and right. With a centre of 200, 100
  // and an arm of 30 they are (200, 70), (200, 100), (200, 130), (170, 100) and (230, 100).
  for (u32 i = 0; i < 3; ++i, y = std::trunc(y) + arm) points[i][0] = x0, points[i][1] = y;
  const f32 x = std::trunc(H / LAYOUT_W * POWDER_X - arm);
  points[3][0] = x, points[3][1] = std::trunc(y0);
  points[4][0] = std::trunc(x) + 2.0f * arm, points[4][1] = std::trunc(y0);
  u32 f = 0;
  for (const f32* p : points) {
    s32 primitive = -1;
    f32 uv[2];
    // A point beside the model is skipped and adds nothing to the count.
    if (!model->pickScreen(s32(p[0]), s32(p[1]), model->getViweportNo(), &primitive, uv)) continue;
    if (!single) {
      f += model->paintAt(primitive, uv[0], uv[1], uModelExt::MODE_REMOVE);
      continue;
    }
    const u32 previous = model->mUpdateRangeSub;
    // The fixed range and the fade switch are meant for this one paint only, so both are set right
    // before it.
    model->mUpdateRangeSub = POWDER_SINGLE_RANGE;
    model->mUpdateNoFade = true;
    f = model->paintAt(primitive, uv[0], uv[1], uModelExt::MODE_REMOVE);
    model->mUpdateNoFade = false;
    if (previous) model->mUpdateRangeSub = previous;
  }
  const s32 kind = powderFeedback(f, mpFinger != nullptr, mPowderFew, mPowderSome, mPowderMin);
  // Too little to notice: neither the count of steps nor the cursor effects change.
  if (kind == FEEDBACK_NONE) return f;
  ++mPowderCount;
  // The main cursor gets the same silent effect whatever the grade; the grade and the sound go to
  // the evidence cursor.
  if (uInvestigationPointGUI* cursor = mpCursor.get()) cursor->addFingerEffect(FEEDBACK_MUCH, false);
  if (uInvestigationPointGUI* pointer = mpEvidenceCursor.get()) pointer->addFingerEffect(kind, withSound);
  return f;
}

// Judges one print from the model's pixel counts. Smudging is tested before the amount, so a print
// painted well enough still fails when too much powder lies on it.
s32 uInvestigationGUI::printState(s32 i) const {
  const rFinger::cFingerParam* print = mpFinger && i >= 0 ? mpFinger->getFingerParam(u32(i)) : nullptr;
  const uModelExt* model = mpEvidenceModel.get();
  // The model's counts for print i sit in slot i + 1, so the last index allowed is FINGER_MAX - 2.
  if (!print || !model || u32(i) + 1 >= uModelExt::FINGER_MAX) return PRINT_NONE;
  const s32 c = model->Powder[i + 1], d = model->Paint[i + 1];
  const u32 e = print->PixNum;
  // A print of no pixels can be neither smudged nor revealed.
  if ((c == 0 && d == 0) || e == 0) return PRINT_NONE;
  // c / e above a fifth, in whole numbers: exactly a fifth is not smudged.
  if (c > 0 && s64(c) * 5 > s64(e)) return PRINT_SMUDGED;
  // At a ratio of 0.8 and 1000 pixels, 750 painted is not enough and 850 is.
  if (mRatio * f32(e) > f32(d)) return PRINT_NOT_ENOUGH;
  // A ProfId of 0 means there is no profile to collate the print with.
  return print->ProfId == 0 ? PRINT_FOUND : PRINT_PROFILE;
}

s32 uInvestigationGUI::checkPrint(s32 i, bool remember) {
  const s32 state = printState(i);
  // Only a print with a profile changes the expected value, which collate() compares with the
  // player's choice. The resource is known to exist here, since printState() reports no print
  // without it.
  if (state == PRINT_PROFILE && remember) mExpectedProfile = s32(mpFinger->getFingerParam(u32(i))->ProfId);
  return state;
}

s32 uInvestigationGUI::checkCurrentPrint(bool remember) {
  const s32 i = mpFinger ? mpFinger->findFingerByHitId(mHitIndex) : -1;
  return i < 0 ? PRINT_NONE : checkPrint(i, remember);
}

// Looks only at prints marked Tuto. With no resource, or none so marked, the answer is true.
bool uInvestigationGUI::isAllPrintsDone() const {
  const u32 n = mpFinger ? mpFinger->getFingerParamNum() : 0;
  for (u32 i = 0; i < n; ++i) {
    const rFinger::cFingerParam* print = mpFinger->getFingerParam(i);
    if (!print || !print->Tuto) continue;
    if (const s32 state = printState(s32(i)); state != PRINT_FOUND && state != PRINT_PROFILE) return false;
  }
  return true;
}

// Unlike isAllPrintsDone() this counts prints with or without the Tuto mark, and without any print
// the answer is false.
bool uInvestigationGUI::hasPrint() const {
  const u32 n = mpFinger ? mpFinger->getFingerParamNum() : 0;
  for (u32 i = 0; i < n; ++i)
    if (const s32 state = printState(s32(i)); state == PRINT_FOUND || state == PRINT_PROFILE) return true;
  return false;
}

// ---- the collation unit ----

void uInvestigationGUI::createCheckGUI() {
  // An earlier unit is released first, so its list is restored before a new one can prepare its
  // own.
  releaseCheckGUI();
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  auto* check = new uInvestigationCheckGUI(this);
  // Once added, the unit belongs to the unit manager and is ended through kill(); if it is refused
  // it is still ours to delete.
  if (units->addUnit(check, sAppUnit::LINE_GUI_01, sAppUnit::MASK_PAUSE))
    mpCheckGUI = check;
  else
    delete check;
}

void uInvestigationGUI::releaseCheckGUI() {
  // A screen going before its collation ends (a miss, then the mode's end)
  // still gives the held person files back.
  if (uInvestigationCheckGUI* check = mpCheckGUI.get()) {
    check->restoreList();
    check->kill();
  }
  mpCheckGUI = nullptr;
}

// The candidate's picture is set after a hit and a miss alike, from the chosen profile and not the
// expected one.
void uInvestigationGUI::collate(s32 profile) {
  uInvestigationCheckGUI* check = mpCheckGUI.get();
  if (!check) return;
  if (profile == mExpectedProfile)
    check->success();
  else
    check->failure();
  setCheckTexture(profile);
}

void uInvestigationGUI::setCheckTexture(s32 profile) {
  uInvestigationCheckGUI* check = mpCheckGUI.get();
  const rFinger::cProfParam* prof = mpFinger ? mpFinger->findProfParam(profile) : nullptr;
  sAppResource* resources = sAppResource::get();
  // An unknown profile or one without a texture path leaves the candidate picture as it was.
  if (!check || !prof || !*prof->getTexturePath() || !resources) return;
  auto* texture =
      kxCast<rTexture>(resources->getResource(&rTexture::DTI, prof->getTexturePath(), sResource::REQUEST_NOW));
  if (!texture) return;
  check->setCandidateTexture(texture);
  // Gives back the reference from getResource(), so the check unit must hold its own for as long
  // as it uses the texture.
  texture->release();
}

void uInvestigationGUI::prepareCheckList() {
  if (uInvestigationCheckGUI* check = mpCheckGUI.get()) check->prepareList();
}

void uInvestigationGUI::restoreCheckList() {
  // releaseCheckGUI() restores the list as well, so one unit can be asked to do so twice.
  if (uInvestigationCheckGUI* check = mpCheckGUI.get()) check->restoreList();
}

bool uInvestigationGUI::isCheckGUIMiss() const {
  const uInvestigationCheckGUI* check = mpCheckGUI.get();
  // No unit counts as a miss, whereas isCheckGUIWaiting() answers false for it.
  return !check || check->mMiss;
}

bool uInvestigationGUI::isCheckGUIWaiting() const {
  const uInvestigationCheckGUI* check = mpCheckGUI.get();
  return check && check->mIsWait;
}

void uInvestigationGUI::endCollation() {
  // Lets applyPowder() work again after the decide.
  mIsDecided = 0;
  releaseCheckGUI();
  if (uInvestigationPointGUI* pointer = mpEvidenceCursor.get()) pointer->resetPosition();
}
