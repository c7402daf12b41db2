/*
 * Turns stick, button and touch input into cursor moves, view changes and mode ends on the
 * controller, and animates the two arrows and the touch layer to match. move() runs one state per
 * frame: open() leads through STATE_OPEN to STATE_MAIN, which reads the input and branches to a
 * drag or an arrow press, and close() leads through STATE_CLOSE to STATE_IDLE. onFlowChanged() may
 * raise mEndPending during a flow switch, and endAfterFlow() acts on it once the switch is done.
 */
#include "game/investigation/uInvestigationFrontGUI.h"

#include <cmath>

#include "engine/framework/sAppGesture.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/nGUIUtility.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIMessage.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uFader.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uInvestigationFrontGUI, uAppGUI, 0);

namespace {

using Inv = uInvestigationGUI;

// Pad buttons of the game's table.
enum : u32 { PAD_DECIDE = 3, PAD_FAST = 6, PAD_UP = 10, PAD_RIGHT = 11, PAD_DOWN = 12, PAD_LEFT = 13, PAD_TOUCH = 14 };
constexpr u32 kStickBits = sPad::STICK_UP | sPad::STICK_RIGHT | sPad::STICK_DOWN | sPad::STICK_LEFT;
constexpr u32 kGuiViewport = 2;

const sAppPad::cPad* pad() { return sAppPad::getPlayerTable(); }
bool padOn(u32 button) { return pad() && pad()->isOn(button); }
bool padTrigger(u32 button) { return pad() && pad()->isTrigger(button); }
bool touchHeld() {
  const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
  return t && t->mOn;
}
// PAD_TOUCH counts as a finger, so this can be true without a touch buffer; callers check the
// buffer themselves.
bool held() { return touchHeld() || padOn(PAD_TOUCH); }

uSubPanelCtrlGUI* subPanel() {
  sAppUnit* units = sAppUnit::get();
  return units ? units->getSubPanelCtrlGUI().get() : nullptr;
}
uSubPanelButtonGUI* buttonBar() {
  const uSubPanelCtrlGUI* panel = subPanel();
  return panel ? panel->getButtonGUI() : nullptr;
}
void setButtonColors(bool enable) {
  if (uSubPanelCtrlGUI* panel = subPanel()) panel->setButtonEnableColor(enable);
}

// True while a master fader is running; references whose fader is gone are passed over.
bool isFaderBusy() {
  const sAppFade* fade = sAppFade::get();
  if (!fade) return false;
  for (const auto& ref : fade->mpMasterFader)
    if (const uMasterFader* f = ref.get(); f && f->isRunning()) return true;
  return false;
}

bool isPointOut(s32 mode) { return mode == Inv::MODE_POINT_OUT || mode == Inv::MODE_POINT_OUT_PICTURE; }

}  // namespace

uInvestigationFrontGUI::uInvestigationFrontGUI(uInvestigationGUI* controller) : mpController(controller) {
  setGUIPath(LAYOUT);
  // Held until the destructor gives it back through releaseMessage().
  mpMsgRes = requestMessage(isJapanese() ? MESSAGE_JPN : MESSAGE_ENG);
}

uInvestigationFrontGUI::~uInvestigationFrontGUI() { releaseMessage(mpMsgRes); }

void uInvestigationFrontGUI::setup() {
  setupPlay(false);
  setShown(false);
  mpTouchInst = findLayoutInstance<cGUIInstAnimation>(s32(INST_TOUCH));
  mpFwdArrow = findLayoutInstance<cGUIInstAnimation>(s32(INST_FWD_ARROW));
  mpBackArrow = findLayoutInstance<cGUIInstAnimation>(s32(INST_BACK_ARROW));
}

// Gives MODE_NONE without a controller, so a match with MODE_EXAMINE also proves that mpController
// is set. open(), stateOpen() and close() rely on this when they use it unchecked.
s32 uInvestigationFrontGUI::mode() const { return mpController ? mpController->mMode : Inv::MODE_NONE; }

