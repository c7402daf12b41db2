/*
 * Runs one input routine from each moveSecond and leaves its finding in mInputCode. The idle
 * routine looks for a new pinch, arrow press or drag and hands over to a routine that follows the
 * gesture; resetInput clears the code and brings idle back. Dial steps go both ways: the panel
 * sets a code, and onPrevDial or onNextDial then picks whether to repeat or wait. mDialNo and
 * mIsZoom decide which arrows show. The zoom animations are routines too, so gestures are not read
 * while they run.
 */
#include "game/investigation/uSubPanelPuzzleBoxGUI.h"

#include <cmath>

#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/uPuzzleBox.h"
#include "game/investigation/uPuzzleBoxMainGUI.h"
#include "game/investigation/uPuzzleBoxModel.h"

KX_DEFINE_DTI(uSubPanelPuzzleBoxGUI, uSubPanelBaseGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uSubPanelPuzzleBoxGUI);

namespace {
using P = uSubPanelPuzzleBoxGUI;
constexpr u32 ARROW_PREV = 0, ARROW_NEXT = 1, ARROW_FORWARD = 2, ARROW_BACKWARD = 3;
// Shares of a size: a flick is measured against the drag area's height, a turn against its width,
// a pinch against the mean screen side. In an area of 300 by 200 pixels a flick starts at 40 and a
// turn past 3.
constexpr f32 FLICK_SHARE = 0.2f, TURN_SHARE = 0.01f, PINCH_SHARE = 0.1f;

const cTouchBuffer* touch() { return sAppTouch::getCurrentBuffer(); }
bool padTrigger(u32 button) {
  const sAppPad::cPad* pad = sAppPad::getPlayerTable();
  return pad && pad->isTrigger(button);
}
bool padOn(u32 button) {
  const sAppPad::cPad* pad = sAppPad::getPlayerTable();
  return pad && pad->isOn(button);
}
// Layout units of the reference screen in pixels of the game viewport.
f32 layoutScale() {
  // A viewport 2132 pixels wide gives 2.0, so a layout size of 100 becomes 200 pixels and can be
  // compared with touch positions.
  const sAppCamera* camera = sAppCamera::get();
  return camera && camera->mGameWidth > 0 ? f32(camera->mGameWidth) / 1066.0f : 1.0f;
}
}  // namespace

uSubPanelPuzzleBoxGUI::uSubPanelPuzzleBoxGUI(uSubPanelCtrlGUI* owner, uPuzzleBoxModel* model)
    : uSubPanelBaseGUI(owner, LAYOUT_PATH), mpModel(model) {}

uPuzzleBoxModel* uSubPanelPuzzleBoxGUI::getModel() const { return static_cast<uPuzzleBoxModel*>(mpModel.get()); }

uPuzzleBoxMainGUI* uSubPanelPuzzleBoxGUI::overlay() const {
  const uPuzzleBox* box = sAppUnit::findSlot<uPuzzleBox>(sAppUnit::SLOT_PuzzleBox);
  return box ? box->getMainGUI() : nullptr;
}

void uSubPanelPuzzleBoxGUI::setup() {
  uSubPanelBaseGUI::setup();
  setPlay(false);
  getAnimMgr().setup(this, WATCHES);
  for (u32 i = 0; i < ARROW_NUM; ++i) mpArrow[i] = findLayoutInstance<cGUIInstAnimation>(INST_ARROW + s32(i));
  mpDragArea = findLayoutInstance<cGUIInstAnimation>(INST_DRAG);
  mpDragObject = mpDragArea ? getObject<cGUIObject>(mpDragArea, OBJ_DRAG) : nullptr;
  mpZoom = findLayoutInstance<cGUIInstAnimation>(INST_ZOOM);
  if (uPuzzleBoxModel* model = getModel()) model->setDrawView();
  setZoom(false);
}

void uSubPanelPuzzleBoxGUI::moveSecond() {
  uSubPanelBaseGUI::moveSecond();
  mRoutine.run(this);
}

// ---- looks ----

void uSubPanelPuzzleBoxGUI::play(u32 arrow, s32 sequence) {
  if (cGUIInstAnimation* a = getArrow(arrow)) a->setSequenceId(sequence);
}

void uSubPanelPuzzleBoxGUI::playWatched(cGUIInstAnimation* instance, s32 sequence, s32 next) {
  if (!instance) return;
  // An earlier watch on this instance goes first; otherwise its follow-up could replace the
  // sequence set here.
  getAnimMgr().cancel(instance, false);
  instance->setSequenceId(sequence);
  getAnimMgr().entry(instance, cGUIAnimMgr::KIND_INSTANCE, u32(next));
}

