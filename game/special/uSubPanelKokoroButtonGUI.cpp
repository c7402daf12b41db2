/*
 * Runs one small state machine per emotion icon beneath a mode of the whole panel. move() lets the
 * icons read the touch, which only sets flags and informs the scope; moveSecond() advances the
 * icons, where a flagged release becomes a decision, and then the panel's own appearing or
 * disappearing. The chosen emotion is held by sScenario, not by the panel, so the code that marks,
 * saves or restores it goes through there.
 */
#include "game/special/uSubPanelKokoroButtonGUI.h"

#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppTouch.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/special/uKokoroScope.h"

KX_DEFINE_DTI(uSubPanelKokoroButtonGUI, uSubPanelBaseGUI, 0);
KX_DEFINE_DTI_NAMED(uSubPanelKokoroButtonGUI::cIcon, "uSubPanelKokoroButtonGUI::cIcon", KxObject, 0);

namespace {
constexpr KxColor WHITE{255, 255, 255, 255};
// The input words' bits that any input sets.
constexpr u32 INPUT_BITS_HIGH = 0x0FFFFFFFu;

bool isAnyInput(const uSubPanelCtrlGUI* c) {
  // The whole first word counts but only the low 28 bits of the second, so a second word of
  // 0x10000000 alone is no input.
  return c && (c->mEventFlag[0] != 0 || (c->mEventFlag[1] & INPUT_BITS_HIGH) != 0);
}
}  // namespace

// ------------------------------------------------------------------ icons

s32 uSubPanelKokoroButtonGUI::cIcon::getStateSequence(u32 state) {
  // Indexed by State, so the order must match the enum: STATE_SELECTED (3) gives 5, STATE_APPEAR_2
  // (7) gives 1000000. Hidden and decided have -1, which setSequence() ignores, so the instance
  // keeps its last look.
  static constexpr s32 kSequence[STATE_NUM] = {2, 3, 1, 5, 10009, -1, -1, 1000000, 1000001};
  return state < STATE_NUM ? kSequence[state] : -1;
}

bool uSubPanelKokoroButtonGUI::cIcon::isAnimatingState(u32 state) {
  // These are the states that update() leaves by itself when the sequence ends; the panel waits on
  // them and reports busy meanwhile.
  return state == STATE_APPEAR || state == STATE_DISAPPEAR || state == STATE_DECIDING || state == STATE_APPEAR_2 ||
         state == STATE_DISAPPEAR_2;
}

void uSubPanelKokoroButtonGUI::cIcon::bind(uSubPanelKokoroButtonGUI* panel, cGUIInstAnimation* instance,
                                           u32 emotion) {
  mpPanel = panel;
  mpInst = instance;
  mEmotion = emotion;
  mFlags = 0;
  mStep = 0;
  if (mpInst) mpInst->setMouseReaction(true);
  setState(STATE_HIDDEN);
}

void uSubPanelKokoroButtonGUI::cIcon::setSequence(s32 sequence) {
  if (!mpInst || sequence < 0) return;
  mpInst->setSequenceId(sequence);
  mpInst->setFrame(true, 0.0f);
}

// Entering the state the icon is already in starts its sequence again.
void uSubPanelKokoroButtonGUI::cIcon::setState(u32 state) {
  mState = state;
  mStep = 0;
  setSequence(getStateSequence(state));
}

// A missing instance has nothing to play.
bool uSubPanelKokoroButtonGUI::cIcon::isInstanceEnd() const { return !mpInst || mpInst->isAnimationEnd(); }

void uSubPanelKokoroButtonGUI::cIcon::setColor(bool enabled) {
  const uSubPanelCtrlGUI* ctrl = mpPanel ? mpPanel->mpOwner : nullptr;
  // The blink colour changes over time, so the flag makes update() copy it again each frame;
  // disabling drops the flag and leaves plain white.
  if (enabled) {
    if (mpInst) {
      mpInst->setAmbientColor(ctrl ? ctrl->mBlinkColor : WHITE);
      mpInst->setColorControl(0);
    }
    mFlags |= FLAG_ENABLE_COLOR;
  } else {
    if (mpInst) {
      mpInst->setAmbientColor(WHITE);
      mpInst->setColorControl(2);
    }
    mFlags &= ~FLAG_ENABLE_COLOR;
  }
}

