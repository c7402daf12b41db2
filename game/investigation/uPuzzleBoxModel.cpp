/*
 * Builds the box with one joint constraint per dial, and turns the dials by steps or by drag. A
 * request such as turn(), endDrag() or openLid() sets the goal and switches the routine, which
 * move() runs each frame; isBusy() is true for every routine but the idle one. mDialPos is what
 * gets stored and compared with the answer. The idle and opening routines write the constraint
 * angles from it, while turning, dragging and releasing steer the angle of the one dial in mDial.
 */
#include "game/investigation/uPuzzleBoxModel.h"

#include <cmath>
#include <cstring>

#include "engine/core/KxDebugReport.h"
#include "engine/core/sResource.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"

KX_DEFINE_DTI(uPuzzleBoxModel, uModel, 0);
KX_DEFINE_ROUTINE_CTRL(uPuzzleBoxModel);
KX_DEFINE_DTI(uPuzzleBoxCamera, uMotionCameraExt, 0);

namespace {

constexpr u32 kPriority = 1000;
// The closed box shows parts 1-4, the open one parts 8-10.
constexpr u32 kClosedParts[] = {1, 2, 3, 4};
constexpr u32 kOpenParts[] = {8, 9, 10};
constexpr f32 kReleaseStep = 2.0f;

// (a + 360) minus its whole turns: 0-360 for angles above -360.
f32 reduced(f32 a) {
  const f32 b = a + 360.0f;
  // For example -30 gives 330, 375 gives 735 and then 15, and 360 gives 0.
  return b - 360.0f * std::trunc(b / 360.0f);
}

}  // namespace

void uPuzzleBoxModel::setup() {
  uModel::setup();
  if (sAppSound* sound = sAppSound::get()) sound->loadSe(SE_KIND);
  rModel* model = nullptr;
  rMotionList* motions = nullptr;
  if (sResource* resources = sResource::get()) {
    model = kxCast<rModel>(resources->requestResource(&rModel::DTI, "puzzle\\treasure", sResource::REQUEST_NOW));
    motions = kxCast<rMotionList>(
        resources->requestResource(&rMotionList::DTI, "puzzle\\puzzle_mot", sResource::REQUEST_NOW));
  }
  if (model) setModel(model);
  if (motions) setMotionList(motions, 0);
  uModel::setDrawView(1);
  setDrawMode(1);  // the primary scene pass: without it the box draws nowhere
  setOrder(ORDER_XZY);
  sUnit* units = sUnit::get();
  for (u32 i = 0; i < DIAL_NUM; ++i) {
    auto* cns = new uCnsJointOffsetExt;
    if (!cns || !units || !units->addUnit(sAppUnit::LINE_GUI_01, cns, 0)) {
      // The constraint was not handed to the unit list, so it is still owned here.
      delete cns;
      debugReport(&gKxDebugChannel, "%s::setup() Can't created uCnsJointOffset unit.\n", getDTI()->getName());
      // A report that returns (a test's handler) leaves the box without dials.
      if (model) model->release();
      if (motions) motions->release();
      return;
    }
    mpDialCns[i] = cns;
    cns->bind(this, DIAL_JOINTS[i], kPriority);
  }
  for (u32 n : kClosedParts) setPartsDisp(true, n);
  for (u32 n : kOpenParts) setPartsDisp(false, n);
  mPos = KxVector3(0.0f, 24.0f, 0.0f);
  mRoutine.set(this, &uPuzzleBoxModel::routineIdle, 1);
  // The requests' references are given back on this exit as on the early one above.
  if (model) model->release();
  if (motions) motions->release();
}

void uPuzzleBoxModel::move() {
  uModel::move();
  mRoutine.run(this);
}

void uPuzzleBoxModel::kill() {
  if (sAppSound* sound = sAppSound::get()) sound->releaseSe(SE_KIND);
  // The constraints are units of their own, added in setup(), so they are killed here along with
  // the box.
  for (auto& cns : mpDialCns) {
    if (cns) cns->kill();
    cns = nullptr;
  }
  uModel::kill();
}

void uPuzzleBoxModel::store(u8* record) const {
  for (u32 i = 0; i < DIAL_NUM; ++i) {
    const u32 v = u32(mDialPos[i]);
    for (u32 b = 0; b < 4; ++b) record[i * 4 + b] = u8(v >> (8 * b));
  }
}