// A depth of 0 already counts as open; a negative one means closed.
bool uInvestigationFrontGUI::isHistoryOpen() const { return mpController && mpController->mViewHistoryDepth >= 0; }

u32 uInvestigationFrontGUI::getFlowId() const { return getFlow() ? getFlow()->mId : 0; }

// Serves the touch layer as well as the arrows. Playing the current sequence again rewinds it to
// frame 0, so per-frame code has to ask isArrowAt() first.
void uInvestigationFrontGUI::playArrow(cGUIInstAnimation* arrow, s32 sequence) {
  if (!arrow) return;
  arrow->setSequenceId(sequence);
  arrow->setFrame(true, 0.0f);
}

bool uInvestigationFrontGUI::isArrowAt(const cGUIInstAnimation* arrow, s32 sequence) {
  return isCurrentSequence(const_cast<cGUIInstAnimation*>(arrow), sequence);
}

// Changes visibility alone: an arrow at ARROW_HIDDEN keeps that look.
void uInvestigationFrontGUI::setArrowsVisible(cGUIInstAnimation* a, cGUIInstAnimation* b) {
  if (a) a->setVisible(true);
  if (b) b->setVisible(true);
}

// The end of the examination's flow is taken only after the flow has been
// switched: the switch notifies before it stores the new flow.
void uInvestigationFrontGUI::playFlow(u32 id) {
  playSequence(id);
  endAfterFlow();
}

// Called from playFlow(), move() and moveThird(), after a flow may have switched. The flag is
// lowered before FLOW_REST is played, so the switch made here does not run the end a second time.
void uInvestigationFrontGUI::endAfterFlow() {
  if (!mEndPending) return;
  mEndPending = false;
  playSequence(FLOW_REST);
  pause();
  setShown(false);
  mState = STATE_IDLE;
  mArrowCheck = false;
}

void uInvestigationFrontGUI::onFlowChanged(const nGUI::FlowInfo* now, const nGUI::FlowInfo* old) {
  uAppGUI::onFlowChanged(now, old);
  if (!now) return;
  if (now->mId == FLOW_EXAMINE_END) mEndPending = true;
  else if (now->mId == FLOW_REENTER) mState = STATE_MAIN;
}

void uInvestigationFrontGUI::move() {
  switch (mState) {
    case STATE_OPEN: stateOpen(); break;
    case STATE_MAIN: stateMain(); break;
    case STATE_DRAG: stateDrag(); break;
    case STATE_DRAG_END: stateDragEnd(); break;
    case STATE_ARROW_PRESS: stateArrowPress(); break;
    case STATE_ARROW_WAIT: stateArrowWait(); break;
    case STATE_CLOSE: stateClose(); break;
    default: break;
  }
  endAfterFlow();
  uAppGUI::move();
}

void uInvestigationFrontGUI::moveThird() {
  moveAnimation();
  endAfterFlow();
  // The check is raised by open() and close() and lasts until the flow is one of the two examine
  // openings. Meanwhile both arrows are hidden if there is no view to go to or the history is
  // open.
  if (!mArrowCheck || !mpController) return;
  if ((mode() == Inv::MODE_EXAMINE && isHistoryOpen()) ||
      (!mpController->isForwardAvailable() && !mpController->isBackAvailable())) {
    playArrow(mpFwdArrow, ARROW_HIDDEN);
    playArrow(mpBackArrow, ARROW_HIDDEN);
  }
  const u32 flow = getFlowId();
  if (flow == FLOW_EXAMINE_OPEN || flow == FLOW_EXAMINE_OPEN_2) mArrowCheck = false;
}