void uSubPanelKokoroButtonGUI::cIcon::update() {
  const uSubPanelCtrlGUI* ctrl = mpPanel ? mpPanel->mpOwner : nullptr;
  switch (mState) {
    case STATE_APPEAR:
    case STATE_APPEAR_2:
      if (!isInstanceEnd()) break;
      setSequence(1);
      mState = STATE_IDLE;
      break;
    case STATE_DISAPPEAR:
    case STATE_DISAPPEAR_2:
      if (isInstanceEnd()) mState = STATE_HIDDEN;
      break;
    case STATE_IDLE:
    case STATE_SELECTED:
      // A release that meets a busy controller or other input is not lost at once: the flag stays
      // and is tested again on the next update, until updateInput() finds the touch off the icon
      // and clears it.
      if (nScriptScenario::getState() == 1 && ctrl && !ctrl->isStateChanging() && !ctrl->isBusy() &&
          !isAnyInput(ctrl) && (mFlags & FLAG_RELEASED))
        decide();
      break;
    case STATE_DECIDING:
      if (!isInstanceEnd()) break;
      // One icon finishing moves the whole panel to decided, and in that mode updateInput() takes
      // no touch on any icon.
      if (mpPanel) mpPanel->setMode(MODE_DECIDED);
      mState = STATE_DECIDED;
      break;
    default: break;
  }
  if ((mFlags & FLAG_ENABLE_COLOR) && mpInst && ctrl) mpInst->setAmbientColor(ctrl->mBlinkColor);
}

void uSubPanelKokoroButtonGUI::cIcon::updateInput() {
  if (mState != STATE_IDLE && mState != STATE_SELECTED) return;
  uKokoroScope* scope = mpPanel ? mpPanel->getScope() : nullptr;
  if (!scope) return;
  // Outside the ordinary mode only the answer's icon reacts.
  if (scope->mMode != 0 && s32(mEmotion) != scope->getAnswerEmotion()) return;
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  const KxPoint at = touch ? KxPoint{s32(touch->mCurrent.x), s32(touch->mCurrent.y)} : KxPoint{-1, -1};
  // The icon counts as touched only when the panel's hit test returns its own instance. mpPanel
  // cannot be null here, since the scope was found through it.
  const bool touched = touch && mpInst && uSubPanelCtrlGUI::isInputEnable() && mpPanel->mMode != MODE_DECIDED &&
                       mpPanel->getHitObjectIdAuto(at) == mpInst->getId();
  if (!touched) {
    // Leaving the icon withdraws a release not yet acted on, and after a press also has the scope
    // refresh its emotions.
    mFlags &= ~FLAG_RELEASED;
    if (mFlags & FLAG_PRESSED) {
      mFlags &= ~(FLAG_PRESSED | FLAG_RELEASED);
      scope->refreshEmotions();
    }
    return;
  }
  if (!scope->isWaitInput() || !scope->isInputAccepted()) return;
  const bool gesture = touch->mTap || touch->mHold || touch->mRepeat || touch->mUp || touch->mDown || touch->mLeft ||
                       touch->mRight;
  // In mode 0 a frame with any gesture mark counts neither as press nor as release; in the other
  // modes gestures are let through.
  if (scope->mMode == 0 && gesture) return;
  // Tested before mOn, so a frame carrying both is taken as the release.
  if (touch->mRelease == 1) {
    mFlags |= FLAG_RELEASED;
    scope->decideEmotion(mEmotion);
  } else if (touch->mOn) {
    // The pressed flag makes the hover call happen once per press rather than on each frame held.
    if (!(mFlags & FLAG_PRESSED)) {
      mFlags |= FLAG_PRESSED;
      scope->hoverEmotion(mEmotion);
    }
    // Set on each held frame, because uSubPanelKokoroTouchGUI::track() reads it and keeps its drag
    // at zero while it is on.
    if (uSubPanelCtrlGUI* ctrl = mpPanel->mpOwner) ctrl->mIsTouchButton = true;
  }
}