void uPuzzleBoxModel::restore(const u8* record) {
  for (u32 i = 0; i < DIAL_NUM; ++i) {
    // The value is taken as it stands, with no range check; the idle routine then turns the dial
    // to it.
    u32 v = 0;
    for (u32 b = 0; b < 4; ++b) v |= u32(record[i * 4 + b]) << (8 * b);
    mDialPos[i] = s32(v);
  }
}

// All four dials must match. turn() stores the new position when it starts, so this can become
// true while the dial is still moving.
bool uPuzzleBoxModel::isCorrect() const { return mDialPos == ANSWER; }

f32 uPuzzleBoxModel::getDialAngle(u32 dial) const {
  const uCnsJointOffsetExt* cns = getDialCns(dial);
  return cns ? cns->mRot.y : 0.0f;
}

void uPuzzleBoxModel::setDialAngle(u32 dial, f32 degrees) {
  if (uCnsJointOffsetExt* cns = getDialCns(dial)) cns->mRot.y = degrees;
}

void uPuzzleBoxModel::applyPositions() {
  for (u32 i = 0; i < DIAL_NUM; ++i) setDialAngle(i, f32(mDialPos[i]) * POSITION_DEGREES);
}

void uPuzzleBoxModel::clickIfNotch(s32 position) {
  if ((position & 1) != 0) return;
  if (sAppSound* sound = sAppSound::get()) sound->playSe(SE_KIND, SE_NOTCH);
}

// ---- notch turns ----

void uPuzzleBoxModel::turn(s32 dial, f32 t, s32 step) {
  // A step covers two positions, so the time is doubled: a t of 4 gives a duration of 8.
  mTurnDuration = 2.0f * t;
  mDial = dial < 0 ? 0 : dial > 3 ? 3 : dial;
  s32& pos = mDialPos[u32(mDial)];
  mStartAngle = f32(pos) * POSITION_DEGREES;
  // The target is taken before the position wraps, so the dial runs on across the seam instead of
  // spinning back. Forward from 22 it goes from 330 to 360 and the position becomes 0; backward
  // from 0 it goes to -30 and the position becomes 22.
  mTargetAngle = f32(pos + step) * POSITION_DEGREES;
  pos += step;
  if (pos > POSITION_NUM - 1) pos = 0;
  if (pos < 0) pos = POSITION_NUM - 2;
  mProgress = 0.0f;
  mRoutine.set(this, &uPuzzleBoxModel::routineTurn, 0);
}

void uPuzzleBoxModel::routineTurn() {
  // A duration of 0 (no turn time) ends the turn at once.
  mProgress = mTurnDuration > 0.0f ? mProgress + getDeltaTime() / mTurnDuration : 1.0f;
  // The clamp makes the last step land exactly on the target angle.
  if (mProgress >= 1.0f) mProgress = 1.0f;
  setDialAngle(u32(mDial), mStartAngle + (mTargetAngle - mStartAngle) * mProgress);
  if (mProgress < 1.0f) return;
  mRoutine.set(this, &uPuzzleBoxModel::routineIdle, 1);
  clickIfNotch(mDialPos[u32(mDial)]);
}

// ---- drag ----

void uPuzzleBoxModel::beginDrag(s32 dial) {
  mDial = dial < 0 ? 0 : dial > 3 ? 3 : dial;
  // With all three angles equal, routineDrag() does nothing until setDragAngle() moves the target.
  mStartAngle = mTargetAngle = mCurrentAngle = getDialAngle(u32(mDial));
  mFirstFrame = true;
  mRoutine.set(this, &uPuzzleBoxModel::routineDrag, 0);
}

bool uPuzzleBoxModel::setDragAngle(f32 offset) {
  // The offset counts from the angle at the start of the drag, not from the last call: from 30,
  // offsets of 10 and then 25 give 40 and then 55.
  const f32 target = mStartAngle + offset;
  if (target == mTargetAngle) return false;
  mTargetAngle = target;
  return true;
}