void uInvestigationFrontGUI::open() {
  // A unit already shown is left alone, so its running state is not thrown back to STATE_OPEN.
  if (isShown()) return;
  if (mpTouchInst) mpTouchInst->setMouseReaction(true);
  // A unit still playing is brought back with the shown looks; otherwise the opening flow of the
  // mode is started.
  if (isPlay()) {
    setShown(true);
    playArrow(mpTouchInst, TOUCH_SHOWN);
    for (cGUIInstAnimation* arrow : {mpFwdArrow, mpBackArrow})
      if (arrow && arrow->isVisible() && !isArrowAt(arrow, ARROW_HIDDEN)) playArrow(arrow, ARROW_SHOWN);
  } else {
    setPlay(true);
    setShown(true);
    if (mode() == Inv::MODE_EXAMINE) {
      playFlow(mpController && mpController->mLayoutType == 2 ? FLOW_EXAMINE_OPEN_2 : FLOW_EXAMINE_OPEN);
      // Both arrows appear if at least one can be used. With back alone available, forward plays
      // ARROW_APPEAR_DISABLED and back plays ARROW_APPEAR.
      const bool f = mpController->isForwardAvailable(), b = mpController->isBackAvailable();
      for (cGUIInstAnimation* arrow : {mpFwdArrow, mpBackArrow})
        if (arrow) arrow->setVisible(f || b);
      playArrow(mpFwdArrow, f ? ARROW_APPEAR : ARROW_APPEAR_DISABLED);
      playArrow(mpBackArrow, b ? ARROW_APPEAR : ARROW_APPEAR_DISABLED);
      mFrameCount = 0;
      mArrowCheck = true;
    } else if (isPointOut(mode())) {
      playFlow(FLOW_POINT_OUT_OPEN);
    }
  }
  mState = STATE_OPEN;
}

void uInvestigationFrontGUI::stateOpen() {
  if (mode() == Inv::MODE_EXAMINE) {
    ++mFrameCount;
    const bool f = mpController->isForwardAvailable(), b = mpController->isBackAvailable();
    if (f || b) {
      // The forward arrow stands for both, since open() started the two together. With neither
      // available the wait goes by the frame count.
      if (mpFwdArrow && !mpFwdArrow->isAnimationEnd()) return;
      playArrow(mpFwdArrow, f ? ARROW_IDLE : ARROW_DISABLED);
      playArrow(mpBackArrow, b ? ARROW_IDLE : ARROW_DISABLED);
    } else if (mFrameCount < ARROW_WAIT_FRAMES) {
      return;
    }
  } else if (isPointOut(mode())) {
    if (mpTouchInst && !(isArrowAt(mpTouchInst, TOUCH_SHOWN) && mpTouchInst->isAnimationEnd())) return;
  }
  mState = STATE_MAIN;
}

void uInvestigationFrontGUI::close(bool keep) {
  // Stored so that stateClose() finishes the kind of close begun here even if the controller's
  // mode changes meanwhile.
  mClosingExamine = mode() == Inv::MODE_EXAMINE;
  if (mClosingExamine) {
    const bool f = mpController->isForwardAvailable(), b = mpController->isBackAvailable();
    if (f || b) {
      // The enabled closing look is for an available arrow at rest in ARROW_IDLE. After a tap on
      // the cursor both arrows close from the disabled look, which touchStart() had given them.
      const bool fwdOpen = f && !mCursorTapped && isArrowAt(mpFwdArrow, ARROW_IDLE);
      const bool backOpen = b && !mCursorTapped && isArrowAt(mpBackArrow, ARROW_IDLE);
      playArrow(mpFwdArrow, fwdOpen ? ARROW_CLOSE : ARROW_CLOSE_DISABLED);
      playArrow(mpBackArrow, backOpen ? ARROW_CLOSE : ARROW_CLOSE_DISABLED);
    }
    mFrameCount = 0;
    mArrowCheck = true;
  } else if (isPointOut(mode())) {
    if (keep) playArrow(mpTouchInst, TOUCH_HIDING);
    else playFlow(FLOW_POINT_OUT_CLOSE);
  }
  mState = STATE_CLOSE;
}