void uSubPanelPuzzleBoxGUI::setArrowVisible(u32 arrow, bool on) {
  if (cGUIInstAnimation* a = getArrow(arrow)) a->setVisible(on);
}

bool uSubPanelPuzzleBoxGUI::isArrowVisible(u32 arrow) const {
  const cGUIInstAnimation* a = getArrow(arrow);
  return a && a->isVisible();
}

void uSubPanelPuzzleBoxGUI::setZoom(bool zoom) {
  mIsZoom = zoom;
  if (mpZoom) mpZoom->setVisible(zoom);
  setDialNo(mDialNo);
}

void uSubPanelPuzzleBoxGUI::setDialNo(u32 d) {
  mDialNo = d;
  // The step arrow that would leave the range 0 to 3 is hidden: no previous at 0, no next at 3.
  // Outside the zoom all four are hidden.
  setArrowVisible(ARROW_PREV, mIsZoom && d != 0);
  setArrowVisible(ARROW_NEXT, mIsZoom && d < 3);
  setArrowVisible(ARROW_FORWARD, mIsZoom);
  setArrowVisible(ARROW_BACKWARD, mIsZoom);
}

void uSubPanelPuzzleBoxGUI::setArrowTouch(bool on) {
  for (cGUIInstAnimation* a : mpArrow)
    if (a) a->setMouseReaction(on);
}

void uSubPanelPuzzleBoxGUI::showZoomButton() {
  if (!mpZoom) return;
  mpZoom->setVisible(true);
  playWatched(mpZoom, SEQ_APPEAR, SEQ_SHOWN);
}

void uSubPanelPuzzleBoxGUI::hideZoomButton() {
  if (!mpZoom) return;
  getAnimMgr().cancel(mpZoom, false);
  mpZoom->setSequenceId(SEQ_DISAPPEAR);
}

// ---- the box's calls ----

void uSubPanelPuzzleBoxGUI::start() {
  setPlay(true);
  setShown(true);
  if (uPuzzleBoxModel* model = getModel()) model->setDrawView();
  mInputCode = INPUT_NONE;
  if (mpZoom) mpZoom->setVisible(false);
  then(&P::routineIdle, 1);
  // Makes the next idle pass put arrows left in the pressed look back to shown.
  mIsFirstFrame = true;
}

void uSubPanelPuzzleBoxGUI::zoomInAnim() { then(&P::routineZoomIn, 0); }

void uSubPanelPuzzleBoxGUI::zoomOutAnim() { then(&P::routineZoomOut, 0); }

void uSubPanelPuzzleBoxGUI::routineZoomIn() {
  if (mRno == 0) {
    setPlay(true);
    setShown(true);
    setZoom(true);
    for (cGUIInstAnimation* a : mpArrow) playWatched(a, SEQ_APPEAR, SEQ_SHOWN);
    if (uPuzzleBoxModel* model = getModel()) model->setDrawView();
    setDialNo(mDialNo);
    mRno = 1;
  } else if (getAnimMgr().getUsedNum() == 0) {
    setDialNo(mDialNo);
    resetInput();
  }
}

void uSubPanelPuzzleBoxGUI::routineZoomOut() {
  // mIsZoom stays true until the watches have run out; clearing it at the start would hide the
  // arrows before their closing animation was seen.
  if (mRno == 0) {
    for (cGUIInstAnimation* a : mpArrow) playWatched(a, SEQ_DISAPPEAR, SEQ_HIDDEN);
    setDialNo(mDialNo);
    mRno = 1;
  } else if (getAnimMgr().getUsedNum() == 0) {
    setZoom(false);
    resetInput();
  }
}

bool uSubPanelPuzzleBoxGUI::hasInput() const {
  if (mpOwner && mpOwner->mStateProc != uSubPanelCtrlGUI::PROC_WAIT) return false;
  const Routine r = mRoutine.get();
  return r && r != &P::routineZoomIn && r != &P::routineZoomOut;
}

void uSubPanelPuzzleBoxGUI::resetInput() {
  mInputCode = INPUT_NONE;
  then(&P::routineIdle, 0);
  mIsFirstFrame = true;
}

void uSubPanelPuzzleBoxGUI::onPrevDial() {
  // A flick moves one dial per gesture, so the panel goes to the empty wait routine. A step by the
  // arrow goes on to repeat while the arrow is held.
  if (mInputCode == INPUT_PREV_FLICK)
    then(&P::routineWait, 0);
  else
    then(&P::routineRepeat3, 0);
}