void uSubPanelKokoroButtonGUI::cIcon::decide() {
  // Cleared before the checks below, so a refused choice needs a new release instead of being
  // tried again.
  mFlags &= ~(FLAG_PRESSED | FLAG_RELEASED);
  uKokoroScope* scope = mpPanel ? mpPanel->getScope() : nullptr;
  if (scope && scope->isMainGUIBusy()) return;  // the choice is dropped
  if (!mpPanel) return;
  // An icon without the enable colour may decide only while no other icon has it: with icon 2
  // enabled a release on icon 0 does nothing, with none enabled it decides.
  if (!(mFlags & FLAG_ENABLE_COLOR))
    for (const cIcon& other : mpPanel->mIcon)
      if (&other != this && (other.mFlags & FLAG_ENABLE_COLOR)) return;
  setColor(false);
  // Must come before the two steps below: it puts the previously chosen icon back to idle and
  // stores -1. If that icon is this one, a later call would undo the deciding state and lose the
  // new choice.
  mpPanel->markSelection(-1, false);
  if (sScenario* s = sScenario::get()) s->mKokoroSel = s32(mEmotion);
  setState(STATE_DECIDING);
}

// ------------------------------------------------------------------ panel

uKokoroScope* uSubPanelKokoroButtonGUI::getScope() const {
  return sAppUnit::findSlot<uKokoroScope>(sAppUnit::SLOT_KokoroScope);
}

void uSubPanelKokoroButtonGUI::setup() {
  uSubPanelBaseGUI::setup();
  auto take = [this](s32 id) { return findLayoutInstance<cGUIInstAnimation>(id); };
  mpInstShade = take(INST_SHADE);
  mpInstGrid = take(INST_GRID);
  mpInstFrame = take(INST_FRAME);
  if (mpInstShade) mpInstShade->setVisible(false);
  if (mpInstGrid) mpInstGrid->setVisible(false);
  // Icon i stands for emotion i, drawn by instance 4, 2, 3 or 5. A missing instance is accepted as
  // null and its icon counts as having finished any sequence.
  for (u32 i = 0; i < ICON_NUM; ++i) mIcon[i].bind(this, take(ICON_INSTANCE[i]), i);
  setMode(MODE_HIDDEN);
}

void uSubPanelKokoroButtonGUI::draw(cDraw* draw) {
  if (mMode != MODE_HIDDEN) uSubPanelBaseGUI::draw(draw);
}

void uSubPanelKokoroButtonGUI::move() {
  uSubPanelBaseGUI::move();
  for (cIcon& icon : mIcon) icon.updateInput();
}

void uSubPanelKokoroButtonGUI::moveSecond() {
  uSubPanelBaseGUI::moveSecond();
  // The icons go first, so the frame in which the last one finishes also completes the panel's
  // mode below.
  for (cIcon& icon : mIcon) icon.update();
  switch (mMode) {
    case MODE_APPEAR: moveAppear(cIcon::STATE_APPEAR); break;
    case MODE_APPEAR_2: moveAppear(cIcon::STATE_APPEAR_2); break;
    case MODE_DISAPPEAR: moveDisappear(cIcon::STATE_DISAPPEAR); break;
    case MODE_DISAPPEAR_2: moveDisappear(cIcon::STATE_DISAPPEAR_2); break;
    default: break;
  }
}