void uInvestigationFrontGUI::stateClose() {
  if (mClosingExamine) {
    ++mFrameCount;
    const bool offered = mpController && (mpController->isForwardAvailable() || mpController->isBackAvailable());
    // With an arrow available this waits for the forward arrow's animation, otherwise until
    // ARROW_WAIT_FRAMES have been counted since close().
    if (offered ? mpFwdArrow && !mpFwdArrow->isAnimationEnd() : mFrameCount < ARROW_WAIT_FRAMES) return;
    // This flow raises mEndPending, and playFlow() then rests, pauses and hides the unit before it
    // returns, so this branch needs no setShown(false).
    playFlow(FLOW_EXAMINE_END);
  } else {
    if (mpTouchInst && !(isArrowAt(mpTouchInst, TOUCH_HIDING) && mpTouchInst->isAnimationEnd())) return;
    setShown(false);
  }
  mState = STATE_IDLE;
}

void uInvestigationFrontGUI::resumeFromPanel() {
  const uSubPanelCtrlGUI* panel = subPanel();
  if (!panel) return;
  // The panel's state picks the flow to come back with; a state not listed here changes nothing.
  switch (panel->mState) {
    case 12:
    case 13:
      setShown(true);
      playFlow(mpController && mpController->mLayoutType == 1 ? FLOW_EXAMINE_OPEN : FLOW_EXAMINE_OPEN_2);
      break;
    case 15:
    case 58:
      setShown(true);
      playFlow(FLOW_REENTER);
      break;
    default: return;
  }
  mState = STATE_MAIN;
}

void uInvestigationFrontGUI::refreshArrow(cGUIInstAnimation* arrow, bool available) {
  if (!arrow) return;
  // These looks are passing ones. Until they have ended the arrow is left alone, or the choice
  // below would cut them short.
  for (s32 busy : {ARROW_APPEAR_DISABLED, ARROW_CLOSE_DISABLED, ARROW_PRESSED, ARROW_SHOWN, ARROW_HIDING, ARROW_APPEAR,
                   ARROW_CLOSE})
    if (isArrowAt(arrow, busy) && !arrow->isAnimationEnd()) return;
  // A hidden arrow returns in two steps: ARROW_HIDDEN leads to ARROW_APPEAR, and a call after that
  // has ended finds it no longer hidden and plays ARROW_IDLE. In motion view an unavailable arrow
  // goes the same way through the disabled looks.
  const bool hidden = isArrowAt(arrow, ARROW_HIDDEN);
  if (!available) {
    const s32 look = mpController->mIsMotionView ? (hidden ? ARROW_APPEAR_DISABLED : ARROW_DISABLED) : ARROW_HIDDEN;
    if (!isArrowAt(arrow, look)) playArrow(arrow, look);
  } else if (mode() != Inv::MODE_EXAMINE || !isHistoryOpen()) {
    const s32 look = hidden ? ARROW_APPEAR : ARROW_IDLE;
    if (!isArrowAt(arrow, look)) playArrow(arrow, look);
  }
}

void uInvestigationFrontGUI::refreshArrows() {
  const u32 flow = getFlowId();
  if (!mpController || (flow != FLOW_EXAMINE_OPEN_2 && flow != FLOW_REENTER && flow != FLOW_EXAMINE_OPEN)) return;
  refreshArrow(mpBackArrow, mpController->isBackAvailable());
  refreshArrow(mpFwdArrow, mpController->isForwardAvailable());
}