void uSubPanelPuzzleBoxGUI::onNextDial() {
  if (mInputCode == INPUT_NEXT_FLICK)
    then(&P::routineWait, 0);
  else
    then(&P::routineRepeat4, 0);
}

void uSubPanelPuzzleBoxGUI::requestTurn(bool forward) {
  const u32 arrow = forward ? ARROW_FORWARD : ARROW_BACKWARD;
  mInputCode = forward ? INPUT_FORWARD : INPUT_BACKWARD;
  play(arrow, SEQ_PRESSED);
  then(forward ? &P::routineHold5 : &P::routineHold6, 1);
}

// ---- input routines ----

bool uSubPanelPuzzleBoxGUI::isArrowDecided(u32 arrow, bool trigger) const {
  // The pad counts even when the arrow is hidden; a touch needs it visible. With `trigger` a new
  // press is asked for, without it a held one is enough.
  if (trigger ? padTrigger(ARROW_PAD[arrow]) : padOn(ARROW_PAD[arrow])) return true;
  const cGUIInstAnimation* a = getArrow(arrow);
  if (!a || !a->isVisible()) return false;
  return trigger ? isDecideTrigger(ARROW_PAD[arrow], INST_ARROW + s32(arrow))
                 : isDecideInput(ARROW_PAD[arrow], INST_ARROW + s32(arrow));
}

bool uSubPanelPuzzleBoxGUI::isInputState() const {
  const s32 state = mpOwner ? mpOwner->getState() : 0;
  if (state != 53 && state != 54) return false;
  const uPuzzleBoxMainGUI* main = overlay();
  return (isShown() && isArrowVisible(ARROW_FORWARD)) || (main && main->isActive());
}

bool uSubPanelPuzzleBoxGUI::beginPinch() {
  // A pinch that has given its code stays TOUCH_PINCH_TAKEN, so the same fingers cannot start a
  // second one if resetInput returns to idle before they lift.
  if (!sAppTouch::isPinching() || mTouchState == TOUCH_PINCH_TAKEN) return false;
  mPinchStart = sAppTouch::getPinchDistance();
  mTouchState = TOUCH_PINCH;
  then(&P::routinePinch, 1);
  return true;
}

void uSubPanelPuzzleBoxGUI::routineIdle() {
  if (!isInputState()) return;
  mInputCode = INPUT_NONE;
  if (mIsFirstFrame) {
    mIsFirstFrame = false;
    for (cGUIInstAnimation* a : mpArrow)
      if (a && a->getSequenceId() == SEQ_PRESSED) a->setSequenceId(SEQ_SHOWN);
  }
  // The order is the priority: a pinch goes before the arrows, and the arrows before a drag.
  if (beginPinch()) return;
  if (isArrowDecided(ARROW_FORWARD, true)) {
    requestTurn(true);
    return;
  }
  if (isArrowDecided(ARROW_BACKWARD, true)) {
    requestTurn(false);
    return;
  }
  // The dial arrows only set the code and stay in idle, which clears it on its next pass. The
  // repeat starts when the box answers with onPrevDial or onNextDial.
  if (isArrowDecided(ARROW_PREV, true)) {
    mInputCode = INPUT_PREV;
    return;
  }
  if (isArrowDecided(ARROW_NEXT, true)) {
    mInputCode = INPUT_NEXT;
    return;
  }
  const cTouchBuffer* t = touch();
  if (!t) return;
  if (t->mTrigger != 1) {
    // Also ends TOUCH_PINCH_TAKEN, which allows the next pinch.
    if (t->mRelease == 1) mTouchState = TOUCH_NONE;
    return;
  }
  const KxPoint at{s32(t->mCurrent.x), s32(t->mCurrent.y)};
  if (uPuzzleBoxMainGUI* main = overlay()) main->touchDial(at);
  mDragStart = t->mCurrent;
  if (mpDragArea && mpDragObject && checkHitInstanceObject(mpDragArea, mpDragObject, at)) {
    mTouchState = TOUCH_DRAG;
    then(&P::routineDrag, 1);
  }
}

