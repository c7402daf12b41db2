/*
 * Runs one investigation mode at a time over a set of GUI units, cursors, models and cameras that
 * it creates and reaches through references which may turn null. A start call fills in the mode's
 * data, resumeMode() shows it, and move() then steps the cursor glide, the routine and the sub
 * routine once a frame. Cursor moves end in updateCursorLook(), which keeps the picked entry in
 * mHitIndex for endMode() and getExamineResult(). endEvidenceExamine() must come while mMode and
 * mEvidenceNo still name what is to be torn down. store() and restore() share one fixed byte
 * layout.
 */
#include "game/investigation/uInvestigationGUI.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxDebugReport.h"
#include "engine/core/rArchive.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "game/character/uAppLayout.h"
#include "game/character/uScene.h"
#include "game/framework/cAppParamInvestigation.h"
#include "game/framework/cAppParamPicture.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/investigation/rFinger.h"
#include "game/investigation/rHit2D.h"
#include "engine/core/sResource.h"
#include "engine/gui/sGUI.h"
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

// Guards mHit against numbers that come from outside, such as the userId pickHit() reads from the
// mesh file.
bool isPoint(s32 index) { return index >= 0 && u32(index) < uInvestigationGUI::HIT_NUM; }

// Looked up afresh on each call rather than kept, so a changed scene is seen at once. The result
// is null while there is no scenario or no scene, and the callers have to test it.
const uAppLayout* sceneLayout() {
  const sScenario* s = sScenario::get();
  const uScene* scene = s ? s->getScene() : nullptr;
  return scene ? scene->getLayout() : nullptr;
}

template <class T, class... A>
T* addGUI(sAppUnit* units, u32 line, u64 groups, A... args) {
  // A unit that was added belongs to the unit system. When the add fails nobody else holds it, so
  // it is deleted here and the caller's reference ends up null.
  auto* unit = new T(args...);
  if (units->addUnit(unit, line, groups)) return unit;
  delete unit;
  return nullptr;
}

// Sizes are read by long and short side, so the result does not depend on which way the screen is
// held: 720 by 1280 and 1280 by 720 both give a long side of 1280.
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

// The sound kind each evidence loads and gives its model; -1 none.
s32 evidenceSeKind(s32 no) {
  switch (no) {
    case 0: return 18;
    case 3: return 19;
    case 6: return 20;
    case 7: return 22;
    case 8: return 16;
    case 9: case 11: return 21;
    default: return -1;
  }
}
// Evidence 3's kind is the fingerprint mode's extra load: the check loads
// none for it.
s32 evidenceCheckSeKind(s32 no) { return no == 3 ? -1 : evidenceSeKind(no); }
// Number in flag group 0 that buildEvidenceScene() raises and tearDownEvidenceScene() drops again.
constexpr u32 kSysFlagEvidence = 9;
constexpr f32 kRadiansPerDegree = 0.0174532925f;