void uInvestigationFrontGUI::stateMain() {
  Inv* inv = mpController;
  if (!inv) return;
  // While this is set the arrows are kept up to date but no input is read.
  if (inv->mIsHitReapply) {
    refreshArrows();
    return;
  }
  const sScenario* scenario = sScenario::get();
  if (inv->isBusy() || inv->mRoutine != Inv::ROUTINE_IDLE || inv->isEffectPlaying() ||
      (scenario && (scenario->mSceFlag & MODE_FLAG_FRONT_BLOCKED)))
    return;
  refreshArrows();
  // The point-outs play their own flow, which carries no arrows.
  const u32 flow = getFlowId();
  if (mode() == Inv::MODE_EXAMINE && flow != FLOW_EXAMINE_OPEN_2 && flow != FLOW_REENTER && flow != FLOW_EXAMINE_OPEN)
    return;
  if (isFaderBusy() || !uSubPanelCtrlGUI::isInputEnable()) return;
  if (mode() == Inv::MODE_EXAMINE) {
    inv->updateCursorLook();
    setArrowsVisible(mpFwdArrow, mpBackArrow);
    refreshArrows();
  }
  // One source of input is served per frame, in the order touch, stick, direction buttons, decide.
  if (!held()) {
    const sPad* system = sPad::get();
    const u32 raw = system ? system->getPad().On : 0;
    if (raw & kStickBits) {
      padStick();
    } else if (padOn(PAD_UP) || padOn(PAD_RIGHT) || padOn(PAD_DOWN) || padOn(PAD_LEFT)) {
      padDigital();
    } else if (padTrigger(PAD_DECIDE)) {
      const uSubPanelButtonGUI* bar = buttonBar();
      if (!isPointOut(mode()) && !(bar && bar->isBusy())) {
        inv->endMode();
        if (inv->mIsDecided) mState = STATE_IDLE;
      }
    } else {
      setArrowsVisible(mpFwdArrow, mpBackArrow);
    }
    return;
  }
  const uSubPanelCtrlGUI* panel = subPanel();
  const uSubPanelButtonGUI* bar = buttonBar();
  // A touch that belongs to the sub panel or its buttons must not start a drag as well.
  if ((panel && panel->mIsTouchButton) || inv->mIsDecided || (bar && bar->isAnyButtonTouched())) return;
  touchStart();
}

// A stick with a direction bit set but no length moves nothing: there is no
// direction to scale.
void uInvestigationFrontGUI::padStick() {
  setArrowsVisible(mpFwdArrow, mpBackArrow);
  const sPad* system = sPad::get();
  if (!system || !mpController) return;
  // Ly is negated because a smaller y is further up for the cursor. The direction is normalised,
  // so the tilt does not change the speed: Lx = 60 and Ly = 80 have length 100 and move 0.6 and
  // -0.8 of a step.
  const f32 x = f32(system->getPad().Lx), y = -f32(system->getPad().Ly);
  const f32 length = std::sqrt(x * x + y * y);
  if (!(length >= 1.0f)) return;
  const f32 step = padOn(PAD_FAST) ? PAD_STEP * 2.0f : PAD_STEP;
  mpController->moveCursor(x / length * step, y / length * step);
}

void uInvestigationFrontGUI::padDigital() {
  setArrowsVisible(mpFwdArrow, mpBackArrow);
  Inv* inv = mpController;
  if (mode() != Inv::MODE_EXAMINE) {
    // Right wins over left, and up over down. Dividing by the length keeps diagonals as fast as
    // straight moves: 1 and -1 have length 1.414, which gives about 0.707 of a step on each axis.
    const f32 x = padOn(PAD_RIGHT) ? 1.0f : padOn(PAD_LEFT) ? -1.0f : 0.0f;
    const f32 y = padOn(PAD_UP) ? -1.0f : padOn(PAD_DOWN) ? 1.0f : 0.0f;
    if (x == 0.0f && y == 0.0f) return;
    const f32 length = std::sqrt(x * x + y * y);
    const f32 step = padOn(PAD_FAST) ? PAD_STEP * 2.0f : PAD_STEP;
    inv->moveCursor(x / length * step, y / length * step);
    return;
  }
  if (isHistoryOpen()) return;
  // In the examination the buttons change the view, left going with the forward arrow and right
  // with the back arrow. STATE_ARROW_WAIT keeps further input out until the camera has stopped
  // moving.
  if (padOn(PAD_LEFT) && inv->isForwardAvailable()) {
    inv->moveView(false, false);
    playArrow(mpFwdArrow, ARROW_PRESSED);
    mState = STATE_ARROW_WAIT;
  } else if (padOn(PAD_RIGHT) && inv->isBackAvailable()) {
    inv->moveView(true, false);
    playArrow(mpBackArrow, ARROW_PRESSED);
    mState = STATE_ARROW_WAIT;
  }
}

