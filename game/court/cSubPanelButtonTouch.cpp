/*
 * Turns the current touch and pad button 14 into a word of flags for one bound GUI instance. After
 * setup, update or updateInArea is to run once a frame: step builds the new flags from the last
 * frame's flags and this frame's input, and the tests read the result through the panel's input
 * gate. A second call in one frame would already turn a first-frame press into a held one.
 */
#include "game/court/cSubPanelButtonTouch.h"

#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstance.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppGUI.h"

namespace {

constexpr u32 PAD_DECIDE = 14;

const cTouchBuffer* currentTouch() {
  const sAppTouch* touch = sAppTouch::get();
  return touch ? touch->getCurrent() : nullptr;
}

sAppPad::cPad* pad() {
  sAppPad* pads = kxCast<sAppPad>(sPad::get());
  return pads ? &pads->getTable(0) : nullptr;
}

KxPoint touchPoint(const cTouchBuffer* touch) { return KxPoint{s32(touch->mCurrent.x), s32(touch->mCurrent.y)}; }

}  // namespace

void cSubPanelButtonTouch::setup(uAppGUI* owner, cGUIInstance* instance) {
  mFlag[0] = 0;
  mpTargetInst = instance;
  mpOwner = owner;
  mEnable = true;
  mRepeatTimer = 0.0f;
  if (instance) instance->setMouseReaction(true);
}

bool cSubPanelButtonTouch::isInput() { return uSubPanelCtrlGUI::isInputEnable(); }

bool cSubPanelButtonTouch::isOn() const { return isInput() && (mFlag[0] & FLAG_ON); }
bool cSubPanelButtonTouch::isRelease() const { return isInput() && (mFlag[0] & FLAG_RELEASE); }
bool cSubPanelButtonTouch::isTouchTrigger() const { return isInput() && (mFlag[0] & FLAG_TOUCH_TRIGGER); }

bool cSubPanelButtonTouch::isTap() const {
  if (!isRelease()) return false;
  const cTouchBuffer* touch = currentTouch();
  return touch && touch->mTap == 1 && touch->mLeft != 1 && touch->mRight != 1;
}

// Reads the touch buffer and the owner's area directly, so unlike the other tests it depends on
// neither the flags nor the bound instance.
bool cSubPanelButtonTouch::isFlickRight() const {
  const cTouchBuffer* touch = currentTouch();
  return isInput() && touch && mpOwner && mpOwner->isTouchArea(touchPoint(touch)) && touch->mRight == 1;
}

bool cSubPanelButtonTouch::isFlickLeft() const {
  const cTouchBuffer* touch = currentTouch();
  return isInput() && touch && mpOwner && mpOwner->isTouchArea(touchPoint(touch)) && touch->mLeft == 1;
}

void cSubPanelButtonTouch::update(bool forceOff) { step(forceOff, false); }
void cSubPanelButtonTouch::updateInArea(bool forceOff) { step(forceOff, true); }

void cSubPanelButtonTouch::step(bool forceOff, bool byArea) {
  u32& flag = mFlag[0];
  // Being forced off or disabled drops a press silently: no release or slide-off flag is left for
  // a reader.
  if (!mpTargetInst || forceOff || !mEnable) {
    flag = 0;
    mRepeatTimer = 0.0f;
    return;
  }
  const bool input = uSubPanelCtrlGUI::isInputEnable();
  const cTouchBuffer* touch = currentTouch();
  const sAppPad::cPad* pads = pad();
  const bool padHeld = pads && pads->isOn(PAD_DECIDE);
  const bool padTrigger = pads && pads->isTrigger(PAD_DECIDE);
  const bool touchOn = touch && touch->mOn == 1;
  const bool touchTrigger = touch && touch->mTrigger == 1;
  const bool present = input && (touchOn || padHeld || touchTrigger || padTrigger);
  const bool wasOn = flag & (FLAG_ON | FLAG_TRIGGER);

  if (!present) {
    // The release lasts one frame, because FLAG_RELEASE does not count as wasOn in the next.
    flag = wasOn ? (flag & FLAG_TOUCH_TRIGGER) | FLAG_RELEASE : 0;
    mRepeatTimer = 0.0f;
    return;
  }

  bool hit = false;
  if (touch && mpOwner) {
    const KxPoint at = touchPoint(touch);
    hit = byArea ? mpOwner->isTouchArea(at) : mpOwner->getHitObjectIdAuto(at) == mpTargetInst->getId();
  }
  if (hit)
    if (uSubPanelCtrlGUI* ctrl = sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI))
      ctrl->mIsTouchButton = true;

  if (!hit) {
    // Sliding off shows for one frame and ends the press without a release.
    flag = wasOn ? u32(FLAG_SLIDE_OFF) : 0u;
    mRepeatTimer = 0.0f;
    return;
  }
  // A finger sliding back on starts a new press, but without FLAG_TOUCH_TRIGGER, which needs a
  // touch or pad trigger in the same frame.
  if (!(flag & (FLAG_ON | FLAG_TRIGGER | FLAG_TOUCH_TRIGGER))) {
    flag = FLAG_ON | FLAG_TRIGGER;
    if (touchTrigger || padTrigger) flag |= FLAG_TOUCH_TRIGGER;
    mRepeatTimer = 0.0f;
    return;
  }
  // FLAG_REPEATING marks that the first pulse is over and the shorter wait applies. Both
  // comparisons are strict: with a delta of 1 the first pulse comes 31 frames after the press and
  // the later ones 11 frames apart.
  const bool repeating = flag & FLAG_REPEATING;
  flag = FLAG_ON | (repeating ? u32(FLAG_REPEATING) : 0u);
  mRepeatTimer += mpOwner ? mpOwner->getDeltaTime() : 1.0f;
  if (repeating) {
    if (mRepeatTimer > mRepeatNext) {
      flag |= FLAG_REPEAT;
      mRepeatTimer = 0.0f;
    }
  } else if (mRepeatTimer > mRepeatStart) {
    flag |= FLAG_REPEAT | FLAG_REPEATING;
    mRepeatTimer = 0.0f;
  }
}