// Hamilton product a times b. The order matters: with the usual q v q⁻¹ reading b acts first and a
// after it, which is why rotateEvidence() puts the new turn on the left.
KxQuaternion quatMul(const KxQuaternion& a, const KxQuaternion& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
f32 quatDot(const KxQuaternion& a, const KxQuaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// A zero quaternion has no direction and becomes the identity instead of dividing by 0. This case
// is real: startEvidenceCheck() sets both zoom rotations to four zeros.
KxQuaternion quatNormal(const KxQuaternion& q) {
  const f32 n = std::sqrt(quatDot(q, q));
  return n > 0.0f ? KxQuaternion(q.x / n, q.y / n, q.z / n, q.w / n) : KxQuaternion::IDENTITY;
}
// Along the shorter arc: the end negated when the two point apart.
KxQuaternion quatNlerp(const KxQuaternion& a, KxQuaternion b, f32 t) {
  if (quatDot(a, b) < 0.0f) b = KxQuaternion(-b.x, -b.y, -b.z, -b.w);
  // A straight blend of two unit quaternions is shorter than 1 between its ends. With a dot
  // product of 0 the middle has a length of about 0.707, so the result is scaled back to 1 before
  // it serves as a rotation.
  return quatNormal({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
}
KxQuaternion quatSlerp(const KxQuaternion& a, KxQuaternion b, f32 t) {
  f32 c = quatDot(a, b);
  if (c < 0.0f) {
    b = KxQuaternion(-b.x, -b.y, -b.z, -b.w);
    c = -c;
  }
  f32 wa = 1.0f - t, wb = t;
  // For nearly equal rotations the sine goes to 0 and the division would break down, so the plain
  // weights 1 - t and t stay in use. Otherwise, with a dot product of 0 and t of 0.5, the angle is
  // 90 degrees and both weights are sin(45°), about 0.707.
  if (c < 0.9999999f) {
    const f32 angle = std::acos(c), sine = std::sin(angle);
    wa = std::sin(wa * angle) / sine;
    wb = std::sin(wb * angle) / sine;
  }
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

constexpr s32 kShoutPresent = 4;
constexpr s32 kPresentSeKind[3] = {32, 33, 35};
constexpr s32 kPresentSeNo = 3;

}  // namespace

uInvestigationGUI::uInvestigationGUI() {
  // Without the unit system the references stay null, which the methods below test for. The event
  // cut and message window are taken over when they already exist and are created otherwise. They
  // are shared with others, so kill() does not end them, unlike the units added here.
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  constexpr u64 kExceptMovie = 1ull << sAppUnit::GROUP_EXCEPT_MOVIE;
  mpMainGUI = addGUI<uInvestigationMainGUI>(units, sAppUnit::LINE_GUI, kExceptMovie, this);
  mpFrontGUI = addGUI<uInvestigationFrontGUI>(units, sAppUnit::LINE_ETC, 0, this);
  mpEvidenceGUI = addGUI<uInvestigationEvidenceGUI>(units, sAppUnit::LINE_GUI_01, 0, this);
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
  // These three tables stay loaded for the look-ups by row. The demo table is not among them:
  // loadDemoHit2D() loads and releases it around its single look-up.
  mPointOutTable.load();
  mEvidenceTable.load();
  mTargetTable.load();
  uAppUnit::setup();
}

void uInvestigationGUI::setCollision(cResource* const* collision) {
  // While the evidence's collision is listed the layout's waits for the tear-down.
  if (mpCollisionRef == &mpEvidenceCollision && collision != &mpEvidenceCollision) {
    // The pointer kept is the address of the owner's resource slot, not the mesh in it. Example:
    // with the evidence listed, a new layout slot M only replaces the remembered one, and
    // tearDownEvidenceScene() lists M when the evidence goes.
    mpLayoutCollisionRef = collision;
    return;
  }
  // The layout's slot is remembered just on the change to the evidence. A second call with the
  // evidence already listed must not run this, or the evidence's own address would take the place
  // of the layout's.
  if (collision == &mpEvidenceCollision && mpCollisionRef != &mpEvidenceCollision) mpLayoutCollisionRef = mpCollisionRef;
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
  // The same mesh is not set twice. This also leaves mIsHitReapply raised, so hit states from a
  // restore keep waiting until a different mesh arrives.
  if (unit->getResource() == mesh) return;
  unit->setResource(mesh);
  // A restore's hit states go onto the parts of the first mesh after it.
  if (mIsHitReapply) {
    // The deepest open approach decides which cut's hit states apply, and the plain view counts
    // when none is open. mViewIndex may equal mViewNum, meaning that no view matches, so it is
    // tested before it indexes mView.
    if (mMode == MODE_EXAMINE && mViewHistoryDepth >= 0)
      applyView(mViewHistory[mViewHistoryDepth].cut);
    else if (mViewIndex < mViewNum)
      applyView(mView[mViewIndex]);
  }
  mIsHitReapply = 0;
}

void uInvestigationGUI::move() {
  uAppUnit::move();
  // The order within a frame is: cursors re-placed for a new screen size, then the glide, the
  // routine, the dusting and last the sub routine. A pan request raised by an earlier step can
  // therefore start and take its first step in the same frame.
  replaceCursors();
  if ((mMode == MODE_EVIDENCE || mMode == MODE_FINGERPRINT) && mIsCursorGliding) {
    if (uInvestigationPointGUI* cursor = glidingCursor()) {
      const f32 dx = mCursorGoal[0] - cursor->getPositionX(), dy = mCursorGoal[1] - cursor->getPositionY();
      // Halving the distance goes 40, 20, 10, 5 and so on without reaching the goal, so the cursor
      // snaps once it is within GLIDE_END. Both sides are squared, which saves the root.
      if (dx * dx + dy * dy <= GLIDE_END * GLIDE_END) {
        cursor->setPositionX(mCursorGoal[0]);
        cursor->setPositionY(mCursorGoal[1]);
        mIsCursorGliding = 0;
        if (mMode == MODE_FINGERPRINT && mIsDustAtGoal) {
          // The glide and dust flags drop before endMode() runs. If they were cleared after it, a
          // glide or a dusting that the decision started would be wiped out.
          mIsDustAtGoal = 0;
          if (!mIsDecided) endMode();
        }
      } else {
        // The dusting pad jumps to its goal; the pointers glide half the way a frame.
        const f32 share = mMode == MODE_FINGERPRINT && mIsPointerMode == 0 ? 1.0f : 0.5f;
        cursor->setPositionX(cursor->getPositionX() + dx * share);
        cursor->setPositionY(cursor->getPositionY() + dy * share);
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
      stateViewMove();
      break;
    default:
      break;
  }
  if (mMode == MODE_FINGERPRINT) moveFingerprint();
  // A target of all zeros means that no pan is wanted. stepPan() writes it back on arrival, and
  // without that the pan would start again in the next frame.
  const bool panning = mPanTarget.x != 0.0f || mPanTarget.y != 0.0f || mPanTarget.z != 0.0f;
  // The pan waits until no other sub routine runs, the GUIs have settled and the main routine is
  // idle, since a sub routine shares its one slot with the zooms and motions. The request itself
  // stays in mPanTarget until then.
  if (panning && !mSubRoutine && !isBusy() && mRoutine == ROUTINE_IDLE) {
    startSubRoutine(SUB_PAN);
    mPanFrame = 0;
  }
  if (mSubRoutine && !runSubRoutine()) {
    mSubRoutine = false;
    mSubRoutineKind = SUB_NONE;
  }
}

// True while the routine goes on. The evidence moves run until the script
// ends them.
bool uInvestigationGUI::runSubRoutine() {
  const u32 frame = mSubFrame++;
  switch (mSubRoutineKind) {
    case SUB_PAN: {
      // The scope is placed after the step, so that it follows the offset the pan has just reached
      // rather than that of the frame before.
      const bool more = stepPan();
      if (mMode == MODE_FINGERPRINT) placeScope();
      ++mPanFrame;
      return more;
    }
    case SUB_MOTION: {
      // The motion starts at the model's next update: its end is read from then on.
      uModelExt* model = mpEvidenceModel.get();
      // Without a model or a motion in slot 0 the sub routine ends at once, so a wait on it cannot
      // hang.
      const uModel::Motion* m = model ? model->getMotion(0) : nullptr;
      return m && (frame == 0 || !m->isEnd());
    }
    case SUB_ZOOM:
      return stepZoom();
    case SUB_ZOOM_LIFT: {
      const bool more = stepZoom();
      const uModelExt* model = mpEvidenceModel.get();
      // The zoom may arrive while the model is still raised, so the sub routine also waits for
      // mTransY to come back to 0.
      return more || (model && model->mTransY != 0.0f);
    }
    default:
      // Raised without a kind: it runs until whoever raised it clears it.
      return true;
  }
}

bool uInvestigationGUI::stepZoom() {
  // mZoomT runs from 0, the start pose, to 1, the end pose, and the sign of the speed says which
  // end stops it. Example: 0.95 with a step of 0.1 gives 1.05, which is cut to 1 and ends the
  // zoom.
  mZoomT += mZoomSpeed * getDeltaTime();
  bool more = true;
  if (mZoomSpeed <= 0.0f && mZoomT <= 0.0f) mZoomT = 0.0f, more = false;
  if (mZoomSpeed >= 0.0f && mZoomT >= 1.0f) mZoomT = 1.0f, more = false;
  applyZoom(quatNlerp(mZoomStartRot, mZoomEndRot, mZoomT));
  // The evidence GUI hears of the zoom just once, after the last step has been applied to cameras
  // and models. During the zoom its own state lags behind what is shown.
  if (!more)
    if (uInvestigationEvidenceGUI* evidence = mpEvidenceGUI.get()) evidence->syncZoom();
  return more;
}

// Both cameras at the interpolated position, looking along z; the model at
// the rotation given.
void uInvestigationGUI::applyZoom(const KxQuaternion& rotation) {
  // A save's position past the ends interpolates no further than them.
  const KxVector3 at = mZoomStartPos + (mZoomEndPos - mZoomStartPos) * std::clamp(mZoomT, 0.0f, 1.0f);
  for (uFreeCamera* camera : {mEvidenceCamera.get(), mEvidenceSubCamera.get()}) {
    if (!camera) continue;
    camera->mCameraPos = at;
    camera->mTargetPos = KxVector3(at.x, at.y, 0.0f);
  }
  if (uModelExt* model = mpEvidenceModel.get()) model->mQuat = rotation;
  if (uModelExt* mirror = mpEvidenceModelSub.get()) mirror->mQuat = rotation;
}

void uInvestigationGUI::zoomToTarget(s32 target) {
  // The number comes from the script: a row the table lacks zooms nowhere.
  const APP_PARAM_INV_EVI_TGT::PARAM* record = target >= 0 ? mTargetTable.row(u32(target)) : nullptr;
  if (!record) return;
  // The zoom starts from the live camera and model rather than from the table, so there is no jump
  // if the player has turned or panned the evidence before. Without a camera or model the start
  // falls back to the origin and the identity. The end position takes the present pan along.
  mZoomT = 0.0f;
  mZoomSpeed = record->getStep();
  const uFreeCamera* camera = mEvidenceCamera.get();
  const uModelExt* model = mpEvidenceModel.get();
  mZoomStartPos = camera ? camera->mCameraPos : KxVector3(0.0f, 0.0f, 0.0f);
  mZoomStartRot = model ? model->mQuat : KxQuaternion::IDENTITY;
  mZoomEndPos = KxVector3(record->camX, record->camY, record->camZ) + mPanOffset;
  mZoomEndRot = KxQuaternion(record->Qx, record->Qy, record->Qz, record->Qw);
  // For these two targets zoomBack() does not travel back: it leaves the camera at the target and
  // makes that the new pan offset. The flag is also kept in the save block, as the way back may
  // come after a load.
  mIsZoomReset = target == 0 || target == 2;
  startSubRoutine(SUB_ZOOM);
}

void uInvestigationGUI::zoomBack(s32 target) {
  const APP_PARAM_INV_EVI_TGT::PARAM* record = target >= 0 ? mTargetTable.row(u32(target)) : nullptr;
  if (!record) return;
  // Going back plays the path of the last zoomToTarget() in reverse, so its start and end poses
  // must still stand in the members. The row given here supplies the speed and, in the reset case,
  // the new pan position.
  mZoomT = 1.0f;
  mZoomSpeed = -record->getStep();
  if (mIsZoomReset) {
    // The camera stays at the target and the pan goes there.
    mZoomEndPos.x = mPanOffset.x = record->camX;
    mZoomEndPos.y = mPanOffset.y = record->camY;
    panEvidence(0.0f, 0.0f);
    // With mZoomT at 1 and a positive speed, the first stepZoom() goes past the end, cuts back to
    // 1 and finishes. The pose is thus applied once at the end position without any travel.
    mZoomSpeed = 1.0f;
  }
  startSubRoutine(SUB_ZOOM);
}

void uInvestigationGUI::zoomSpecial() {
  if (mEvidenceNo != 9) return;
  zoomToTarget(15);
  for (uModelExt* model : {mpEvidenceModel.get(), mpEvidenceModelSub.get()})
    if (model) model->mTransYSpd = 0.5f;
  // This has to come after zoomToTarget(), which starts a plain SUB_ZOOM. Replacing the kind makes
  // the sub routine wait for the lift as well as for the zoom.
  startSubRoutine(SUB_ZOOM_LIFT);
}

// One step toward the pan target; false once it is there. A speed of 0 or
// less (a fingerprint file's) would never arrive: it takes 1.
bool uInvestigationGUI::stepPan() {
  const f32 s = mPanSpeed > 0.0f ? mPanSpeed : 1.0f;
  // A step of the speed, moved by the speed times it, but never past the
  // target: a speed above 2 would swing across it for ever.
  auto step = [&](f32& at, f32 target) {
    // Trace with a speed of 3: at a distance of 12 the step is min(3, 4) = 3, which the speed
    // turns into 9 pixels and leaves 3. That is no longer above the speed, so the value is set to
    // the target. At a distance of 4 the step is 4/3, times 3 exactly 4.
    const f32 d = std::fabs(at - target);
    if (d > s) return (at > target ? 1.0f : -1.0f) * std::min(s, d / s);
    at = target;
    return 0.0f;
  };
  // The offset moves toward the target, against the step's sign in mode 16.
  const f32 sign = mMode == MODE_FINGERPRINT ? 1.0f : -1.0f;
  // Example: offset 10, target 4, so step() gives a positive value. In the evidence check the sign
  // makes it negative and panEvidence() adds it. In the fingerprint mode it stays positive and
  // panEvidence() multiplies by the negated speed. The offset falls toward 4 in both.
  const f32 sx = step(mPanOffset.x, mPanTarget.x) * sign, sy = step(mPanOffset.y, mPanTarget.y) * sign;
  const f32 keep = mPanSpeed;
  const KxVector3 before = mPanOffset;
  // panEvidence() reads its speed from the member, so the corrected value is lent to it for this
  // one call and the original is put back after.
  mPanSpeed = s;
  if (sy != 0.0f) panEvidence(sx, sy);
  else if (sx != 0.0f) panEvidence(sx, 0.0f);
  else panEvidence(0.0f, 0.0f);
  mPanSpeed = keep;
  // A target past the limits is never reached: the pan ends where it stops.
  const bool moved = mPanOffset.x != before.x || mPanOffset.y != before.y;
  if ((sx != 0.0f || sy != 0.0f) && moved) return true;
  mPanTarget = KxVector3(0.0f, 0.0f, 0.0f);
  return false;
}

uInvestigationPointGUI* uInvestigationGUI::glidingCursor() const {
  return mMode == MODE_FINGERPRINT ? mpEvidenceCursor.get() : mpCursor.get();
}

void uInvestigationGUI::glideCursorTo(f32 x, f32 y, bool glide) {
  // In the evidence check a made decision freezes the cursor, as the picked entry must stay the
  // one under it. The fingerprint mode takes moves regardless of mIsDecided.
  if (mMode != MODE_FINGERPRINT && (mMode != MODE_EVIDENCE || mIsDecided)) return;
  mCursorGoal[0] = x;
  mCursorGoal[1] = y;
  if (glide) {
    mIsCursorGliding = 1;
  } else if (uInvestigationPointGUI* cursor = glidingCursor()) {
    // Without a glide the cursor is shifted by the distance from the first cursor to the goal. In
    // the evidence check that is the same cursor, so it lands on the goal. In the fingerprint mode
    // the evidence cursor takes the same shift: first cursor 100, goal 130, evidence cursor 50
    // gives 80.
    const uInvestigationPointGUI* from = mpCursor.get();
    const f32 fx = from ? from->getPositionX() : 0.0f, fy = from ? from->getPositionY() : 0.0f;
    cursor->setPositionX(cursor->getPositionX() + x - fx);
    cursor->setPositionY(cursor->getPositionY() + y - fy);
  }
  resetHideTimer();
  updateCursorLook();
}

// ---- the evidence GUI's operations ----

bool uInvestigationGUI::isEvidenceGUIClosed() const {
  const uInvestigationEvidenceGUI* evidence = mpEvidenceGUI.get();
  return !evidence || evidence->isClosed();
}

void uInvestigationGUI::rotateEvidence(f32 x, f32 y) {
  uModelExt* model = mpEvidenceModel.get();
  if (!model) return;
  // x and y are angles in radians, and a quaternion holds the sine and cosine of half of them. The
  // turn is multiplied onto the rotation the model already has, so successive drags add up.
  const KxQuaternion rx(std::sin(x * 0.5f), 0.0f, 0.0f, std::cos(x * 0.5f));
  const KxQuaternion ry(0.0f, std::sin(y * 0.5f), 0.0f, std::cos(y * 0.5f));
  model->mQuat = quatMul(quatMul(rx, ry), model->mQuat);
  // The small view gets a copy instead of its own multiplication, so rounding cannot drive the two
  // models apart.
  if (uModelExt* mirror = mpEvidenceModelSub.get()) mirror->mQuat = model->mQuat;
  // The evidence has turned under a resting cursor, so the entry beneath it may have changed.
  updateCursorLook();
}

void uInvestigationGUI::panEvidence(f32 x, f32 y) {
  // In the fingerprint mode the camera moves instead of the model, so the sign is reversed: a
  // camera going left shows the evidence going right. A call with 0, 0 adds nothing but still
  // clamps the offset and writes it to the camera or model, and several callers use it for that.
  const f32 s = mMode == MODE_FINGERPRINT ? -mPanSpeed : mPanSpeed;
  // std::clamp needs its lower bound not above the upper one. Taking the absolute value keeps that
  // true even if the table holds a negative limit.
  mPanOffset.x = std::clamp(mPanOffset.x + s * x, -std::fabs(mPanLimit[0]), std::fabs(mPanLimit[0]));
  mPanOffset.y = std::clamp(mPanOffset.y + s * y, -std::fabs(mPanLimit[1]), std::fabs(mPanLimit[1]));
  if (mMode == MODE_FINGERPRINT) {
    if (uFreeCamera* camera = mEvidenceCamera.get()) {
      camera->mCameraPos.x = camera->mTargetPos.x = mPanOffset.x;
      camera->mCameraPos.y = camera->mTargetPos.y = mPanOffset.y;
    }
    return;
  }
  uModelExt* model = mpEvidenceModel.get();
  if (!model) return;
  // The room grows with the zoom: none while the GUI is not zoomed in.
  f32 ratio[2] = {0.0f, 0.0f};
  const uInvestigationEvidenceGUI* evidence = mpEvidenceGUI.get();
  if (evidence && mEvidenceTable.isLoaded()) evidence->getZoomRatio(ratio);
  // ratio[0] scales the room on both axes. Example: a limit of 40 at a ratio of 0.25 leaves 10 to
  // either side. Without the evidence GUI or its table the ratio is 0 and the offset is forced
  // back to the middle.
  const f32 lx = std::fabs(mPanLimit[0] * ratio[0]), ly = std::fabs(mPanLimit[1] * ratio[0]);
  mPanOffset.x = std::clamp(mPanOffset.x, -lx, lx);
  mPanOffset.y = std::clamp(mPanOffset.y, -ly, ly);
  model->mPos.x = mPanOffset.x;
  model->mPos.y = mPanOffset.y;
  if (uModelExt* mirror = mpEvidenceModelSub.get()) {
    // The small model is scaled, so its shift has to be scaled too. An unscaled shift would move
    // it too far in proportion to its size.
    mirror->mPos.x = mirror->mScale.x * mPanOffset.x;
    mirror->mPos.y = mirror->mScale.y * mPanOffset.y;
  }
}

void uInvestigationGUI::resetEvidencePose() {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(0, 1);
  if (const APP_PARAM_INV_EVI::PARAM* record = evidenceRecord()) {
    for (uModelExt* model : {mpEvidenceModel.get(), mpEvidenceModelSub.get()}) {
      if (!model) continue;
      // The table gives its angles in degrees while the model wants radians: 90 becomes about
      // 1.571.
      model->setAngle(record->startX * kRadiansPerDegree, record->startY * kRadiansPerDegree,
                      record->startZ * kRadiansPerDegree);
      model->mPos.x = record->centerOffsetX;
      model->mPos.y = 0.0f;
    }
  }
  mPanOffset = KxVector3(0.0f, 0.0f, 0.0f);
  panEvidence(0.0f, 0.0f);
  if (mMode != MODE_FINGERPRINT)
    if (uInvestigationEvidenceGUI* evidence = mpEvidenceGUI.get()) evidence->resetZoom();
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
  // The conversion drops the fraction toward 0, and out must have room for two values.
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
  // A missing cursor counts as ready, and as held in isCursorHeld(), so that a wait on either
  // cannot hang. The tests for a shown cursor answer false in the same case.
  return !cursor || cursor->isReady();
}
bool uInvestigationGUI::isCursorHeld() const {
  const uInvestigationPointGUI* cursor = mpCursor.get();
  return !cursor || cursor->isHold();
}
bool uInvestigationGUI::isEvidenceGUIFlag() const {
  const uInvestigationEvidenceGUI* gui = mpEvidenceGUI.get();
  return gui && gui->mIsModeSwitched;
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
  // The evidence modes have their own cursor, limits and panning, so they branch off before the
  // checks that are meant for the scene.
  if (mMode == MODE_EVIDENCE || mMode == MODE_FINGERPRINT) {
    moveEvidenceCursor(dx, dy);
    return;
  }
  if (mRoutine != ROUTINE_IDLE || mIsDecided || !cursor || cursor->isBusy() || !cursor->isShown()) return;
  if (mMode != MODE_EXAMINE && mMode != MODE_POINT_OUT && mMode != MODE_POINT_OUT_PICTURE) return;
  const s32 style = sAppFlag::isSystemFlag(SYS_FLAG_VIEW_TURN) ? 0 : mCursorMoveType;
  // The look point is read before moveBy(), because turnView() adds the drag to it itself. Read
  // after the move, the drag could count twice.
  const f32 lx = cursor->mViewX, ly = cursor->mViewY;
  // In style 1 of the examination the camera takes the drag first, and turnView() moves the cursor
  // by what is left over. Moving it here as well would apply the drag twice.
  if (mMode != MODE_EXAMINE || style != 1) cursor->moveBy(dx, dy);
  if (mMode == MODE_EXAMINE)
    if (uAppMotionCamera* camera = getLayoutCamera()) turnView(camera, dx, dy, lx, ly);
  updateCursorLook();
  resetHideTimer();
}

// The evidence cursor moves within its area; a drag it cannot follow pans
// the evidence. In mode 8 the first cursor mirrors it from the small view.
void uInvestigationGUI::moveEvidenceCursor(f32 dx, f32 dy) {
  uInvestigationPointGUI* cursor = mpCursor.get();
  uInvestigationPointGUI* evidence = mpEvidenceCursor.get();
  if (mRoutine != ROUTINE_IDLE || mIsDecided || !cursor || !cursor->isShown() || !evidence) return;
  mIsOnHit = mHitIndex >= 0;
  const f32 x0 = evidence->getPositionX(), y0 = evidence->getPositionY();
  evidence->moveBy(dx, dy);
  if (!mContinue) {
    f32 px = 0.0f, py = 0.0f;
    // A position that did not change although more than 1 pixel was asked for means the cursor
    // stands at the edge of its area. The evidence then goes against the drag to bring what lies
    // beyond into view: a dx of 5 at the right edge pans by -1. The y sign is the other way round,
    // as screen y grows downwards.
    if (evidence->getPositionX() == x0 && std::fabs(dx) > 1.0f) px = dx > 0.0f ? -1.0f : 1.0f;
    if (evidence->getPositionY() == y0 && std::fabs(dy) > 1.0f) py = dy > 0.0f ? 1.0f : -1.0f;
    if (px != 0.0f || py != 0.0f) panEvidence(px, py);
  }
  if (mMode == MODE_EVIDENCE) {
    // The point (160, 120) of the small view corresponds to (200, 120) for the first cursor,
    // whatever the scale. Distances from it are divided by MIRROR_SCALE to bring them back to the
    // size of the large view.
    cursor->setPositionX((evidence->getPositionX() - 160.0f) / MIRROR_SCALE + 200.0f);
    cursor->setPositionY((evidence->getPositionY() - 120.0f) / MIRROR_SCALE + 120.0f);
  }
  updateCursorLook();
}

namespace {

constexpr f32 kDegreesPerRadian = 57.2957763f;

struct Viewport {
  f32 h = 0.0f, w = 0.0f;  // the main viewport's height (long side) and width
};
Viewport mainViewport() {
  const sAppCamera* cameras = sAppCamera::get();
  if (!cameras) return {};
  // Cursor x runs along the viewport's height and cursor y along its width, so users of this type
  // pair x with h and y with w. Without a camera system both are 0.
  const KxRect& r = cameras->getMainViewport();
  return {f32(r.bottom - r.top), f32(r.right - r.left)};
}

// A share of the screen's usable half from its centre, times the limit on
// that side; a screen without room turns nothing. The pitch is flipped, as
// screen y grows downwards.
f32 followAngle(f32 at, f32 half, f32 negativeLimit, f32 positiveLimit, bool clamp, bool flip = false) {
  if (half == 0.0f) return 0.0f;
  // Example: with half = 100 and a point 150 beyond the margin the ratio is 0.5, and a positive
  // limit of 20 gives 10 degrees. The limits are given as magnitudes, and a negative ratio makes
  // the result negative. With flip the same point gives -0.5 times the negative limit.
  f32 ratio = (at - uInvestigationGUI::FOLLOW_MARGIN - half) / half;
  if (flip) ratio = -ratio;
  if (clamp) ratio = std::clamp(ratio, -1.0f, 1.0f);
  return ratio * (ratio < 0.0f ? negativeLimit : positiveLimit);
}

}  // namespace

// (lx, ly) is the look point before the drag; the new angles are stored in
// the camera also past its limits.
void uInvestigationGUI::turnView(uAppMotionCamera* camera, f32 dx, f32 dy, f32 lx, f32 ly) {
  uInvestigationPointGUI* cursor = mpCursor.get();
  const s32 style = sAppFlag::isSystemFlag(SYS_FLAG_VIEW_TURN) ? 0 : mCursorMoveType;
  const Viewport screen = mainViewport();
  const f32 left = camera->getCutYawLeft(), right = camera->getCutYawRight();
  const f32 up = camera->getCutPitchUp(), down = camera->getCutPitchDown();
  f32 yaw = camera->mRotate.x, pitch = camera->mRotate.y;
  // Style 2 ties the camera to the cursor: the angles follow from where the look point stands, not
  // from the drag, so they are worked out anew from the position instead of being added up.
  if (style == 2) {
    yaw = followAngle(cursor->mViewX, (screen.h - 2.0f * FOLLOW_MARGIN) / 2.0f, left, right, false);
    pitch = followAngle(cursor->mViewY, (screen.w - 2.0f * FOLLOW_MARGIN) / 2.0f, down, up, false, true);
  } else if (style == 1) {
    // Style 1 turns at a constant speed in the drag's direction, however large the drag is. mx and
    // my are what the cursor may move. They stay 0 while the camera does the turning, so the
    // cursor rests until the camera's limit is reached.
    const f32 s = getDeltaTime() * TURN_SPEED;
    f32 mx = 0.0f, my = 0.0f;
    if (!mEdgeLatchX) {
      if (dx < 0.0f) yaw -= s;
      else if (dx > 0.0f) yaw += s;
      // left and right are magnitudes, so the left limit is compared as -left. Once the limit is
      // reached the latch hands further drags to the cursor. The vertical axis works the same way
      // with its own latch.
      if ((yaw < 0.0f && yaw <= -left) || (yaw > 0.0f && yaw >= right)) mEdgeLatchX = 1;
    } else {
      mx = dx;
      // A latched cursor coming back across the middle gives control back to the camera and stops
      // exactly there. Example: middle 200, cursor at 190, yaw negative and dx 25. The sum of 215
      // passes 200, so the latch drops and the cursor moves by 10.
      if ((yaw < 0.0f && lx + dx >= screen.h / 2.0f) || (yaw > 0.0f && lx + dx <= screen.h / 2.0f)) {
        mEdgeLatchX = 0;
        mx = screen.h / 2.0f - lx;
      }
    }
    if (!mEdgeLatchY) {
      if (dy < 0.0f) pitch += s;
      else if (dy > 0.0f) pitch -= s;
      if ((pitch < 0.0f && pitch <= -down) || (pitch > 0.0f && pitch >= up)) mEdgeLatchY = 1;
    } else {
      my = dy;
      if ((pitch < 0.0f && ly + dy <= screen.w / 2.0f) || (pitch > 0.0f && ly + dy >= screen.w / 2.0f)) {
        mEdgeLatchY = 0;
        my = screen.w / 2.0f - ly;
      }
    }
    cursor->moveBy(mx, my);
  } else {
    // In the remaining style the camera turns when a drag pushes the look point out of mLookArea.
    // The drag over the camera's distance is taken as an angle: 10 over 500 is 0.02 radians, about
    // 1.15 degrees.
    const KxVector3 d3 = camera->mCameraPos - camera->mTargetPos;
    const f32 d = std::sqrt(d3.x * d3.x + d3.y * d3.y + d3.z * d3.z);
    // A camera on its target has no distance to turn by.
    if (d > 0.0f) {
      const f32 turnX = dx / d * kDegreesPerRadian, turnY = -dy / d * kDegreesPerRadian;
      if (lx + dx < f32(mLookArea[0]) && dx < 0.0f) {
        yaw += turnX;
        // moveCursor() has moved the cursor already, so while the camera still has room the move
        // is taken back and the view turns instead. With a limit of 30 a yaw of -29 pulls the
        // cursor back. At -30.5 it keeps its move and travels on to the edge.
        if (yaw > -left) cursor->moveBy(-dx, 0.0f);
      } else if (lx + dx > f32(mLookArea[2]) && dx > 0.0f) {
        yaw += turnX;
        if (yaw < right) cursor->moveBy(-dx, 0.0f);
      }
      if (ly + dy < f32(mLookArea[1]) && dy < 0.0f) {
        pitch += turnY;
        if (pitch < up) cursor->moveBy(0.0f, -dy);
      } else if (ly + dy > f32(mLookArea[3]) && dy > 0.0f) {
        pitch += turnY;
        if (pitch > -down) cursor->moveBy(0.0f, -dy);
      }
    }
  }
  camera->mRotate = KxVector2(yaw, pitch);
}

void uInvestigationGUI::moveCursorBy(f32 x, f32 y) {
  if (uInvestigationPointGUI* cursor = mpCursor.get()) cursor->moveBy(x, y);
  resetHideTimer();
}

// A moving cursor hides the caption until it rests.
void uInvestigationGUI::resetHideTimer() {
  if (uInvestigationMainGUI* main = mpMainGUI.get()) main->resetHideTimer();
}

void uInvestigationGUI::updateCursorLook() {
  // While the first cursor is busy both the look and the last picked entry stay as they are. In
  // the fingerprint mode without a print there is no new pick either, and mHitIndex keeps the
  // value it was given elsewhere.
  uInvestigationPointGUI* cursor = mpCursor.get();
  if (mMode != MODE_FINGERPRINT || hasPrint()) {
    if (cursor && cursor->isBusy()) return;
    mHitIndex = pickHit();
    // The entry is still picked for these two kinds of decision, but the look of the cursors and
    // mIsOnHit are left alone.
    if (mIsPresent || mIsEffectDecide) return;
  }
  uInvestigationPointGUI* evidence = mMode == MODE_EVIDENCE || mMode == MODE_FINGERPRINT ? mpEvidenceCursor.get() : nullptr;
  auto plain = [&] {
    if (cursor) cursor->setNormalLook();
    if (evidence) evidence->setNormalLook();
    mIsOnHit = 0;
  };
  if (mHitIndex < 0) return plain();
  if (mMode == MODE_FINGERPRINT) return;
  const cHit* hit = getHit(mHitIndex);
  // An entry without a flag, or one whose state is switched off, looks like empty ground even
  // though mHitIndex still names it.
  if (!hit || hit->mFlagNo < 0 || hit->mState == 0) return plain();
  const sAppFlag* flags = sAppFlag::get();
  // A raised flag means that the entry was examined before, and the cursor shows it with look 1.
  // getExamineResult() answers with mNoChecked on the same condition, so look and result agree.
  const bool set = hit->mFlagType >= 0 && flags && flags->isFlag(u32(hit->mFlagType), u32(hit->mFlagNo));
  if (cursor) cursor->setLook(set ? 1 : 0);
  if (evidence && mMode == MODE_EVIDENCE) evidence->setLook(set ? 1 : 0);
  mIsOnHit = 1;
}

uAppMotionCamera* uInvestigationGUI::getLayoutCamera() {
  const sAppCamera* cameras = sAppCamera::get();
  return cameras ? kxCast<uAppMotionCamera>(cameras->getCurrentCamera()) : nullptr;
}

bool uInvestigationGUI::isForwardAvailable() const {
  // Layout type 2 goes round its views in a ring, so both arrows are there as soon as it has two
  // views and no approach is open. Layout type 1 has arrows just for a motion view, and the
  // camera's frame decides which of the two is offered.
  if (mLayoutType == 2) return (mMode != MODE_EXAMINE || mViewHistoryDepth < 0) && mViewNum > 1;
  if (mLayoutType == 1 && mIsMotionView) {
    const uAppMotionCamera* camera = getLayoutCamera();
    return !camera || camera->mFrame <= 0.0f;
  }
  return false;
}

bool uInvestigationGUI::isBackAvailable() const {
  if (mLayoutType == 2) return (mMode != MODE_EXAMINE || mViewHistoryDepth < 0) && mViewNum > 1;
  if (mLayoutType == 1 && mIsMotionView) {
    const uAppMotionCamera* camera = getLayoutCamera();
    // Without a camera the back arrow is off while isForwardAvailable() answers true. The two
    // tests split the frame at 0, so a motion view does not offer both arrows at once.
    return camera && camera->mFrame > 0.0f;
  }
  return false;
}

// The camera's play direction is the sign of its speed; a paused camera
// keeps it for its resume.
void uInvestigationGUI::setDirection(uAppMotionCamera* camera, f32 direction) {
  (camera->mPaused ? camera->mSavedSpeed : camera->mSpeed) = direction;
}
f32 uInvestigationGUI::getDirection(const uAppMotionCamera* camera) {
  const f32 speed = camera->mPaused ? camera->mSavedSpeed : camera->mSpeed;
  return speed > 0.0f ? 1.0f : speed < 0.0f ? -1.0f : 0.0f;
}
// A second pause would save the stop as the direction.
void uInvestigationGUI::pauseCamera(uAppMotionCamera* camera) {
  if (!camera->mPaused) camera->setPause(true);
}

void uInvestigationGUI::hideForMove() {
  if (uInvestigationMainGUI* main = mpMainGUI.get()) main->hide();
  closeCursor();
}

void uInvestigationGUI::showAfterMove() {
  if (uInvestigationMainGUI* main = mpMainGUI.get()) main->showHint();
  if (uInvestigationPointGUI* cursor = mpCursor.get()) cursor->open();
  // The cursor is opened before this, as pickHit() answers -1 in the scene modes for a cursor that
  // is not shown.
  updateCursorLook();
}

void uInvestigationGUI::moveView(bool back, bool quiet) {
  uAppMotionCamera* camera = getLayoutCamera();
  // Without views there is nowhere to go, and the wrap would divide by 0.
  if (!camera || mViewNum == 0) return;
  // An index past the views (a failed synchronisation) has no neighbours.
  if (!mIsMotionView && mViewIndex >= mViewNum) return;
  if (!quiet)
    if (sAppSound* sound = sAppSound::get()) sound->playSe(0, 1);
  if (mIsMotionView) {
    setDirection(camera, back ? 1.0f : -1.0f);
  } else if (back) {
    // Each cut starts at its own view and leads to the next one, so going back means playing the
    // previous cut from its end to frame 0. Example: views 10, 11, 12 at index 0. mNextCut becomes
    // 10, the index wraps to 2, and cut 12 runs backwards until its own view stands.
    mNextCut = mView[mViewIndex];
    mViewIndex = mViewIndex == 0 ? mViewNum - 1 : mViewIndex - 1;
    const s32 cut = mView[mViewIndex];
    camera->mCut = u32(cut);
    camera->mFrame = camera->getCutFrameNum();
    setDirection(camera, 0.0f);
    camera->resetRotate(0.0f);
    applyView(cut);
    setDirection(camera, -1.0f);
  } else {
    // Forward plays the present cut to its end and leaves mViewIndex alone. nextView() advances it
    // when stateViewMove() sees the last frame, so until then the index still names the view being
    // left.
    setDirection(camera, 1.0f);
    mNextCut = mView[(mViewIndex + 1) % mViewNum];
  }
  // The cut stands still until resetRotate() has brought the look-around angles back to the
  // middle. The direction was set before the pause, which keeps it in mSavedSpeed, and
  // stateViewMove() lets it loose.
  pauseCamera(camera);
  if (uInvestigationMainGUI* main = mpMainGUI.get()) main->pressArrow(back);
  if (uInvestigationFrontGUI* front = mpFrontGUI.get()) back ? front->pressBackArrow() : front->pressFwdArrow();
  closeCursor();
  camera->resetRotate(CAMERA_MOVE_FRAMES);
  mRoutine = ROUTINE_CAMERA_MOVE;
}

void uInvestigationGUI::moveViewRequest() {
  // Leads the camera back to view 0 without a sound. With three views the way from index 2 is one
  // step forward over the wrap, and from index 1 one step back.
  switch (mViewIndex) {
    case 2:
      moveView(false, true);
      break;
    case 1:
      moveView(true, true);
      break;
    case 0: {
      uAppMotionCamera* camera = getLayoutCamera();
      if (!camera) return;
      if (mIsMotionView && camera->mFrame > 0.0f) return moveView(false, true);
      // View 0 stands already, so there is no cut to play. A direction of 0 makes stateViewMove()
      // finish as soon as the look-around angles are back in the middle.
      setDirection(camera, 0.0f);
      pauseCamera(camera);
      camera->resetRotate(CAMERA_MOVE_FRAMES);
      hideForMove();
      mRoutine = ROUTINE_CAMERA_MOVE;
      break;
    }
    default:
      break;
  }
}

// A view index past the views (after a failed synchronisation) names no
// view: the routine ends without reading one.
void uInvestigationGUI::stateViewMove() {
  uAppMotionCamera* camera = getLayoutCamera();
  if (!camera) {
    mRoutine = ROUTINE_IDLE;
    return;
  }
  // The move has two phases. First the angles return to the middle while the cut is paused. Then
  // the pause is lifted and later passes watch the cut's frame.
  if (camera->isRotating()) return;
  // The camera looks straight ahead again, so latches set at a turning limit no longer hold. If
  // they stayed, the next drag would move the cursor instead of the view.
  mEdgeLatchX = mEdgeLatchY = 0;
  if (camera->mPaused) {
    camera->setPause(false);
    if (sAppFlag* flags = sAppFlag::get()) flags->offFlag(0, SYS_FLAG_VIEW_TURN);
  }
  uInvestigationPointGUI* cursor = mpCursor.get();
  if (mViewIndex >= mViewNum) {
    mRoutine = ROUTINE_IDLE;
    return;
  }
  const f32 direction = getDirection(camera);
  if (direction > 0.0f) {
    // Frames count from 0, so a cut of 30 frames is over once frame 29 is reached.
    if (camera->mFrame + 1.0f < camera->getCutFrameNum()) return;
    if (cursor) cursor->resetPosition();
    mRoutine = ROUTINE_IDLE;
    // With an approach open the camera stays at the end of its cut: there is no next view to go
    // to, and the caption and cursor are not brought back here.
    if (mMode != MODE_EXAMINE || mViewHistoryDepth < 0) {
      if (!mIsMotionView) nextView();
      showAfterMove();
    }
  } else if (direction == 0.0f) {
    if (cursor) cursor->resetPosition();
    mRoutine = ROUTINE_IDLE;
  } else {
    if (camera->mFrame > 0.0f) return;
    mRoutine = ROUTINE_IDLE;
    if (cursor) cursor->resetPosition();
    // An approach that has run back to frame 0 is taken off the history. The normal backward move
    // instead shows the GUIs again and stops the camera at its view.
    if (!mIsMotionView && mMode == MODE_EXAMINE && mViewHistoryDepth >= 0) {
      closeApproach(camera);
    } else {
      showAfterMove();
      setDirection(camera, 0.0f);
    }
  }
}

void uInvestigationGUI::closeApproach(uAppMotionCamera* camera) {
  // The caller has checked that an approach is open and that mViewIndex names a view. Example:
  // view 10 with approaches 20 and 21. Closing 21 leaves the camera on the last frame of 20 with
  // 10 as mNextCut. Closing 20 after that puts it on frame 0 of cut 10. The closed step's tag
  // stays readable in mReturnTag.
  mReturnTag = mViewHistory[mViewHistoryDepth].tag;
  mViewHistory[mViewHistoryDepth] = CameraStep{};
  --mViewHistoryDepth;
  s32 cut = mView[mViewIndex];
  if (mViewHistoryDepth >= 0) {
    cut = mViewHistory[mViewHistoryDepth].cut;
    mNextCut = mViewHistoryDepth > 0 ? mViewHistory[mViewHistoryDepth - 1].cut : mView[mViewIndex];
    camera->mCut = u32(cut);
    camera->mFrame = camera->getCutFrameNum();
    setDirection(camera, 1.0f);
  } else {
    camera->mCut = u32(cut);
    camera->mFrame = 0.0f;
    setDirection(camera, 0.0f);
  }
  applyView(cut);
}

// The same mapping as style 2 of turnView(), but with the ratio clamped, so the angles stay within
// the cut's limits even when the look point lies in the margin. Without a camera or cursor both
// come out as 0.
void uInvestigationGUI::getLookAngles(f32* yaw, f32* pitch) const {
  *yaw = *pitch = 0.0f;
  const uAppMotionCamera* camera = getLayoutCamera();
  const uInvestigationPointGUI* cursor = mpCursor.get();
  if (!camera || !cursor) return;
  const Viewport screen = mainViewport();
  *yaw = followAngle(cursor->mViewX, (screen.h - 2.0f * FOLLOW_MARGIN) / 2.0f, camera->getCutYawLeft(),
                     camera->getCutYawRight(), true);
  *pitch = followAngle(cursor->mViewY, (screen.w - 2.0f * FOLLOW_MARGIN) / 2.0f, camera->getCutPitchDown(),
                       camera->getCutPitchUp(), true, true);
}
// ---- the tests the panels and the script wait on ----

bool uInvestigationGUI::isBusy() const {
  // Units that are missing count as not busy, so a wait on this test goes on without them.
  const uInvestigationFrontGUI* front = mpFrontGUI.get();
  if (front && front->isBusy()) return true;
  // The camera move is the one routine that counts. ROUTINE_START must not be added here:
  // stateStart() itself waits for this test to turn false and would then block itself for good.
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
  // In the evidence check neither a drag on the evidence GUI nor a gliding cursor locks the input.
  // In the other modes both of them do.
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
  // During a drag on the scene the entry under the cursor is passing by, so it is not reported as
  // a hit. The three tests read one and the same state value of the front GUI.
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
  // With an approach open the front GUI keeps its state and the input goes on. Without one it
  // falls back to idle and takes no further input until it is started again.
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
  // A negative width means that no restore has recorded a screen size yet, so there is nothing to
  // convert from.
  if (mViewportSize[0] < 0) return;
  const sAppCamera* cameras = sAppCamera::get();
  if (!cameras) return;
  const s32 w = cameras->mScreenWidth, h = cameras->mScreenHeight;
  if (w == mViewportSize[0] && h == mViewportSize[1]) return;
  mViewportSize[0] = w;
  mViewportSize[1] = h;
  const f32 longSide = f32(std::max(w, h)), shortSide = f32(std::min(w, h));
  // The reference is kept in layout units and is not overwritten here, so repeated size changes do
  // not pile up rounding errors. Half of LAYOUT_W lands on the middle of the long side whatever
  // the size is.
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
    // The goal is set to where the cursor stands, so that no goal of an earlier mode is left for a
    // later glide.
    mCursorGoal[0] = getCursorX();
    mCursorGoal[1] = getCursorY();
    updateCursorLook();
  } else if (mMode == MODE_EXAMINE) {
    // The cursor opens first; the caption comes a pass later.
    if (cursor && !cursor->isShown()) {
      cursor->open();
      // The routine was already set to idle above, so it has to be raised again to come back here.
      // The next pass first waits until isBusy() no longer reports the opening cursor.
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

// Waits for the scene's layout (and in the examination for its load); the
// examination's angles are those the save kept.
void uInvestigationGUI::stateRestore() {
  const uAppLayout* layout = sceneLayout();
  // Returning without touching mRoutine makes move() call this again next frame, until the scene
  // has its layout.
  if (!layout) return;
  if (mMode == MODE_EVIDENCE) {
    sAppCamera* cameras = sAppCamera::get();
    if (uFreeCamera* camera = mEvidenceCamera.get(); camera && cameras) cameras->setCamera(camera);
    if (const uInvestigationPointGUI* evidenceCursor = mpEvidenceCursor.get()) {
      const f32 x = evidenceCursor->getPositionX(), y = evidenceCursor->getPositionY();
      // In this mode the position set is that of the first cursor, which moves to where the
      // evidence cursor was restored. The call also refreshes the pick, now that the evidence
      // camera is the current one.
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
  // The pair 0, 0 stands for no answer flag and is not looked up, although it would be a valid
  // type and number.
  if (mAnswerFlagType == 0 && mAnswerFlagNo == 0) return false;
  const sAppFlag* flags = sAppFlag::get();
  return mAnswerFlagType >= 0 && mAnswerFlagNo >= 0 && flags && flags->isFlag(u32(mAnswerFlagType), u32(mAnswerFlagNo));
}

// A screen end may have killed any of the units already: each reference
// that emptied itself is skipped.
uInvestigationGUI::~uInvestigationGUI() {
  releaseHit2D();
  if (mpFinger) mpFinger->release();
}

void uInvestigationGUI::releaseHit2D() {
  if (mpHit2D) mpHit2D->release();
  // The null lets kill() and the destructor both release the regions without giving the reference
  // back twice.
  mpHit2D = nullptr;
}

// An empty path (no such row) is not requested: no regions.
void uInvestigationGUI::loadHit2D(const char* path, bool localise) {
  // The old regions go first, so a missing path or a failed load leaves none rather than those of
  // the previous picture.
  releaseHit2D();
  if (!path || !*path) return;
  char localised[sGUI::PATH_SIZE];
  // When no language version of the path can be made, the path is used as it stands.
  const sGUI* gui = sGUI::get();
  if (!localise || !gui || !gui->replaceLanguagePath(localised, path, 0))
    std::snprintf(localised, sizeof localised, "%s", path);
  sResource* resources = sResource::get();
  cResource* r = resources ? resources->requestResource(&rHit2D::DTI, localised, sResource::REQUEST_NOW) : nullptr;
  mpHit2D = kxCast<rHit2D>(r);
  // mpHit2D keeps the reference that came with the request. A resource of another type would be
  // lost after the failed cast, so its reference is given back here.
  if (r && !mpHit2D) r->release();
}

const char* uInvestigationGUI::pointOutPath(s32 entry) const {
  const APP_PARAM_POINTOUT::PARAM* row = entry >= 0 ? mPointOutTable.row(u32(entry)) : nullptr;
  return row ? row->path.c_str() : "";
}

// The demo table is held only for the one look-up.
void uInvestigationGUI::loadDemoHit2D(s32 entry, bool localise) {
  cAppParamHolder<APP_PARAM_DEMO> demo;
  demo.load();
  const APP_PARAM_DEMO::PARAM* row = entry >= 0 ? demo.row(u32(entry)) : nullptr;
  // The path belongs to the demo table's row, so the load has to be finished before the table is
  // released below.
  loadHit2D(row ? row->hitPath.c_str() : "", localise);
  demo.release();
}

// Each run starts with no region's flag set.
void uInvestigationGUI::clearRegionFlags() const {
  sAppFlag* flags = sAppFlag::get();
  if (!flags || !mpHit2D) return;
  for (u32 i = 0; i < mpHit2D->getRegionNum(); ++i)
    if (const s32 no = mpHit2D->getHitFlag(i); no >= 0) flags->offFlag(mpHit2D->getFlagType(), u32(no));
}

void uInvestigationGUI::decideRegion() const {
  sAppFlag* flags = sAppFlag::get();
  // findRegion() also answers -1 when there are no regions loaded, so mpHit2D is known to be there
  // past the test. A decision off the regions raises no flag, and as clearRegionFlags() dropped
  // them at the resume, flags that are still off mean a miss.
  const s32 region = findRegion();
  if (!flags || region < 0) return;
  if (const s32 no = mpHit2D->getHitFlag(u32(region)); no >= 0) flags->onFlag(mpHit2D->getFlagType(), u32(no));
}

s32 uInvestigationGUI::findRegion() const {
  const auto* main = kxCast<sMobileSkeletonMain>(sMain::get());
  const f32 longSide = main ? main->getViewportHeight() : 0.0f;
  const f32 shortSide = main ? main->getViewportWidth() : 0.0f;
  return findRegion(mpHit2D, getCursorX(), getCursorY(), longSide, shortSide);
}

s32 uInvestigationGUI::findRegion(const rHit2D* hit, f32 x, f32 y, f32 longSide, f32 shortSide) {
  // Written as a negated comparison, this refuses sizes of 0 or less and also values that are not
  // numbers.
  if (!hit || !(longSide > 0.0f) || !(shortSide > 0.0f)) return -1;
  // The regions are drawn on a grid of 400 by 240. Example: on a screen of 1280 by 720 the point
  // (640, 360) becomes (200, 120).
  const f32 fx = x * 400.0f / longSide, fy = y * 240.0f / shortSide;
  // A point off the s32 range is off every region.
  if (!(std::fabs(fx) < 2.0e9f) || !(std::fabs(fy) < 2.0e9f)) return -1;
  const s32 rx = s32(fx), ry = s32(fy);
  for (u32 i = 0; i < hit->getRegionNum(); ++i) {
    // The right and bottom edges belong to a region as well. Where regions overlap, the first one
    // in the file is taken.
    const KxRect& r = *hit->getRect(i);
    if (r.left <= rx && rx <= r.right && r.top <= ry && ry <= r.bottom) return s32(i);
  }
  return -1;
}

void uInvestigationGUI::kill() {
  releaseHit2D();
  const uAppLayout* layout = sceneLayout();
  sAppCamera* cameras = sAppCamera::get();
  // The layout's camera becomes the current one before the evidence cameras are killed below, so
  // that the view does not hang on a camera that is going away.
  if (uAppMotionCamera* camera = layout ? layout->getAppCamera() : nullptr; camera && cameras)
    cameras->setCamera(camera);
  // A reference whose unit is already gone gives null and is just cleared. The message window and
  // the event cut are left out, as others use them too.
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
  end(mEvidenceSubCamera);
  end(mpEvidenceModel);
  end(mpEvidenceModelSub);
  // The listed slot may be the address of mpEvidenceCollision itself, so both slots are forgotten
  // before the mesh behind it is released.
  mpCollisionRef = mpLayoutCollisionRef = nullptr;
  if (mpEvidenceCollision) mpEvidenceCollision->release();
  mpEvidenceCollision = nullptr;
  releaseCheckGUI();
  uAppUnit::kill();
}

// ---- the examination ----

void uInvestigationGUI::startExamine(bool silent, s32 missNo) {
  const uAppLayout* layout = sceneLayout();
  // When the scenario has no scene to ask, the layout is searched in the unit list instead. If
  // that fails too, or its type is neither 1 nor 2, mLayoutType keeps its former value.
  if (!layout)
    if (sAppUnit* units = sAppUnit::get())
      layout = kxCast<uAppLayout>(units->findUnit(sAppUnit::LINE_LAYOUT, &uAppLayout::DTI, 0));
  if (layout && (layout->mType == 1 || layout->mType == 2)) mLayoutType = layout->mType;
  mMode = MODE_EXAMINE;
  mModePrev = MODE_NONE;
  mIsSilent = silent;
  mStarted = 1;
  mIsStartPending = 1;
  mViewNum = mViewIndex = 0;
  mMissNo = missNo;
  // This call just empties the tables. The entries, views and clear flags have to be added after
  // it, or they would be lost, and the front GUI opens with resumeMode().
  for (cHit& p : mHit) p.clear();
  mClearFlagNum = 0;
  for (ClearFlag& f : mClearFlag) f = ClearFlag{};
  for (CameraStep& step : mViewHistory) step = CameraStep{};
  // -1 means that no approach is open. 0 already names the first one in mViewHistory.
  mViewHistoryDepth = -1;
  mIsEffectDecide = mIsMotionView = 0;
  mContinue = 0;
  if (uInvestigationPointGUI* cursor = mpCursor.get()) cursor->open();
}

void uInvestigationGUI::setHit(s32 index, u8 no, u8 noChecked, s16 flagType, s16 flagNo) {
  if (!isPoint(index)) return;
  // A negative flag type or number means an entry without a flag, which getExamineResult() answers
  // with mNo each time. The state is not touched here and has its own setter.
  cHit& p = mHit[index];
  p.mNo = no;
  p.mNoChecked = noChecked;
  p.mFlagType = flagType;
  p.mFlagNo = flagNo;
}

void uInvestigationGUI::setHitState(s32 index, s32 enabled) {
  if (!isPoint(index)) return;
  const uScrollCollisionSbc* unit = mpCollision.get();
  const sCollision* system = sCollision::get();
  // Without a collision unit or a valid handle the parts are skipped, but the state is still
  // written to the entry below. applyView() can then put it onto the mesh once there is one.
  const s32 handle = unit ? unit->getSbcHandle() : -1;
  if (system && handle >= 0 && u32(handle) < system->getSbcNum())
    if (sCollision::Sbc* sbc = system->getSbc(handle); sbc && sbc->mpResource && sbc->mpParts) {
      const SbcPart* records = sbc->mpResource->getParts();
      // Several parts of the mesh may carry the same number, so the search does not stop at the
      // first match. The loop is bounded by both the live part list and the one in the resource.
      for (u32 p = 0; p < sbc->mPartNum && p < sbc->mpResource->getPartNum(); ++p)
        if (records[p].userId == index) sbc->mpParts[p].mActive = u8(enabled);
    }
  mHit[index].mState = s8(enabled);
}

const uInvestigationGUI::cHit* uInvestigationGUI::getHit(s32 index) const {
  return isPoint(index) ? &mHit[index] : nullptr;
}

void uInvestigationGUI::applyView(s32 cut) {
  // The layout sets the parts for the cut first, and the states given explicitly go on top. In the
  // other order the layout would overwrite them. An entry with a negative state has none of its
  // own and keeps what the layout chose.
  if (const uAppLayout* layout = sceneLayout(); layout && mpCollisionRef) layout->applyHitInfo(mpCollisionRef, cut);
  for (u32 i = 0; i < HIT_NUM; ++i)
    if (mHit[i].mState >= 0) setHitState(s32(i), mHit[i].mState != 0);
}

s32 uInvestigationGUI::getExamineResult() {
  const cHit* p = getHit(mHitIndex);
  // This is more than a getter: the first call for an entry raises its flag, so a second one gives
  // another answer. Example: mNo 5 and mNoChecked 6 give 5 first and 6 from then on. With an
  // effect decide the flag stays down. With no entry picked the result is the number for a miss.
  if (!p) return mMissNo;
  sAppFlag* flags = sAppFlag::get();
  const bool hasFlag = p->mFlagType >= 0 && p->mFlagNo >= 0;
  if (hasFlag && flags && flags->isFlag(u32(p->mFlagType), u32(p->mFlagNo))) return p->mNoChecked;
  if (hasFlag && flags && !mIsEffectDecide) flags->onFlag(u32(p->mFlagType), u32(p->mFlagNo));
  return p->mNo;
}

void uInvestigationGUI::addClearFlag(s32 type, s32 no) {
  // Entries past CLEAR_FLAG_NUM are dropped. The kept result is reset in either case, because it
  // was worked out for the shorter list.
  if (mClearFlagNum < CLEAR_FLAG_NUM) mClearFlag[mClearFlagNum++] = ClearFlag{s16(type), s16(no)};
  mIsAllClear = 0;
}

bool uInvestigationGUI::isAllClear() const {
  const sAppFlag* flags = sAppFlag::get();
  // An empty list does not count as cleared, and neither does one with a negative entry. The
  // result is also kept in mIsAllClear.
  bool all = mClearFlagNum > 0;
  for (u32 i = 0; i < mClearFlagNum && i < CLEAR_FLAG_NUM; ++i) {
    const ClearFlag& f = mClearFlag[i];
    if (f.type < 0 || f.no < 0 || !flags || !flags->isFlag(u32(f.type), u32(f.no))) {
      all = false;
      break;
    }
  }
  mIsAllClear = all;
  return all;
}

// ---- the picking ----

bool uInvestigationGUI::calcScreenRay(ScreenRay* out, s32 x, s32 y, const KxMatrix& view, const KxMatrix& projection,
                                      const KxRect& rect) {
  const s32 width = rect.right - rect.left, height = rect.bottom - rect.top;
  // No camera yet: the viewport is empty and there is nothing to cast from.
  if (width <= 0 || height <= 0) return false;
  // Pixels become the range -1 to 1: in a viewport 400 wide, 200 gives 0. The y axis is turned
  // over, so the top row gives 1.
  const f32 nx = 2.0f * f32(x - rect.left) / f32(width) - 1.0f;
  const f32 ny = 1.0f - 2.0f * f32(y - rect.top) / f32(height);
  KxMatrix ip;
  ip.inverse(projection);
  f32 v[4];
  // This is the row vector (nx, ny, 0, 1) times the inverse projection, that is, the point at
  // depth 0 under the pixel. After the division by w it lies in view space, where the camera is
  // the origin, so the same three numbers also serve as the ray's direction.
  for (u32 i = 0; i < 4; ++i) v[i] = ip.m[3][i] + nx * ip.m[0][i] + ny * ip.m[1][i];
  const f32 w = v[3];
  for (u32 i = 0; i < 3; ++i) v[i] = w != 0.0f ? v[i] / w : 0.0f;
  const f32 length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A vector of almost no length is left as it is, since dividing by it would blow the direction
  // up.
  if (!(length < 1.1920929e-7f))
    for (u32 i = 0; i < 3; ++i) v[i] /= length;
  KxMatrix iv;
  iv.inverse(view);
  const f32 ow = iv.m[3][3];
  f32 o[3], d[3];
  for (u32 i = 0; i < 3; ++i) {
    o[i] = ow != 0.0f ? iv.m[3][i] / ow : 0.0f;
    // The direction passes through the rotation rows alone. The translation in row 3 belongs to a
    // position and goes into the origin.
    d[i] = v[0] * iv.m[0][i] + v[1] * iv.m[1][i] + v[2] * iv.m[2][i];
  }
  out->origin = KxVector4(o[0], o[1], o[2], 0.0f);
  out->direction = KxVector4(d[0], d[1], d[2], 0.0f);
  return true;
}

s32 uInvestigationGUI::pickHit() const {
  const uInvestigationPointGUI* cursor = mpCursor.get();
  if (!cursor) return -1;
  const bool evidence = mMode == MODE_EVIDENCE || mMode == MODE_FINGERPRINT;
  const sAppCamera* cameras = sAppCamera::get();
  // The evidence is looked at through its own camera, whichever one the camera system holds as
  // current at the moment.
  const uCamera* camera = evidence ? static_cast<const uCamera*>(mEvidenceCamera.get())
                                   : cameras ? cameras->getCurrentCamera() : nullptr;
  if (!camera || (mMode != MODE_FINGERPRINT && !cursor->isShown())) return -1;
  // While the cursor plays an animation the last result stands, so the picked entry does not
  // flicker or get lost in the middle of it.
  if (cursor->isBusy()) return mHitIndex;
  const uInvestigationPointGUI* used = mMode == MODE_FINGERPRINT ? mpEvidenceCursor.get() : cursor;
  sCollision* system = sCollision::get();
  const uScrollCollisionSbc* unit = mpCollision.get();
  if (!used || !system || !unit || unit->getSbcHandle() < 0 || !unit->getResource()) return -1;
  const Viewport screen = mainViewport();
  const KxRect rect(0, 0, s32(screen.h), s32(screen.w));
  const s32 x = s32(used->getPositionX()), y = s32(used->getPositionY());
  const KxMatrix view = camera->getViewMatrix(), projection = camera->getProjectionMatrix();
  ScreenRay rays[2];
  if (!calcScreenRay(&rays[0], x, y, view, projection, rect) ||
      !calcScreenRay(&rays[1], x + 1, y + 1, view, projection, rect))
    return -1;
  // A back face under the first ray gets a second look one pixel off.
  sCollision::TriangleInfo info;
  bool front = false;
  for (const ScreenRay& ray : rays) {
    const KxVector3 from(ray.origin.x, ray.origin.y, ray.origin.z);
    const KxVector3 dir(ray.direction.x, ray.direction.y, ray.direction.z);
    const KxLineSegment segment{from, from + dir * PICK_LENGTH};
    info = sCollision::TriangleInfo();
    // A first ray that meets nothing ends the search at once. The second ray is meant for back
    // faces and is not a wider search.
    if (!system->traceLineSegment(segment, true, &info)) return -1;
    const KxVector3 n = info.getSurfaceNormal();
    // The normal points against the ray on a face turned to the viewer, which makes the dot
    // product negative. If both rays meet back faces, there is no hit.
    if (n.x * dir.x + n.y * dir.y + n.z * dir.z < 0.0f) {
      front = true;
      break;
    }
  }
  if (!front) return -1;
  // Only a part of the controller's own mesh carries an entry number.
  const rCollision* mesh = unit->getResource();
  if (info.mSbcIndex != unit->getSbcHandle() || info.mPartIndex >= mesh->getPartNum()) return -1;
  const s32 id = mesh->getParts()[info.mPartIndex].userId;
  // In this mode the number is handed on as the mesh gives it. mHit is not consulted, so the value
  // need not lie within HIT_NUM.
  if (mMode == MODE_FINGERPRINT) return id;
  // The id comes from the mesh file: one past the table names no entry.
  if (!isPoint(id) || mHit[id].mNo >= 0x80) return -1;
  return id;
}

// ---- the views ----

// The layout's camera list names the cuts; without one the numbers are cuts.
s32 uInvestigationGUI::cameraCut(s32 camera) const {
  const uAppLayout* layout = sceneLayout();
  return layout && layout->getCameraIndexInfo() ? s32(layout->getCameraListCamera(camera)) : camera;
}

void uInvestigationGUI::clearViews() {
  mViewIndex = mViewNum = 0;
  for (CameraStep& step : mViewHistory) step = CameraStep{};
  mViewHistoryDepth = -1;
}

bool uInvestigationGUI::addView(s32 cut) {
  // Scripts append cuts one command at a time; the save block holds three.
  if (mViewNum >= VIEW_NUM) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uInvestigationGUI::addView() the view list is full (%u views)\n", VIEW_NUM);
    return false;
  }
  mView[mViewNum++] = cut;
  return true;
}

void uInvestigationGUI::setView(s32 cut, bool atEnd) {
  uAppMotionCamera* camera = getLayoutCamera();
  if (!camera) return;
  camera->mCut = u32(cut);
  // The camera jumps to the cut and rests there. With atEnd it shows the last frame, where the
  // next view is about to begin. Open approaches are dropped, as they belonged to the view before.
  setDirection(camera, 0.0f);
  camera->mFrame = atEnd ? camera->getCutFrameNum() : 0.0f;
  applyView(cut);
  syncViewIndex();
  for (CameraStep& step : mViewHistory) step = CameraStep{};
  mViewHistoryDepth = -1;
}

void uInvestigationGUI::setViewAndNext(s32 cut) {
  setView(cut, true);
  // setView() first finds the index of the given cut and nextView() steps on from there. Example:
  // views 10, 11, 12 and cut 10 end on frame 0 of cut 11 with index 1. A cut that is no view
  // leaves the index at mViewNum, and the step does nothing.
  nextView();
}

void uInvestigationGUI::nextView() {
  uAppMotionCamera* camera = getLayoutCamera();
  if (!camera || mViewIndex >= mViewNum) return;
  mViewIndex = mViewIndex + 1 >= mViewNum ? 0 : mViewIndex + 1;
  const s32 cut = mView[mViewIndex];
  camera->mCut = u32(cut);
  camera->mFrame = 0.0f;
  setDirection(camera, 0.0f);
  camera->resetRotate(0.0f);
  applyView(cut);
}

// The view the camera's cut belongs to; one past the views when it is none
// of them.
void uInvestigationGUI::syncViewIndex() {
  const uAppMotionCamera* camera = getLayoutCamera();
  if (mMode != MODE_EXAMINE || !camera) return;
  // mViewNum stands for no match, and the users of mViewIndex refuse it before they read mView. If
  // a cut is listed twice, the first place is taken.
  mViewIndex = mViewNum;
  for (u32 i = 0; i < mViewNum; ++i)
    if (mView[i] == s32(camera->mCut)) {
      mViewIndex = i;
      break;
    }
}

void uInvestigationGUI::pushHistory(s32 cut, s32 tag) {
  if (mViewHistoryDepth >= VIEW_HISTORY_DEPTH_MAX) return;
  // Steps without a tag are looked for in the open approaches, so going back does not stack the
  // same cut again: with 20, 21, 22 open, a push of 20 leaves just that one at depth 0. A step
  // with a tag is added as a new one in any case.
  if (tag < 0)
    for (s32 i = 0; i <= mViewHistoryDepth; ++i)
      if (mViewHistory[i].cut == cut) {
        // Back to an approach already open: the ones above it close.
        for (s32 j = i + 1; j <= mViewHistoryDepth; ++j) mViewHistory[j] = CameraStep{};
        mViewHistoryDepth = i;
        return;
      }
  mViewHistory[++mViewHistoryDepth] = CameraStep{cut, tag};
}

void uInvestigationGUI::moveViewTo(s32 from, s32 to, s32 tag, bool atEnd) {
  uAppMotionCamera* camera = getLayoutCamera();
  if (!camera || mViewIndex >= mViewNum) return;
  const s32 fromCut = cameraCut(from), toCut = cameraCut(to);
  // from and to are numbers in the layout's camera list and are turned into cuts first. If the
  // camera does not stand at the starting cut, the request is dropped without touching the
  // history.
  if (s32(camera->mCut) != fromCut) return;
  pushHistory(toCut, tag);
  mNextCut = fromCut;
  camera->mCut = u32(toCut);
  // While the hit states of a restore still wait for their mesh, the approach starts on its last
  // frame, so a move made before the save is not played over again.
  camera->mFrame = mIsHitReapply || atEnd ? camera->getCutFrameNum() : 0.0f;
  setDirection(camera, 1.0f);
  pauseCamera(camera);
  camera->resetRotate(CAMERA_MOVE_FRAMES);
  applyView(toCut);
  hideForMove();
  mRoutine = ROUTINE_CAMERA_MOVE;
}

void uInvestigationGUI::backView() {
  uAppMotionCamera* camera = getLayoutCamera();
  if (mMode != MODE_EXAMINE || mViewHistoryDepth < 0 || !camera || mViewIndex >= mViewNum) return;
  // The step stays on the history while its cut runs backwards. closeApproach() removes it when
  // stateViewMove() sees frame 0, so until then mViewHistoryDepth still counts it.
  const CameraStep& top = mViewHistory[mViewHistoryDepth];
  camera->mCut = u32(top.cut);
  mNextCut = mViewHistoryDepth > 0 ? mViewHistory[mViewHistoryDepth - 1].cut : mView[mViewIndex];
  camera->mFrame = camera->getCutFrameNum();
  setDirection(camera, -1.0f);
  pauseCamera(camera);
  camera->resetRotate(CAMERA_MOVE_FRAMES);
  hideForMove();
  mIsEffectDecide = 0;
  mContinue = 0;
  mRoutine = ROUTINE_CAMERA_MOVE;
}

void uInvestigationGUI::backViewEnd() {
  backView();
  // Skips the backward playing: the frame is put at 0 and stateViewMove() closes the approach once
  // the angles are in the middle. The routine is tested because backView() may have refused, and
  // then the camera must stay where it is.
  if (uAppMotionCamera* camera = getLayoutCamera(); camera && isCameraMoveRoutine()) camera->mFrame = 0.0f;
}

void uInvestigationGUI::setLookArea(s32* width, s32* height) {
  const ScreenSize screen = screenSize();
  // The sizes come in on the 400 by 240 grid and go back to the caller in pixels, with 0 counted
  // as 1. Example: 200 by 120 on a screen of 1280 by 720 becomes 640 by 360, and the area spans
  // 320 to 960 and 180 to 540.
  const s32 w = *width ? *width : 1, h = *height ? *height : 1;
  const s32 longSide = s32(screen.longSide()), shortSide = s32(screen.shortSide());
  *width = s32(f32(w) / 400.0f * f32(longSide));
  *height = s32(f32(h) / 240.0f * f32(shortSide));
  mLookArea[0] = longSide / 2 - *width / 2;
  mLookArea[1] = shortSide / 2 - *height / 2;
  mLookArea[2] = mLookArea[0] + *width;
  mLookArea[3] = mLookArea[1] + *height;
}
// ---- modes ----

void uInvestigationGUI::startPointOut(bool shout, s32 row, s32 captionNo) {
  // A restart within the same mode must not overwrite the mode to go back to, or the point-out
  // would return to itself.
  if (mMode != MODE_POINT_OUT) mModePrev = mMode;
  if (mModePrev == MODE_EXAMINE) saveCursor();
  mMode = MODE_POINT_OUT;
  mIsStartPending = 1;
  mShout = shout;
  mStarted = 1;
  mCaptionNo = captionNo;
  loadHit2D(pointOutPath(row), true);
  // The row is stored plus 1, so that row 0 can carry a sign too. Negative means set up but not
  // running: row 4 gives -5, resumeMode() turns it into 5 and suspendMode() back into -5.
  // restore() recovers the row as the absolute value less 1.
  mPointOutNo = -(row + 1);
  clearAnswerFlag();
  if (uInvestigationPointGUI* cursor = mpCursor.get()) cursor->open();
}

void uInvestigationGUI::startDemoPointOut(s32 row, bool option, s32 captionNo) {
  if (mMode != MODE_POINT_OUT_PICTURE) mModePrev = mMode;
  if (mModePrev == MODE_EXAMINE) saveCursor();
  mMode = MODE_POINT_OUT_PICTURE;
  mIsStartPending = 1;
  mPointOutOption = option;
  mCaptionNo = captionNo;
  mScriptStart = 1;
  loadDemoHit2D(row, false);
  mPointOutNo = -(row + 1);
  clearAnswerFlag();
}

const APP_PARAM_INV_EVI::PARAM* uInvestigationGUI::evidenceRecord() const {
  return mEvidenceNo >= 0 ? mEvidenceTable.row(u32(mEvidenceNo)) : nullptr;
}

void uInvestigationGUI::startEvidenceCheck(s32 no) {
  // The number comes from the script or a save: a row the table lacks starts nothing.
  const APP_PARAM_INV_EVI::PARAM* record = no >= 0 ? mEvidenceTable.row(u32(no)) : nullptr;
  if (!record) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uInvestigationGUI::startEvidenceCheck() evidence %d is not in the table\n", no);
    return;
  }
  // A mode that is already set, such as the fingerprint mode, is kept and shares the rest of this
  // start.
  if (mMode == MODE_NONE || mMode == MODE_EXAMINE) mMode = MODE_EVIDENCE;
  mIsStartPending = 1;
  mIsDecided = 0;
  mEvidenceNo = no;
  mContinue = 0;
  mScriptStart = 1;
  mPending = 0;
  if (mMode == MODE_EVIDENCE) {
    mEvidenceMotionNo = 0;
    mPanOffset = KxVector3(0.0f, 0.0f, 0.0f);
    if (uInvestigationEvidenceGUI* evidence = mpEvidenceGUI.get()) evidence->resetZoom();
    mCustomAngle = KxVector3(0.0f, 0.0f, 0.0f);
    mCustomCamZ = 0.0f;
    mHasCustomAngle = 0;
  }
  for (cHit& p : mHit) p.clear();
  mZoomStartPos = mZoomEndPos = KxVector3(0.0f, 0.0f, 0.0f);
  // The zeros are placeholders and no rotations. zoomToTarget() fills them in from the model and
  // the table.
  mZoomStartRot = mZoomEndRot = KxQuaternion(0.0f, 0.0f, 0.0f, 0.0f);
  mZoomT = 0.0f;
  // The archive has to be listed before buildEvidenceScene() requests the model, motion and mesh.
  addEvidenceArchive(*record);
  // The sound loaded here is released in tearDownEvidenceScene() under the same mode and through
  // the same look-up, so the two have to be changed together.
  if (mMode == MODE_EVIDENCE)
    if (const s32 kind = evidenceCheckSeKind(no); kind >= 0)
      if (sAppSound* sound = sAppSound::get()) sound->loadSe(kind);
}

void uInvestigationGUI::setEvidenceAngle(f32 x, f32 y, f32 z, f32 camZ) {
  // The angles are in degrees and replace those of the table when the model and cameras are made.
  // They have to be given after startEvidenceCheck(), which clears them in the evidence check, and
  // before the scene is built.
  mCustomAngle = KxVector3(x, y, z);
  mCustomCamZ = camZ;
  mHasCustomAngle = 1;
}

// A start that keeps its mode would add the archive again; one entry is
// enough, and the tear-down removes only one.
bool uInvestigationGUI::addArchiveOnce(u32 list, const char* path) {
  sAppResource* resources = sAppResource::get();
  if (!resources || !path || !*path) return false;
  char local[sAppResource::LOCAL_PATH_SIZE];
  if (!sAppResource::localizePath(local, path)) return false;
  // The key is made from the localised path. A key of the plain path would miss an archive that is
  // listed under its language version.
  const u64 key = sResource::makeKey(&rArchive::DTI, local);
  for (u32 i = 0; i < resources->getArchiveCount(list); ++i)
    if (const rArchive* a = resources->getArchive(list, i); a && a->getID() == key) return true;
  return resources->addArchive(list, path, false);
}

// The story flag that shows a dusting's answer and keeps a continued
// dusting's GUIs hidden.
bool uInvestigationGUI::isAnswerShown() {
  const sAppFlag* flags = sAppFlag::get();
  return flags && flags->isFlag(uInvestigationMainGUI::SCE05_FLAG_TYPE, uInvestigationMainGUI::SCE05_FLAG_HOLD);
}

void uInvestigationGUI::addEvidenceArchive(const APP_PARAM_INV_EVI::PARAM& record) {
  addArchiveOnce(sAppResource::LIST_BG, record.archive.c_str());
}

uModelExt* uInvestigationGUI::makeEvidenceModel(const APP_PARAM_INV_EVI::PARAM& record, rModel* model,
                                                 rMotionList* motions, bool mirror) {
  sAppUnit* units = sAppUnit::get();
  // Without a model resource no unit is made, and the callers go on with a null reference.
  if (!units || !model) return nullptr;
  auto* unit = new uModelExt;
  if (!units->addUnit(unit, sAppUnit::LINE_GUI_01, 1ull << sAppUnit::GROUP_EXCEPT_MOVIE)) {
    delete unit;
    return nullptr;
  }
  unit->setModel(model);
  if (motions) unit->setMotionList(motions, 0);
  unit->setDrawView(1);
  unit->setDrawMode(1);
  unit->setOrder(uCoord::ORDER_XZY);
  unit->mUseExt = !mirror && mMode == MODE_FINGERPRINT;
  if (mMode != MODE_FINGERPRINT || mirror) unit->createMaskMap();
  unit->mAnsDisable = !mirror;
  // A custom pose given by setEvidenceAngle() goes before the start angles of the table. Both are
  // in degrees.
  const KxVector3 angle = mHasCustomAngle ? mCustomAngle
                                          : KxVector3(record.startX, record.startY, record.startZ);
  unit->setAngle(angle.x * kRadiansPerDegree, angle.y * kRadiansPerDegree, angle.z * kRadiansPerDegree);
  unit->mPos.x = record.centerOffsetX;
  const s32 no = mEvidenceNo;
  if (!mirror) {
    if (no == 1 || no == 3) unit->setPartsDisp(false, 1);
    if (no == 10 || no == 11) {
      // Everything is hidden before part 11 is shown again. In the other order that part would
      // vanish as well.
      unit->setPartsDispAll(0);
      unit->setPartsDisp(true, 11);
    }
    unit->mSeType = evidenceSeKind(no);
  }
  if (no == 11) unit->mMaskOnly = true;
  if (no == 9) unit->mJointSP = 0;
  return unit;
}

uFreeCamera* uInvestigationGUI::makeEvidenceCamera(const APP_PARAM_INV_EVI::PARAM& record, u32 which) {
  sAppUnit* units = sAppUnit::get();
  const sAppCamera* cameras = sAppCamera::get();
  if (!units || !cameras) return nullptr;
  auto* camera = new uFreeCamera;
  if (!units->addUnit(camera, sAppUnit::LINE_CAMERA, sAppUnit::MASK_PAUSE)) {
    delete camera;
    return nullptr;
  }
  const sAppCamera::EvidenceCamera& from = cameras->mEvidenceTemplate[which];
  // In the evidence check the small view shows the model at MIRROR_SCALE, so its camera's height
  // is scaled alike. The large view and the fingerprint mode take the table's value as it is.
  const f32 dy = which == 1 && mMode != MODE_FINGERPRINT ? record.startCamY * MIRROR_SCALE : record.startCamY;
  camera->mNearPlane = from.nearPlane;
  camera->mAspect = from.aspect;
  camera->mFov = from.fov;
  camera->mCameraPos = from.pos + KxVector3(record.startCamX, dy, 0.0f);
  // The distance replaces the z that the sum above brought along. x and y stay relative to the
  // template, and the target below is shifted by the same amount, so the direction of view in
  // those axes does not change.
  camera->mCameraPos.z = mHasCustomAngle ? mCustomCamZ : record.startCamZ;
  camera->mCameraUp = from.up;
  camera->mTargetPos = from.target + KxVector3(record.startCamX, dy, 0.0f);
  return camera;
}

// The mode 8 and 16 branch of the resume: what the mode shows the evidence with.
void uInvestigationGUI::buildEvidenceScene() {
  const APP_PARAM_INV_EVI::PARAM* record = evidenceRecord();
  sResource* resources = sResource::get();
  if (!record || !resources) return;
  auto request = [&](const KxDTI* type, const KxString& path) -> cResource* {
    return path.c_str() && *path.c_str() ? resources->requestResource(type, path.c_str(), sResource::REQUEST_NOW)
                                         : nullptr;
  };
  rModel* model = kxCast<rModel>(request(&rModel::DTI, record->model));
  rMotionList* motions = kxCast<rMotionList>(request(&rMotionList::DTI, record->motion));
  bool modelMade = false;
  uModelExt* main = mpEvidenceModel.get();
  // A model still alive from before a suspend is used again, which keeps its rotation and motion.
  // The stored motion number is started just on a newly made one.
  if (!main || !main->isAlive()) {
    main = makeEvidenceModel(*record, model, motions, false);
    mpEvidenceModel = main;
    modelMade = main != nullptr;
    if (main && motions) main->setMainMotion(u32(std::max(mEvidenceMotionNo, 0)), 0, 0.0f, 0.0f, 1.0f);
  }
  // The small model goes away with each suspend, so here it is made anew and brought in line with
  // the large one: same motion, frame and speed, and the same parts shown.
  if (main && mMode == MODE_EVIDENCE && !mContinue) {
    uModelExt* mirror = mpEvidenceModelSub.get();
    if (!mirror || !mirror->isAlive()) {
      mirror = makeEvidenceModel(*record, model, motions, true);
      mpEvidenceModelSub = mirror;
      if (mirror) {
        mirror->mScale = KxVector3(MIRROR_SCALE, MIRROR_SCALE, MIRROR_SCALE);
        mirror->setDraw(false);
        if (const uModel::Motion* m = main->getMotion(0); m && motions)
          mirror->setMainMotion(m->getMotionNo(), 0, 0.0f, m->getFrame(), m->mSpeed);
        for (u32 i = 0; i < 32; ++i) mirror->setPartsDisp(main->isPartsDisp(i), i);
      }
    }
  }
  if (uModelExt* mirror = mpEvidenceModelSub.get(); mirror && main) mirror->mQuat = main->mQuat;
  // The collision follows the model it is bound to.
  if (cResource* collision = request(&rCollision::DTI, record->collision)) {
    // The new reference is already taken when the old one is given back. If both are the same
    // mesh, it is thus not unloaded in between.
    if (mpEvidenceCollision) mpEvidenceCollision->release();
    mpEvidenceCollision = collision;
  }
  setCollision(&mpEvidenceCollision);
  // The states are put on after setCollision(), because they are written into the parts of the
  // mesh that is now listed.
  if (mMode == MODE_EVIDENCE)
    for (u32 i = 1; i < HIT_NUM; ++i)
      if (mHit[i].mState > 0) setHitState(s32(i), mHit[i].mState);
  if (uScrollCollisionSbc* unit = mpCollision.get(); unit && main) unit->setOwner(main);
  if (!mEvidenceCamera.get()) mEvidenceCamera = makeEvidenceCamera(*record, 0);
  if (!mEvidenceSubCamera.get()) mEvidenceSubCamera = makeEvidenceCamera(*record, 1);
  if (sAppCamera* cameras = sAppCamera::get(); cameras && mEvidenceCamera.get()) cameras->setCamera(mEvidenceCamera.get());
  mPanLimit[0] = record->moveX;
  mPanLimit[1] = record->moveY;
  uInvestigationEvidenceBgGUI* bg = mpEvidenceBgGUI.get();
  if (bg) bg->show(0);
  if (sAppFlag* flags = sAppFlag::get()) flags->onFlag(0, kSysFlagEvidence);
  const bool keepHidden = mContinue && (mMode == MODE_EVIDENCE || isAnswerShown());
  if (!keepHidden) {
    if (uInvestigationEvidenceGUI* evidence = mpEvidenceGUI.get()) evidence->open();
    if (bg) bg->show(1);
  }
  if (mMode == MODE_FINGERPRINT) setupFingerprintScene(modelMade);
  // These references came from the requests above and are given back here. The mesh keeps its own
  // in mpEvidenceCollision until the tear-down.
  if (model) model->release();
  if (motions) motions->release();
}

void uInvestigationGUI::tearDownEvidenceScene() {
  // The record, the sound and the mode's own parts are found through mEvidenceNo and mMode, so
  // both must still hold the values of the scene being torn down.
  const APP_PARAM_INV_EVI::PARAM* record = evidenceRecord();
  sAppSound* sound = sAppSound::get();
  if (mMode == MODE_EVIDENCE)
    if (const s32 kind = evidenceCheckSeKind(mEvidenceNo); kind >= 0 && sound) sound->releaseSe(kind);
  if (sAppFlag* flags = sAppFlag::get()) flags->offFlag(0, kSysFlagEvidence);
  if (uInvestigationEvidenceBgGUI* bg = mpEvidenceBgGUI.get()) {
    bg->hide(0);
    bg->hide(1);
  }
  for (cUnitRef<uModelExt>* ref : {&mpEvidenceModel, &mpEvidenceModelSub}) {
    if (uModelExt* model = ref->get()) model->kill();
    *ref = nullptr;
  }
  // The collision unit was bound to the model: a fresh one for the modes after.
  if (uScrollCollisionSbc* unit = mpCollision.get()) unit->kill();
  mpCollision = nullptr;
  if (sAppUnit* units = sAppUnit::get())
    mpCollision = kxCast<uScrollCollisionSbc>(
        units->createUnit(&uScrollCollisionSbc::DTI, sAppUnit::LINE_ETC, 1ull << sAppUnit::GROUP_COLLISION));
  if (mpEvidenceCollision) mpEvidenceCollision->release();
  mpEvidenceCollision = nullptr;
  // The layout's collision, handed over before or during the mode, comes back.
  if (mpCollisionRef == &mpEvidenceCollision) {
    // The slot has to be empty before the call: with the evidence still listed, setCollision()
    // would only remember the layout's slot and return.
    mpCollisionRef = nullptr;
    setCollision(mpLayoutCollisionRef);
  }
  mpLayoutCollisionRef = nullptr;
  if (uAppMotionCamera* camera = getLayoutCamera(); camera)
    if (sAppCamera* cameras = sAppCamera::get()) cameras->setCamera(camera);
  mIsDecided = 0;
  for (cUnitRef<uFreeCamera>* ref : {&mEvidenceCamera, &mEvidenceSubCamera}) {
    if (uFreeCamera* camera = ref->get()) camera->kill();
    *ref = nullptr;
  }
  // The archive goes after the models and the mesh that were read from it. One removal is enough,
  // as addArchiveOnce() keeps a single entry.
  if (sAppResource* resources = sAppResource::get(); resources && record && record->archive.c_str() &&
                                                     *record->archive.c_str())
    resources->removeArchive(record->archive.c_str());
  if (mMode == MODE_FINGERPRINT) tearDownFingerprintScene();
  if (mMode == MODE_EVIDENCE)
    if (uInvestigationEvidenceGUI* evidence = mpEvidenceGUI.get()) evidence->resetZoom();
}

void uInvestigationGUI::showEvidenceCursors() {
  uInvestigationPointGUI* cursor = mpCursor.get();
  uInvestigationPointGUI* evidence = mpEvidenceCursor.get();
  // Shown is opened, as in the other modes: in mode 16 the evidence cursor's
  // opening makes its dusting pad.
  if (!mKeepCursors && cursor) cursor->open();
  if (evidence) {
    const f32 scale = mMode == MODE_FINGERPRINT ? 1.0f : MIRROR_SCALE;
    evidence->mScale = KxVector3(scale, scale, 1.0f);
    evidence->setDrawView(4);
    if (!mKeepCursors) {
      evidence->open();
      evidence->setDraw(true);
    }
  }
  if (uInvestigationMainGUI* main = mpMainGUI.get()) main->show();
  // This comes last, since the opening above has just switched the drawing on.
  if (evidence && mMode == MODE_EVIDENCE) evidence->setDraw(false);
}

void uInvestigationGUI::saveCursor() {
  mSavedCursorPos[0] = getCursorX();
  mSavedCursorPos[1] = getCursorY();
}

void uInvestigationGUI::endEvidenceExamine() {
  closeCursors();
  if (uEventcutGUI* cut = mpEventcutGUI.get(); cut && mMode == MODE_POINT_OUT) cut->closeCut(0);
  releaseHit2D();
  mPointOutNo = 0;
  // The order counts here: the tear-down needs the number and the mode, the saved cursor is put
  // back by the test on the mode being left, and the mode is replaced after both.
  if (mMode == MODE_EVIDENCE || mMode == MODE_FINGERPRINT) tearDownEvidenceScene();
  mEvidenceNo = -1;
  if (mMode == MODE_POINT_OUT && mModePrev == MODE_EXAMINE) setCursor(mSavedCursorPos[0], mSavedCursorPos[1]);
  mMode = mModePrev;
  mIsSilent = 0;
}

// Not yet: the approach views and hit states of the examination.
void uInvestigationGUI::resumeMode() {
  ++mResumeCount;
  mSuspended = false;
  mIsDecided = 0;
  uInvestigationFrontGUI* front = mpFrontGUI.get();
  uInvestigationPointGUI* cursor = mpCursor.get();
  if (mMode == MODE_EXAMINE) {
    // The running move keeps its routine and ends by itself. Going on would overwrite it with
    // ROUTINE_START and leave the camera paused halfway.
    if (isCameraMoveRoutine()) return;
    if (front && !front->isShown()) {
      if (cursor && mIsStartPending) cursor->open();
      front->open();
      const uAppLayout* layout = sceneLayout();
      if (uAppMotionCamera* camera = layout ? layout->getAppCamera() : nullptr) camera->resetView();
    }
    // The entry from before the break is forgotten first. If the cursor is still busy,
    // updateCursorLook() returns early and the old one would otherwise remain.
    mHitIndex = -1;
    updateCursorLook();
    // With an approach open the camera stands on a cut that need not be among the views.
    // Synchronising then could set the index to mViewNum and lose the view to go back to.
    if (mViewHistoryDepth < 0) syncViewIndex();
  } else if (mMode == MODE_POINT_OUT || mMode == MODE_POINT_OUT_PICTURE) {
    if (front) front->open();
    if (cursor) cursor->open();
    if (uMsgWndGUI* window = mpMsgWndGUI.get()) window->shiftOut(mCaptionNo);
    if (mPointOutNo < 0) mPointOutNo = -mPointOutNo;
    clearRegionFlags();
  } else if (mMode == MODE_EVIDENCE || mMode == MODE_FINGERPRINT) {
    buildEvidenceScene();
  }
  mRoutine = ROUTINE_START;
}

void uInvestigationGUI::suspendMode(bool keepGUIs) {
  mSuspended = true;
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
    if (!mKeepCursors) closeCursors();
    if (mMode == MODE_EVIDENCE) {
      // Just the small view's model is given up here. The large one stays alive, so the player's
      // rotation outlives the break and buildEvidenceScene() can copy from it.
      if (uModelExt* mirror = mpEvidenceModelSub.get()) mirror->kill();
      mpEvidenceModelSub = nullptr;
      mIsDecided = 0;
    }
  }
  mRoutine = ROUTINE_IDLE;
}

// The evidence modes decide on their own; the others set their flag.
void uInvestigationGUI::endMode() {
  ++mEndCount;
  // Dusting with no powder left decides nothing.
  if (mMode == MODE_FINGERPRINT && !mIsPointerMode && mPowderLeft == 0) return;
  uInvestigationPointGUI* cursor = mpCursor.get();
  if (mMode == MODE_EXAMINE) {
    // The entry is picked again at the moment of the decision, as the camera may have turned since
    // the last look update.
    mHitIndex = pickHit();
    // An effect decide needs a spot to play on.
    if (mIsEffectDecide && mHitIndex < 0) {
      mIsDecided = 0;
      return;
    }
  }
  if (mIsEffectDecide) {
    if (uInvestigationEffectGUI* effect = mpEffectGUI.get()) {
      effect->setPosition(getCursorX(), getCursorY());
      effect->play();
    }
  } else {
    if (!cursor || !cursor->isShown()) return;
    // Taken before the decision is made, so that a repeated decide makes no second click.
    const bool wasDecided = mIsDecided;
    if (mMode != MODE_FINGERPRINT) cursor->decide();
    // The dusting clicks only once its prints are all done.
    const bool click = mMode == MODE_FINGERPRINT ? isAllPrintsDone() : !mIsSilent;
    sAppSound* sound = sAppSound::get();
    if (sound && !wasDecided && click) sound->playSe(0, 1);
  }
  switch (mMode) {
    case MODE_FINGERPRINT:
      decideDust();
      return;
    case MODE_EVIDENCE:
      mHitIndex = pickHit();
      mIsDecided = 1;
      // The glide is stopped so that the cursor rests on the entry that has just been decided.
      mIsCursorGliding = 0;
      if (mIsPresent) presentEvidence();
      return;
    case MODE_POINT_OUT:
    case MODE_POINT_OUT_PICTURE:
      decideRegion();
      break;
    default:
      break;
  }
  if (mMode != MODE_NONE) mIsDecided = 1;
  if (mMode == MODE_EXAMINE) endFrontInput();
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
  // Other player numbers have no row in kPresentSeKind and stay silent.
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

void uInvestigationGUI::playEvidenceMotion(s32 no, bool start, bool reverse, bool fourth) {
  // The number is kept even if nothing is played now. buildEvidenceScene() starts a newly made
  // model with it.
  mEvidenceMotionNo = no;
  if (!start && !fourth) return;
  uModelExt* model = mpEvidenceModel.get();
  if (!model || no < 0) return;
  f32 from = 0.0f, speed = 1.0f;
  if (reverse) {
    // The number packs two values: bits 8 to 11 name the motion list and the low 8 bits the motion
    // in it, so 0x203 is motion 3 of list 2. A reverse motion starts at its length with speed -1.
    // If it is not found, it plays forward from 0.
    const rMotionList* list = model->getMotionListProp((u32(no) >> 8) & 0xf);
    if (const rMotionList::Motion* m = list ? list->getMotion(u32(no) & 0xff) : nullptr) {
      from = f32(m->frameNum);
      speed = -1.0f;
    }
  }
  startSubRoutine(SUB_MOTION);
  const u32 attr = fourth ? 0 : 4;
  // Both models get the same start frame and speed, so that the two views stay in step.
  for (uModelExt* m : {model, mpEvidenceModelSub.get()})
    if (m) m->setMainMotion(u32(no), attr, 10.0f, from, speed);
}

// ---- the save block ----

namespace {

// Byte offsets in the save block. Moving one makes stored blocks unreadable, and some ranges are
// read as one run, which the asserts below hold together. The entries fill 200 to 711 at 8 bytes
// each, which makes 64, and the three history steps of 4 bytes fill 188 to 199.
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
// The evidence GUI writes its zoom and pan into the same block through its own constants, so both
// sides have to name the same places.
static_assert(OFS_ZOOM == uInvestigationEvidenceGUI::SAVE_ZOOM && OFS_TARGET == uInvestigationEvidenceGUI::SAVE_PAN);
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


bool isStoredMode(s32 mode) {
  using G = uInvestigationGUI;
  return mode == G::MODE_NONE || mode == G::MODE_EXAMINE || mode == G::MODE_POINT_OUT ||
         mode == G::MODE_POINT_OUT_PICTURE || mode == G::MODE_EVIDENCE;
}

// The views the block holds: up to three, ending at the first byte of 0x80
// or more.
u32 storedViewNum(const cSaveBlockView& in) {
  // Example: the bytes 10, 11, 0xFF give two views. With three views there is no end mark, and the
  // count of places stops the loop.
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
  // The checks come before restore() changes a single member, so a refused block leaves the
  // running mode as it was.
  if (in.room() < SAVE_SIZE) return false;
  const u8 modes = in.getU8(OFS_MODE);
  // The low four bits hold the mode and the high four the one to go back to. Both have to be modes
  // that store() can write.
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
  // The byte is read as signed: 0xFF is -1, no approach open, and with three steps kept the
  // highest valid depth is 2.
  if (depth < -1 || depth >= s8(VIEW_HISTORY_NUM)) return false;
  // An index equal to the number of views is accepted, since store() writes it for a camera that
  // stands on none of them.
  return in.getU8(OFS_VIEW_INDEX) <= storedViewNum(in);
}

void uInvestigationGUI::store(cSaveBlock& out) const {
  const ScreenSize screen = screenSize();
  // The fingerprint mode has no room in four bits and is kept as none.
  const u8 mode = isStoredMode(mMode) ? u8(mMode) : 0, prev = isStoredMode(mModePrev) ? u8(mModePrev) : 0;
  // Mode 8 with 1 as the mode before it is packed as 0x18.
  out.putU8(OFS_MODE, u8(mode | prev << 4));
  out.putU8(OFS_LAYOUT, u8(mLayoutType));
  out.putF32(OFS_SAVED_CURSOR, mSavedCursorPos[0]);
  out.putF32(OFS_SAVED_CURSOR + 4, mSavedCursorPos[1]);
  // The sign has to survive the byte, as it tells a running point-out from a waiting one: -5 is
  // stored as 0xFB and restore() reads it back as signed.
  out.putU8(OFS_POINT_OUT, u8(mPointOutNo));
  for (u32 i = 0; i < 4; ++i) out.putS32(OFS_LOOK_AREA + i * 4, mLookArea[i]);
  out.putS32(OFS_ANSWER, mAnswerFlagType);
  out.putS32(OFS_ANSWER + 4, mAnswerFlagNo);
  auto putCursor = [&] {
    // Positions are stored in layout units, so a save can be loaded on another screen size: the
    // middle of the screen is half of LAYOUT_W on each device. The conversion drops the fraction.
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
      // The live look-around angles when the layout camera is there.
      const uAppMotionCamera* camera = getLayoutCamera();
      out.putF32(OFS_ANGLE, camera ? camera->mRotate.x : mCameraAngle[0]);
      out.putF32(OFS_ANGLE + 4, camera ? camera->mRotate.y : mCameraAngle[1]);
      out.putU8(OFS_MISS, u8(mMissNo));
      out.putU8(OFS_EFFECT_DECIDE, mIsEffectDecide);
      out.putU8(OFS_MOTION_VIEW, mIsMotionView);
      const u32 views = std::min(mViewNum, VIEW_NUM);
      // A view past the three the block keeps is saved as none of them, so
      // that the block is taken back.
      out.putU8(OFS_VIEW_INDEX, u8(std::min(mViewIndex, views)));
      // storedViewNum() takes a byte of 0x80 or more as the end of the list, so cuts written here
      // have to lie below that to come back.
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
      // 0xFFFF reads back as -1 and ends the list. A full list needs no mark, as the reader stops
      // at CLEAR_FLAG_NUM.
      if (mClearFlagNum < CLEAR_FLAG_NUM) out.putU16(OFS_CLEAR_FLAG + mClearFlagNum * 4, 0xFFFF);
      break;
    }
    case MODE_EVIDENCE:
      out.putU8(OFS_EVIDENCE, u8(mEvidenceNo));
      out.putU8(OFS_EVIDENCE_KEEP, mEvidenceKeep);
      putCursor();
      out.putU8(OFS_CONTINUE, mContinue);
      out.putU8(OFS_PRESENT, mIsPresent);
      storeEvidence(out);
      out.putU8(OFS_ZOOM_RESET, mIsZoomReset);
      // The evidence GUI writes both the pan and its zoom. Without it the pan is saved from here,
      // at the place where restoreEvidence() looks for it.
      if (const uInvestigationEvidenceGUI* evidence = mpEvidenceGUI.get()) {
        evidence->saveState(out);
      } else {
        out.putF32(OFS_TARGET, mPanOffset.x);
        out.putF32(OFS_TARGET + 4, mPanOffset.y);
      }
      storeHits(out);
      break;
    default:
      out.putU32(OFS_CURSOR, 0);
      break;
  }
}

// The zoom stands at one end or between: at an end the live camera and
// model are that end's values.
void uInvestigationGUI::storeEvidence(cSaveBlock& out) const {
  KxVector3 start = mZoomStartPos, end = mZoomEndPos;
  KxQuaternion rotationStart = mZoomStartRot, rotationEnd = mZoomEndRot;
  const uFreeCamera* camera = mEvidenceCamera.get();
  const uModelExt* model = mpEvidenceModel.get();
  // Once a zoom has ended the player may turn or move the evidence, and the poses recorded at its
  // start no longer fit. The end at which mZoomT stands is therefore replaced by the live values.
  // Between the ends the recorded poses and the rate say it all.
  if (mZoomT <= 0.0f) {
    if (camera) start = camera->mCameraPos;
    if (model) rotationStart = model->mQuat;
  } else if (mZoomT >= 1.0f) {
    if (camera) end = camera->mCameraPos;
    if (model) rotationEnd = model->mQuat;
  }
  const f32 a[3] = {start.x, start.y, start.z}, b[3] = {end.x, end.y, end.z};
  putVector(out, OFS_CAMERA_START, a, 3);
  putVector(out, OFS_CAMERA_END, b, 3);
  const f32 c[4] = {rotationStart.x, rotationStart.y, rotationStart.z, rotationStart.w};
  const f32 d[4] = {rotationEnd.x, rotationEnd.y, rotationEnd.z, rotationEnd.w};
  putVector(out, OFS_ROTATION_START, c, 4);
  putVector(out, OFS_ROTATION_END, d, 4);
  out.putF32(OFS_CAMERA_RATE, mZoomT);
  // The motion of the model: its number, frame and whether it runs.
  const uModel::Motion* m = model ? const_cast<uModelExt*>(model)->getMotion(0) : nullptr;
  // Without a running motion the values that came with the last restore are written again, so
  // saving before the model is ready does not lose them.
  const bool live = m && m->getData();
  out.putF32(OFS_MOTION_FRAME, live ? m->getFrame() : mMotionFrame);
  out.putU8(OFS_MOTION_NO, live ? u8(m->getMotionNo()) : mMotionNo);
  out.putU8(OFS_MOTION_PLAY, live ? u8(!m->isEnd() && m->mSpeed != 0.0f) : mMotionPlaying);
}

void uInvestigationGUI::restoreEvidence(const cSaveBlockView& in) {
  f32 v[4];
  getVector(in, OFS_CAMERA_START, v, 3);
  mZoomStartPos = KxVector3(v[0], v[1], v[2]);
  getVector(in, OFS_CAMERA_END, v, 3);
  mZoomEndPos = KxVector3(v[0], v[1], v[2]);
  getVector(in, OFS_ROTATION_START, v, 4);
  mZoomStartRot = KxQuaternion(v[0], v[1], v[2], v[3]);
  getVector(in, OFS_ROTATION_END, v, 4);
  mZoomEndRot = KxQuaternion(v[0], v[1], v[2], v[3]);
  // This just fills the members. restoreEvidenceScene() builds models and cameras from them and
  // has to run after it.
  mZoomT = in.getF32(OFS_CAMERA_RATE);
  if (uInvestigationEvidenceGUI* evidence = mpEvidenceGUI.get()) {
    evidence->restoreState(in);
  } else {
    mPanOffset.x = in.getF32(OFS_TARGET);
    mPanOffset.y = in.getF32(OFS_TARGET + 4);
  }
  mMotionFrame = in.getF32(OFS_MOTION_FRAME);
  mMotionNo = in.getU8(OFS_MOTION_NO);
  mMotionPlaying = in.getU8(OFS_MOTION_PLAY);
}

// The restore's scene: the models at the zoom's rotation, the collision,
// the cameras at its position and the stored motion; the GUIs as the
// sub-panel state shows them.
void uInvestigationGUI::restoreEvidenceScene() {
  const APP_PARAM_INV_EVI::PARAM* record = evidenceRecord();
  sResource* resources = sResource::get();
  sAppUnit* units = sAppUnit::get();
  if (!record || !resources || !units) return;
  const s32 state = units->getStateSubPanelCtrlGUI();
  // In these panel states the evidence is on the screen at once, with the small view, the second
  // background and its GUI. Otherwise just the large model, mesh and cameras are prepared and the
  // rest waits for resumeMode().
  const bool shown = state == 33 || (mIsPresent && state == 66);
  auto request = [&](const KxDTI* type, const KxString& path) -> cResource* {
    return path.c_str() && *path.c_str() ? resources->requestResource(type, path.c_str(), sResource::REQUEST_NOW)
                                         : nullptr;
  };
  rModel* model = kxCast<rModel>(request(&rModel::DTI, record->model));
  rMotionList* motions = kxCast<rMotionList>(request(&rMotionList::DTI, record->motion));
  // Models from before the load are dropped rather than reused, since their pose and perhaps the
  // evidence itself differ from the save.
  for (cUnitRef<uModelExt>* ref : {&mpEvidenceModel, &mpEvidenceModelSub}) {
    if (uModelExt* old = ref->get()) old->kill();
    *ref = nullptr;
  }
  mpEvidenceModel = makeEvidenceModel(*record, model, motions, false);
  if (shown) {
    mpEvidenceModelSub = makeEvidenceModel(*record, model, motions, true);
    if (uModelExt* mirror = mpEvidenceModelSub.get()) {
      mirror->mScale = KxVector3(MIRROR_SCALE, MIRROR_SCALE, MIRROR_SCALE);
      mirror->setDraw(false);
    }
  }
  const KxQuaternion rotation = quatSlerp(mZoomStartRot, mZoomEndRot, std::clamp(mZoomT, 0.0f, 1.0f));
  for (uModelExt* m : {mpEvidenceModel.get(), mpEvidenceModelSub.get()})
    if (m) m->mQuat = rotation;
  if (cResource* collision = request(&rCollision::DTI, record->collision)) {
    if (mpEvidenceCollision) mpEvidenceCollision->release();
    mpEvidenceCollision = collision;
  }
  setCollision(&mpEvidenceCollision);
  if (uScrollCollisionSbc* unit = mpCollision.get(); unit && mpEvidenceModel.get()) unit->setOwner(mpEvidenceModel.get());
  if (!mEvidenceCamera.get()) mEvidenceCamera = makeEvidenceCamera(*record, 0);
  if (!mEvidenceSubCamera.get()) mEvidenceSubCamera = makeEvidenceCamera(*record, 1);
  uInvestigationEvidenceBgGUI* bg = mpEvidenceBgGUI.get();
  if (bg) bg->show(0);
  if (sAppCamera* cameras = sAppCamera::get(); cameras && mEvidenceCamera.get()) cameras->setCamera(mEvidenceCamera.get());
  if (shown) {
    if (bg) bg->show(1);
    if (uInvestigationEvidenceGUI* evidence = mpEvidenceGUI.get()) evidence->open();
  }
  // Put on after the mesh is listed, as setHitState() writes into its parts. restoreHits() must
  // have filled the states by now.
  for (u32 i = 0; i < HIT_NUM; ++i)
    if (mHit[i].mState > 0) setHitState(s32(i), mHit[i].mState);
  if (mZoomT > 0.0f) applyZoom(rotation);
  // A negative frame means that no motion was stored. One that had stopped gets a speed of 0 and
  // so holds the saved frame instead of running on.
  if (mMotionFrame >= 0.0f && motions)
    for (uModelExt* m : {mpEvidenceModel.get(), mpEvidenceModelSub.get()})
      if (m) m->setMainMotion(mMotionNo, 0, 0.0f, mMotionFrame, mMotionPlaying == 1 ? 1.0f : 0.0f);
  mPanLimit[0] = record->moveX;
  mPanLimit[1] = record->moveY;
  if (model) model->release();
  if (motions) motions->release();
}

void uInvestigationGUI::storeHits(cSaveBlock& out) const {
  for (u32 i = 0; i < HIT_NUM; ++i) {
    const cHit& p = mHit[i];
    // Eight bytes per entry: two numbers and the state, one byte left unwritten, then the flag's
    // type and number with two bytes each. Entry 2 thus starts at 216. restoreHits() reads the
    // same places.
    const u32 at = OFS_HIT + i * HIT_SIZE;
    out.putU8(at, p.mNo);
    out.putU8(at + 1, p.mNoChecked);
    out.putU8(at + 2, p.mState);
    out.putU16(at + 4, u16(p.mFlagType));
    out.putU16(at + 6, u16(p.mFlagNo));
  }
}

void uInvestigationGUI::restoreHits(const cSaveBlockView& in, u32 first) {
  for (u32 i = first; i < HIT_NUM; ++i) {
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
    // Records the screen the positions were worked out for. replaceCursors() compares against it
    // and converts the reference again when the size changes.
    mViewportSize[0] = screen.w;
    mViewportSize[1] = screen.h;
  };
  switch (mMode) {
    case MODE_POINT_OUT:
    case MODE_POINT_OUT_PICTURE:
      mIsSilent = in.getU8(OFS_SILENT);
      mCaptionNo = in.getU8(OFS_CAPTION);
      // A number past the tables gives no regions.
      if (mPointOutNo == 0) releaseHit2D();
      else if (mMode == MODE_POINT_OUT) loadHit2D(pointOutPath(std::abs(mPointOutNo) - 1), true);
      else loadDemoHit2D(std::abs(mPointOutNo) - 1, true);
      [[fallthrough]];
    case MODE_EXAMINE: {
      getCursor();
      mCursorTarget[0] = mCursorRefTarget[0] = in.getF32(OFS_TARGET);
      mCursorTarget[1] = mCursorRefTarget[1] = in.getF32(OFS_TARGET + 4);
      mCameraAngle[0] = in.getF32(OFS_ANGLE);
      mCameraAngle[1] = in.getF32(OFS_ANGLE + 4);
      mIsCameraAngleSaved = 1;
      if (uAppMotionCamera* camera = getLayoutCamera()) camera->mRotate = KxVector2(mCameraAngle[0], mCameraAngle[1]);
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
      // Read as signed, so the end mark 0xFFFF is negative and stops the loop. The count is
      // rebuilt from the list, as it is not stored itself.
      while (mClearFlagNum < CLEAR_FLAG_NUM && s16(in.getU16(OFS_CLEAR_FLAG + mClearFlagNum * 4)) >= 0) {
        mClearFlag[mClearFlagNum] = ClearFlag{s16(in.getU16(OFS_CLEAR_FLAG + mClearFlagNum * 4)),
                                              s16(in.getU16(OFS_CLEAR_FLAG + mClearFlagNum * 4 + 2))};
        ++mClearFlagNum;
      }
      // The layout sets its collision after the load: the hit states wait
      // for it.
      mIsHitReapply = 1;
      // The point-outs are done here. Just the examination and the evidence check go on to
      // ROUTINE_RESTORE, which waits for the layout.
      if (mMode != MODE_EXAMINE) return true;
      restoreExamineGUIs();
      break;
    }
    case MODE_EVIDENCE: {
      // The number is checked against the evidence table where it is used.
      mEvidenceNo = in.getU8(OFS_EVIDENCE);
      mEvidenceKeep = in.getU8(OFS_EVIDENCE_KEEP);
      // Listed before restoreEvidenceScene() below requests what lies in the archive. A number
      // without a row adds nothing, and the scene is not built either.
      if (const APP_PARAM_INV_EVI::PARAM* record = evidenceRecord()) addEvidenceArchive(*record);
      getCursor();
      mContinue = in.getU8(OFS_CONTINUE);
      mIsPresent = in.getU8(OFS_PRESENT);
      mIsZoomReset = in.getU8(OFS_ZOOM_RESET);
      restoreEvidence(in);
      // Entry 0 comes back only in the one script whose check uses it.
      const sScenario* scenario = sScenario::get();
      const char* script = scenario ? scenario->getCurrentScriptName() : nullptr;
      restoreHits(in, script && std::strcmp(script, "sce04_c004_0030") == 0 ? 0 : 1);
      restoreEvidenceScene();
      break;
    }
    default:
      return true;
  }
  mRoutine = ROUTINE_RESTORE;
  return true;
}