bool uInvestigationFrontGUI::hitArrow(cGUIInstAnimation* arrow, const KxPoint& at) const {
  if (!arrow) return false;
  return is3D() ? isHitInstanceObject3D(arrow, OBJ_ARROW_HIT, at) : isHitInstanceObject(arrow, OBJ_ARROW_HIT, at);
}

void uInvestigationFrontGUI::touchStart() {
  setArrowsVisible(mpFwdArrow, mpBackArrow);
  Inv* inv = mpController;
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  const KxPoint at = touch ? KxPoint{s32(touch->mCurrent.x), s32(touch->mCurrent.y)} : KxPoint{};
  const bool viewFree = mode() != Inv::MODE_EXAMINE || !isHistoryOpen();
  // Arrows are tested before the drag, so a touch on a usable one leaves the cursor where it is.
  // If the arrow is unavailable, or the history is open in the examination, the touch becomes a
  // drag.
  if (touch && viewFree && inv->isForwardAvailable() && hitArrow(mpFwdArrow, at)) {
    playArrow(mpFwdArrow, ARROW_PRESSED);
    mState = STATE_ARROW_PRESS;
    return;
  }
  if (touch && viewFree && inv->isBackAvailable() && hitArrow(mpBackArrow, at)) {
    playArrow(mpBackArrow, ARROW_PRESSED);
    mState = STATE_ARROW_PRESS;
    return;
  }
  // Dims both arrows for the drag, but leaves them alone while the forward one is hidden, since
  // the disabled look would replace the hidden one.
  if (!isArrowAt(mpFwdArrow, ARROW_HIDDEN)) {
    playArrow(mpFwdArrow, ARROW_DISABLED);
    playArrow(mpBackArrow, ARROW_DISABLED);
  }
  setButtonColors(false);
  mDragDone = false;
  mGliding = false;
  playArrow(mpTouchInst, TOUCH_DRAGGING);
  if (const sAppGesture* gesture = sAppGesture::get())
    if (cTouchBuffer* buffer = gesture->getTouchBuffer()) buffer->mDecaySpeed = DRAG_DECAY_SPEED;
  mState = STATE_DRAG;
}

void uInvestigationFrontGUI::stateArrowPress() {
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  const s32 hit = touch ? getHitObjectIdAuto(KxPoint{s32(touch->mCurrent.x), s32(touch->mCurrent.y)}) : -1;
  // The press is remembered by the arrow's look alone: the arrow at ARROW_PRESSED is the one being
  // pressed.
  cGUIInstAnimation* pressed = isArrowAt(mpFwdArrow, ARROW_PRESSED)    ? mpFwdArrow
                               : isArrowAt(mpBackArrow, ARROW_PRESSED) ? mpBackArrow
                                                                       : nullptr;
  if (held()) {
    // Sliding off both arrows cancels the press. Sliding back does not restore it, because no
    // arrow is at ARROW_PRESSED any more and pressed is null.
    if (hit != s32(INST_FWD_ARROW) && hit != s32(INST_BACK_ARROW) && pressed) playArrow(pressed, ARROW_RELEASED);
    return;
  }
  // The finger has to lift over the arrow it pressed. Pressing forward and lifting over back
  // matches neither branch and returns to STATE_MAIN without a view change.
  if (hit == s32(INST_BACK_ARROW) && pressed == mpBackArrow && pressed) {
    mpController->moveView(true, false);
    mState = STATE_ARROW_WAIT;
  } else if (hit == s32(INST_FWD_ARROW) && pressed == mpFwdArrow && pressed) {
    mpController->moveView(false, false);
    mState = STATE_ARROW_WAIT;
  } else {
    mState = STATE_MAIN;
  }
}

