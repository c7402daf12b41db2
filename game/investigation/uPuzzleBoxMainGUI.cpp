/*
 * Runs the overlay's marker, turn buttons and dial targets. move() advances the routine that
 * carries the marker to a new dial, while moveSecond() reads touch and pad and passes a held turn
 * button to the box's sub panel as a turn request. mDialNo ties the parts together: it gives the
 * marker's place, the buttons' offset and the one target that takes no touch. setup() must come
 * first, because it reads the home positions from the layout before anything is moved.
 */
#include "game/investigation/uPuzzleBoxMainGUI.h"

#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/uPuzzleBox.h"
#include "game/investigation/uSubPanelPuzzleBoxGUI.h"

KX_DEFINE_DTI(uPuzzleBoxMainGUI, uAppGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uPuzzleBoxMainGUI);

namespace {
using M = uPuzzleBoxMainGUI;
constexpr f32 TARGET_SCALE_X = 1.8f;

KxVector3 positionOf(const cGUIInstNull* i) {
  return i ? KxVector3(i->getPositionX(), i->getPositionY(), i->getPositionZ()) : KxVector3(0.0f, 0.0f, 0.0f);
}
uPuzzleBox* box() { return sAppUnit::findSlot<uPuzzleBox>(sAppUnit::SLOT_PuzzleBox); }
bool padOn(u32 button, bool released) {
  const sAppPad::cPad* pad = sAppPad::getPlayerTable();
  return pad && (released ? pad->isRelease(button) : pad->isOn(button));
}
}  // namespace

void uPuzzleBoxMainGUI::setup() {
  uAppGUI::setup();
  getAnimMgr().setup(this, WATCHES);
  mpMarker = findLayoutInstance<cGUIInstAnimation>(INST_MARKER);
  mpTurn[0] = findLayoutInstance<cGUIInstAnimation>(INST_FORWARD);
  mpTurn[1] = findLayoutInstance<cGUIInstAnimation>(INST_BACKWARD);
  for (u32 d = 0; d < DIAL_NUM; ++d) {
    mpTarget[d] = findLayoutInstance<cGUIInstAnimation>(INST_TARGET[d]);
    if (mpTarget[d]) mpTarget[d]->setScaleX(TARGET_SCALE_X);
    mDialPos[d] = positionOf(findLayoutInstance<cGUIInstNull>(INST_DIAL_POS + s32(d)));
  }
  renewTargetTouch();
  // These are the buttons' places beside dial 0. They must be read before the first snap(), which
  // moves the buttons and would otherwise shift the base it adds to.
  for (u32 i = 0; i < 2; ++i) mTurnHome[i] = positionOf(mpTurn[i]);
  snap();
  mRoutine.set(this, &M::routineIdle, 0);
}

void uPuzzleBoxMainGUI::move() {
  uAppGUI::move();
  mRoutine.run(this);
}

void uPuzzleBoxMainGUI::moveSecond() {
  uAppGUI::moveSecond();
  if (!isActive()) return;
  const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
  // The release comes before the triggers, so a button pressed in this same frame stays held.
  if ((t && t->mRelease == 1) || padOn(PAD_DECIDE, true)) {
    for (u32 i = 0; i < 2; ++i)
      if (mIsHeld[i] && mpTurn[i]) mpTurn[i]->setSequenceId(SEQ_SHOWN);
    mIsHeld[0] = mIsHeld[1] = false;
  }
  static constexpr u32 kPad[2] = {PAD_FORWARD, PAD_BACKWARD};
  static constexpr s32 kInst[2] = {INST_FORWARD, INST_BACKWARD};
  // One button is taken per frame; forward is tested first and wins when both trigger.
  for (u32 i = 0; i < 2; ++i) {
    if (!mpTurn[i] || !isDecideTrigger(kPad[i], kInst[i])) continue;
    mIsHeld[i] = true;
    mpTurn[i]->setSequenceId(SEQ_PRESSED);
    break;
  }
  uSubPanelPuzzleBoxGUI* panel = box() ? box()->getSubPanel() : nullptr;
  for (u32 i = 0; i < 2; ++i) {
    // The held flag alone is not enough: the input must still be on the button in this frame.
    // Index 0 is forward, so it requests a turn with true.
    if (!mIsHeld[i] || !isDecideInput(kPad[i], kInst[i])) continue;
    if (panel) panel->requestTurn(i == 0);
    break;
  }
}

// ---- the marker ----

void uPuzzleBoxMainGUI::snap() {
  const KxVector3 at = mDialPos[mDialNo];
  if (mpMarker) mpMarker->setPosition(at);
  // The buttons keep their distance from the dial. With dial 0 at x 100, the selected dial at x
  // 180 and a button's home at x 60, the shift is 80 and the button goes to 140.
  const KxVector3 shift(at.x - mDialPos[0].x, at.y - mDialPos[0].y, at.z - mDialPos[0].z);
  for (u32 i = 0; i < 2; ++i)
    if (mpTurn[i])
      mpTurn[i]->setPosition(KxVector3(mTurnHome[i].x + shift.x, mTurnHome[i].y + shift.y, mTurnHome[i].z + shift.z));
}