void uPuzzleBoxModel::routineDrag() {
  if (mTargetAngle == mCurrentAngle) return;
  s32& pos = mDialPos[u32(mDial)];
  const s32 old = pos;
  // The direction has to be read before the current angle is overwritten.
  const bool down = mCurrentAngle > mTargetAngle;
  // The current angle keeps its whole turns; only the shown angle and the position are reduced.
  mCurrentAngle = mTargetAngle;
  const f32 angle = reduced(mTargetAngle);
  setDialAngle(u32(mDial), angle);
  pos = s32(angle / POSITION_DEGREES);
  // The click belongs to the boundary that was crossed. Going up from 1 to 2 passes 30 degrees,
  // the start of the new position; going down from 2 to 1 passes the same 30 degrees, the start of
  // the old one. The first movement of a drag is silent.
  if (!mFirstFrame && pos != old) clickIfNotch(down ? old : pos);
  mFirstFrame = false;
}

void uPuzzleBoxModel::endDrag() {
  // Down to the even position: bit 0 of the whole positions cleared.
  const s32 whole = s32(std::trunc((mCurrentAngle + POSITION_DEGREES) / POSITION_DEGREES));
  // The position added beforehand makes this the nearest notch for angles from 0 up: 40 gives 3
  // whole positions, then 2, so 30 degrees; 50 gives 4, so 60 degrees.
  mTargetAngle = POSITION_DEGREES * f32(whole & ~1);
  if (mCurrentAngle == mTargetAngle) {
    mRoutine.set(this, &uPuzzleBoxModel::routineIdle, 1);
    return;
  }
  mRoutine.set(this, &uPuzzleBoxModel::routineRelease, 0);
}

void uPuzzleBoxModel::routineRelease() {
  // Testing before stepping prevents an overshoot: from 40 to 30 the dial shows 38, 36, 34 and 32,
  // then lands on 30. The step is per call and is not scaled by the frame time.
  if (std::fabs(mTargetAngle - mCurrentAngle) <= kReleaseStep) {
    const f32 angle = reduced(mTargetAngle);
    mCurrentAngle = mTargetAngle;
    setDialAngle(u32(mDial), angle);
    s32& pos = mDialPos[u32(mDial)];
    pos = s32(angle / POSITION_DEGREES);
    clickIfNotch(pos);
    mRoutine.set(this, &uPuzzleBoxModel::routineIdle, 1);
    return;
  }
  mCurrentAngle += mTargetAngle > mCurrentAngle ? kReleaseStep : -kReleaseStep;
  setDialAngle(u32(mDial), reduced(mCurrentAngle));
}

// ---- the box's motions ----

bool uPuzzleBoxModel::playMotion(u32 no) {
  // The failure is remembered because isMotionEnded() must then answer true, or the waiting
  // routines would go by whatever the layer still holds.
  mMotionMissing = !setMotion(0, no, 0, 0.0f, 0.0f, 1.0f);
  return !mMotionMissing;
}

// A missing motion ends at once, so a box without its motions still opens.
bool uPuzzleBoxModel::isMotionEnded() {
  const Motion* layer = getMotion(0);
  return mMotionMissing || !layer || layer->isEnd();
}

void uPuzzleBoxModel::tryOpen() {
  // A failed try is a chain: motion 0, then motion 2, then no motion at all and back to idle.
  playMotion(0);
  mRoutine.set(this, &uPuzzleBoxModel::routineTry, 1);
}

void uPuzzleBoxModel::routineTry() {
  if (!isMotionEnded()) return;
  playMotion(2);
  mRoutine.set(this, &uPuzzleBoxModel::routineTryNext, 1);
}

void uPuzzleBoxModel::routineTryNext() {
  if (!isMotionEnded()) return;
  setMotion(0, NO_MOTION, 0, 0.0f, 0.0f, 1.0f);
  // The layer was emptied on purpose, so the flag of an earlier missing motion is dropped with it.
  mMotionMissing = false;
  mRoutine.set(this, &uPuzzleBoxModel::routineIdle, 1);
}

void uPuzzleBoxModel::openLid() {
  playMotion(1);
  // The parts are exchanged as the motion starts, not when it ends.
  for (u32 n : kClosedParts) setPartsDisp(false, n);
  for (u32 n : kOpenParts) setPartsDisp(true, n);
  mRoutine.set(this, &uPuzzleBoxModel::routineOpen, 1);
}

void uPuzzleBoxModel::routineOpen() {
  applyPositions();
  if (isMotionEnded()) mRoutine.set(this, &uPuzzleBoxModel::routineIdle, 1);
}