void uSubPanelPuzzleBoxGUI::routineDrag() {
  // Zeroed first, so that the frame in which the finger lifts or a pinch takes over reports no
  // movement.
  mDragDelta = KxVector2(0.0f, 0.0f);
  if (beginPinch()) return;
  const cTouchBuffer* t = touch();
  if (t && t->mOn) {
    mDragDelta = KxVector2(t->mCurrent.x - mDragStart.x, t->mCurrent.y - mDragStart.y);
    const cGUIObjPolygon* area = kxCast<cGUIObjPolygon>(mpDragObject);
    const f32 scale = layoutScale();
    const f32 width = area ? area->getSize().v[0] * scale : 0.0f;
    const f32 height = area ? area->getSize().v[1] * scale : 0.0f;
    // Only a drag that has not become a turn can be a flick: in TOUCH_TURN this test fails however
    // large the vertical movement grows.
    if (mTouchState == TOUCH_DRAG && std::fabs(mDragDelta.y) >= FLICK_SHARE * height) {
      mTouchState = TOUCH_FLICK;
      mInputCode = INPUT_DRAG;
      play(ARROW_FORWARD, SEQ_SHOWN);
      play(ARROW_BACKWARD, SEQ_SHOWN);
      if (mDragDelta.y < 0.0f) {
        // Past the last dial there is nowhere to go. The drag ends here, and idle needs a new
        // touch to start another.
        if (mDialNo > 2) return resetInput();
        mInputCode = INPUT_NEXT_FLICK;
        play(ARROW_NEXT, SEQ_PRESSED);
      } else {
        if (mDialNo == 0) return resetInput();
        mInputCode = INPUT_PREV_FLICK;
        play(ARROW_PREV, SEQ_PRESSED);
      }
      then(&P::routineWait, 1);
      return;
    }
    // Judged again each frame against the start point, so moving back inside the share releases
    // both arrows while the drag goes on.
    if (mDragDelta.x > TURN_SHARE * width) {
      mTouchState = TOUCH_TURN;
      mInputCode = INPUT_DRAG;
      play(ARROW_FORWARD, SEQ_PRESSED);
      play(ARROW_BACKWARD, SEQ_SHOWN);
    } else if (mDragDelta.x < -TURN_SHARE * width) {
      mTouchState = TOUCH_TURN;
      mInputCode = INPUT_DRAG;
      play(ARROW_BACKWARD, SEQ_PRESSED);
      play(ARROW_FORWARD, SEQ_SHOWN);
    } else {
      play(ARROW_FORWARD, SEQ_SHOWN);
      play(ARROW_BACKWARD, SEQ_SHOWN);
    }
    return;
  }
  play(ARROW_FORWARD, SEQ_SHOWN);
  play(ARROW_BACKWARD, SEQ_SHOWN);
  resetInput();
}

void uSubPanelPuzzleBoxGUI::routinePinch() {
  if (!sAppTouch::isPinching()) {
    mTouchState = TOUCH_NONE;
    then(&P::routineIdle, 1);
    mIsFirstFrame = true;
    return;
  }
  // Once the code is set the routine just waits for the fingers to lift, so one pinch gives one
  // code.
  if (mTouchState != TOUCH_PINCH) return;
  const sAppCamera* camera = sAppCamera::get();
  // A 1280 by 720 screen has a mean side of 1000, so the distance must change by more than 100.
  const f32 side = camera ? 0.5f * f32(camera->mScreenWidth + camera->mScreenHeight) : 0.0f;
  if (std::fabs(sAppTouch::getPinchDistance() - mPinchStart) <= PINCH_SHARE * side) return;
  mTouchState = TOUCH_PINCH_TAKEN;
  const sAppTouch* t = sAppTouch::get();
  mInputCode = t && t->getPinchScale() > 1.0f ? INPUT_PINCH_OUT : INPUT_PINCH_IN;
}

void uSubPanelPuzzleBoxGUI::hold(u32 arrow) {
  // Disabled input counts as letting go, so a hold cannot outlast it.
  if (uSubPanelCtrlGUI::isInputEnable() && isArrowDecided(arrow, false)) return;
  play(arrow, SEQ_SHOWN);
  resetInput();
}

void uSubPanelPuzzleBoxGUI::repeat(u32 arrow, u32 code) {
  if (mRno == 0) {
    play(arrow, SEQ_PRESSED);
    mRno = 1;
  }
  if (uSubPanelCtrlGUI::isInputEnable() && isArrowDecided(arrow, false)) {
    // Set on each frame of the hold. Once setDialNo hides the arrow at the end of the range, a
    // touch no longer counts and the repeat ends; a held pad button keeps it going.
    mInputCode = code;
    return;
  }
  play(arrow, SEQ_SHOWN);
  resetInput();
}