void uPuzzleBoxMainGUI::moveDial(u32 n) {
  if (n > 3 || n == mDialNo) return;
  // Snapping before mDialNo changes ends a move still under way on its own dial, so the next one
  // starts from a dial's exact position.
  snap();
  mDialNo = n;
  renewTargetTouch();
  mRoutine.set(this, &M::routineMove, 0);
}

void uPuzzleBoxMainGUI::routineMove() {
  if (mRno == 0) {
    hideTurnButtons();
    mMoveTimer = MOVE_FRAMES;
    const KxVector3 from = positionOf(mpMarker);
    const KxVector3& to = mDialPos[mDialNo];
    // 0.125 is one eighth, to match the 8 of MOVE_FRAMES: a distance of 40 gives 5 per frame. The
    // two must change together.
    mMoveStep = KxVector3((to.x - from.x) * 0.125f, (to.y - from.y) * 0.125f, (to.z - from.z) * 0.125f);
    mRno = 1;
    return;
  }
  const f32 dt = getDeltaTime();
  if (mpMarker) {
    const KxVector3 at = positionOf(mpMarker);
    mpMarker->setPosition(KxVector3(at.x + mMoveStep.x * dt, at.y + mMoveStep.y * dt, at.z + mMoveStep.z * dt));
  }
  mMoveTimer -= dt;
  if (mMoveTimer > 0.0f) return;
  // Uneven frame times can miss the dial: with a delta of 3 the timer runs 8, 5, 2, -1 and the
  // marker covers nine eighths of the way. Snapping corrects this and brings the hidden turn
  // buttons along.
  snap();
  for (cGUIInstAnimation* b : mpTurn) playWatched(b, SEQ_APPEAR, SEQ_SHOWN);
  mRoutine.set(this, &M::routineIdle, 1);
}

// ---- controls ----

void uPuzzleBoxMainGUI::playWatched(cGUIInstAnimation* instance, s32 sequence, s32 next) {
  if (!instance) return;
  // The earlier watch goes first, so that its follow-up sequence does not compete with the new
  // one.
  getAnimMgr().cancel(instance, false);
  instance->setSequenceId(sequence);
  getAnimMgr().entry(instance, cGUIAnimMgr::KIND_INSTANCE, u32(next));
}

bool uPuzzleBoxMainGUI::isGoing(const cGUIInstAnimation* instance) {
  // A missing instance counts as hidden.
  const s32 seq = instance ? instance->getSequenceId() : SEQ_HIDDEN;
  return seq == SEQ_DISAPPEAR || seq == SEQ_HIDDEN;
}

void uPuzzleBoxMainGUI::hideTurnButtons() {
  for (cGUIInstAnimation* b : mpTurn)
    if (b && !isGoing(b)) playWatched(b, SEQ_DISAPPEAR, SEQ_HIDDEN);
}

void uPuzzleBoxMainGUI::showControls() {
  for (cGUIInstAnimation* b : mpTurn) playWatched(b, SEQ_APPEAR, SEQ_SHOWN);
  playWatched(mpMarker, SEQ_APPEAR, SEQ_SHOWN);
  renewTargetTouch();
}

void uPuzzleBoxMainGUI::hideControls() {
  hideTurnButtons();
  if (mpMarker && !isGoing(mpMarker)) playWatched(mpMarker, SEQ_DISAPPEAR, SEQ_HIDDEN);
  for (cGUIInstAnimation* t : mpTarget)
    if (t) t->setMouseReaction(false);
}

void uPuzzleBoxMainGUI::setControlTouch(bool on) {
  if (mpMarker) mpMarker->setMouseReaction(on);
  for (cGUIInstAnimation* b : mpTurn)
    if (b) b->setMouseReaction(on);
}

void uPuzzleBoxMainGUI::renewTargetTouch() {
  // The selected dial's own target is off, and touchDial() skips such a target, so touching the
  // current dial selects nothing.
  for (u32 d = 0; d < DIAL_NUM; ++d)
    if (mpTarget[d]) mpTarget[d]->setMouseReaction(d != mDialNo);
}

bool uPuzzleBoxMainGUI::isActive() const {
  // The marker stands for the whole overlay: once it starts to disappear or loses its touch
  // reaction, moveSecond() takes no turns.
  return isShown() && mpMarker && mpMarker->isMouseReaction() && !isGoing(mpMarker);
}

void uPuzzleBoxMainGUI::touchDial(const KxPoint& at) {
  const s32 hit = getHitObjectId(at);
  for (u32 d = 0; d < DIAL_NUM; ++d) {
    if (!mpTarget[d] || hit != INST_TARGET[d] || !mpTarget[d]->isMouseReaction()) continue;
    // The choice goes to the box; the overlay's own mDialNo is not changed here.
    if (uPuzzleBox* b = box()) b->setDialNo(d);
    return;
  }
}