void uSubPanelKokoroButtonGUI::moveAppear(u32 iconState) {
  // Step 0 starts the frame and the icons, later calls wait. Only the icons are waited for, not
  // the frame's sequence.
  if (mStep == 0) {
    if (mpInstFrame) {
      mpInstFrame->setSequenceId(SEQ_FRAME_IN);
      mpInstFrame->setFrame(true, 0.0f);
    }
    for (cIcon& icon : mIcon) icon.setState(iconState);
    mStep = 1;
    return;
  }
  if (anyIconAnimating()) return;
  // The icons have all ended in the idle look, so the stored choice has to be shown again; -1
  // marks none.
  markSelection(getSelected(), true);
  setMode(MODE_SHOWN);
}

void uSubPanelKokoroButtonGUI::moveDisappear(u32 iconState) {
  if (mStep == 0) {
    if (mpInstFrame) {
      mpInstFrame->setSequenceId(SEQ_FRAME_OUT);
      mpInstFrame->setFrame(true, 0.0f);
    }
    for (cIcon& icon : mIcon) icon.setState(iconState);
    mStep = 1;
    return;
  }
  if (!anyIconAnimating()) setMode(MODE_HIDDEN);
}

bool uSubPanelKokoroButtonGUI::anyIconAnimating() const {
  for (const cIcon& icon : mIcon)
    if (icon.isAnimating()) return true;
  return false;
}

bool uSubPanelKokoroButtonGUI::isBusy() const { return anyIconAnimating() || uSubPanelBaseGUI::isBusy(); }

void uSubPanelKokoroButtonGUI::setMode(s32 mode) {
  // Setting the current mode again keeps the step, so a repeated request does not restart a
  // running appearance.
  if (mode != mMode) mStep = 0;
  mMode = mode;
  mRoutineNo = mode == MODE_HIDDEN ? 0 : mode == MODE_SHOWN ? 1 : 2;
}

s32 uSubPanelKokoroButtonGUI::getSelected() {
  const sScenario* s = sScenario::get();
  return s ? s->mKokoroSel : -1;
}

void uSubPanelKokoroButtonGUI::setIconEnable(u32 index, bool on) {
  if (index < ICON_NUM) mIcon[index].setColor(on);
}

void uSubPanelKokoroButtonGUI::markSelection(s32 emotion, bool mark) {
  const s32 before = getSelected();
  // The former choice goes idle first, so marking the same emotion again ends in the selected
  // look.
  if (before >= 0 && u32(before) < ICON_NUM) {
    mIcon[before].setSequence(1);
    mIcon[before].mState = cIcon::STATE_IDLE;
  }
  if (emotion >= 0 && u32(emotion) < ICON_NUM && mark) {
    mIcon[emotion].setSequence(cIcon::getStateSequence(cIcon::STATE_SELECTED));
    mIcon[emotion].mState = cIcon::STATE_SELECTED;
  }
  if (sScenario* s = sScenario::get()) s->mKokoroSel = emotion;
}

// ------------------------------------------------------------------ save

void uSubPanelKokoroButtonGUI::saveState(cSaveBlock& out) const {
  getRoutineNo(out, 0);
  out.putS32(4, mMode);
  out.putS32(8, getSelected());
}

void uSubPanelKokoroButtonGUI::loadState(const cSaveBlockView& in) {
  setRoutineNo(in, 0);
  const s32 mode = in.getS32(4);
  // A mode outside the enum, such as 7, loads as hidden.
  mMode = mode >= 0 && mode < MODE_NUM ? mode : MODE_HIDDEN;
  // A saved appearing or disappearing mode therefore plays again from its beginning.
  mStep = 0;
  const s32 selected = in.getS32(8);
  // While hidden only the choice is restored; moveAppear() marks its icon when the panel next
  // appears.
  if (mMode == MODE_HIDDEN) {
    if (sScenario* s = sScenario::get()) s->mKokoroSel = selected;
    return;
  }
  // With no stored choice and each icon idle, markSelection() below has no earlier icon to reset
  // and just marks the saved one.
  if (sScenario* s = sScenario::get()) s->mKokoroSel = -1;
  for (cIcon& icon : mIcon) {
    icon.setSequence(1);
    icon.mState = cIcon::STATE_IDLE;
  }
  markSelection(selected, true);
}