void uInvestigationFrontGUI::stateArrowWait() {
  // The arrow keeps its pressed look while the camera moves and is released when input is read
  // again.
  if (mpController && mpController->isCameraMoveRoutine()) return;
  mState = STATE_MAIN;
  for (cGUIInstAnimation* arrow : {mpFwdArrow, mpBackArrow})
    if (isArrowAt(arrow, ARROW_PRESSED)) playArrow(arrow, ARROW_RELEASED);
}

void uInvestigationFrontGUI::stateDrag() {
  Inv* inv = mpController;
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  if (!inv || !touch) return;
  mCursorTapped = false;
  const bool down = held();
  if (!down) {
    if (touch->mTap && !touch->mUp && !touch->mDown && !touch->mLeft && !touch->mRight) {
      mGliding = true;
      s32 pos[2] = {};
      // The glide goes on from this position in floats, so halved steps keep their fractions
      // although the cursor position is read as integers.
      inv->getCursorPos(pos);
      mGlidePos = KxVector2(f32(pos[0]), f32(pos[1]));
      mDragDone = false;
      const uInvestigationPointGUI* cursor = inv->mpCursor.get();
      const bool onCursor = cursor && cursor->isTouchOnCursor();
      // A tap on the cursor acts instead of moving it: it asks the panel to examine, or ends the
      // mode. In a point-out without mIsEffectDecide it is treated like a tap elsewhere and starts
      // a glide.
      if (onCursor && (inv->mIsEffectDecide || !isPointOut(mode()))) {
        if (inv->mIsEffectDecide) {
          if (uSubPanelCtrlGUI* panel = subPanel()) panel->requestExamine();
        } else {
          inv->endMode();
        }
        mDragDone = true;
        mCursorTapped = true;
      } else {
        const KxPoint at = nGUI::toViewportPosition(KxPoint{s32(touch->mCurrent.x), s32(touch->mCurrent.y)},
                                                    kGuiViewport, 0);
        mGlideTarget = KxVector2(f32(at.x), f32(at.y));
      }
    }
    // Without a tap, mDragDone still holds the previous frame's answer: a finger that was at rest
    // when lifted ends the drag at once, one lifted in motion coasts first.
    if (mDragDone) {
      playArrow(mpTouchInst, TOUCH_NORMAL);
      setButtonColors(true);
      mState = STATE_DRAG_END;
      return;
    }
  }
  if (mGliding) {
    const KxVector2 d(mGlideTarget.x - mGlidePos.x, mGlideTarget.y - mGlidePos.y);
    KxVector2 step = d;
    // Covers half of the remaining way per frame, so from 80 away the steps are 40, 20 and so on.
    // A rest within SNAP is taken whole, because halving alone would not arrive.
    if (std::sqrt(d.x * d.x + d.y * d.y) > SNAP) {
      step = KxVector2(d.x * 0.5f, d.y * 0.5f);
      mGlidePos = KxVector2(mGlidePos.x + step.x, mGlidePos.y + step.y);
    } else {
      mGlidePos = mGlideTarget;
      mDragDone = true;
      mGliding = false;
    }
    inv->moveCursorBy(step.x, step.y);
  }
  // The cursor follows this frame's move while held and coasts on the average move after release.
  const KxVector2 moved = down ? touch->mFrameMove : touch->mAverageMove;
  inv->moveCursor(moved.x, moved.y);
  // A move beyond SNAP cancels a glide and keeps the drag going. With no such move and no glide
  // left, mDragDone lets the next frame without a finger end the drag.
  if (std::sqrt(moved.x * moved.x + moved.y * moved.y) > SNAP) {
    mDragDone = false;
    mGliding = false;
  } else if (!mGliding) {
    mDragDone = true;
  }
}
