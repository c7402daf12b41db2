/*
 * Builds mInput anew on each move() from the pad, the touch buffer and the page-clear panel.
 * move() refreshes the panel's touches and then calls update(), which advances the hold timers,
 * sets bits by panel type and by whether the panel is shown, and lastly applies the auto mode. The
 * timers carry over between frames and tell a long hold from a short one. The early exits leave
 * the mask empty but differ in which timers they clear.
 */
#include "game/script/uMsgInput.h"

#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/script/nScriptScenario.h"

KX_DEFINE_DTI(uMsgInput, uAppUnit, 0);

namespace {

bool sysFlag(u32 bit) {
  const sAppFlag* flags = sAppFlag::get();
  return flags && flags->isFlag(0, bit);
}

}  // namespace

void uMsgInput::setup() {
  mInput = 0;
  mHoldTime = mTouchHoldTime = mSkipHoldTime = mAutoHoldTime = 0.0f;
  mAutoHoldEnable = false;
}

void uMsgInput::move() {
  sAppUnit* units = sAppUnit::get();
  uSubPanelCtrlGUI* ctrl = units && units->isExistSubPanelCtrlGUI() ? units->getSubPanelCtrlGUI().get() : nullptr;
  if (ctrl) ctrl->updatePanelTouch();
  update(ctrl);
}

void uMsgInput::update(uSubPanelCtrlGUI* ctrl) {
  mInput = 0;
  if (!nScriptScenario::getActivePlayerFlag(nullptr) || !ctrl) {
    mHoldTime = 0.0f;
    return;
  }
  // The timers are left as they are here, so a hold that outlasts the change goes on counting from
  // the same value.
  if (ctrl->isStateChanging()) return;
  const uSubPanelPageClearGUI* panel = ctrl->getPageClearGUI();
  if (!panel) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uSubPanelPageClearGUIが生成されてないです。\n");
    mTouchHoldTime = mSkipHoldTime = 0.0f;
    return;
  }
  const uSubPanelButtonGUI* buttons = ctrl->getButtonGUI();
  if (buttons && buttons->isAnyButtonTouched()) return;

  const bool enable = ctrl->isInputEnable();
  sAppPad* pads = kxCast<sAppPad>(sPad::get());
  const sAppPad::cPad* pad = pads ? &pads->getTable(0) : nullptr;
  // With input disabled the pad reads as released, which also resets mHoldTime; the touch buffer
  // is not gated by this.
  auto held = [&](u32 b) { return enable && pad && pad->isOn(b); };
  auto pressed = [&](u32 b) { return enable && pad && pad->isTrigger(b); };
  const sAppTouch* touchSystem = sAppTouch::get();
  const cTouchBuffer* touch = touchSystem ? touchSystem->getCurrent() : nullptr;
  const bool bufferOn = touch && touch->mOn == 1;
  const bool bufferTrigger = touch && touch->mTrigger == 1;

  const f32 dt = getDeltaTime();
  const s32 type = panel->mResType;
  const bool shown = panel->isShown();
  const cSubPanelButtonTouch& first = panel->mTouch[0];
  const cSubPanelButtonTouch& second = panel->mTouch[1];
  const bool touching = shown ? first.isOn() : (bufferOn || held(14));
  const bool tap = shown ? first.isTouchTrigger() : (bufferTrigger || pressed(14));
  const bool autoMode = sysFlag(SYS_FLAG_AUTO) && !shown;
  u32 in = 0;

  // The limit must be passed, not met: at a delta of 1 per frame the long bit first appears on the
  // 31st frame.
  if (held(0)) {
    mHoldTime += dt;
    if (mHoldTime > 30.0f) in |= INPUT_ADVANCE_LONG;
  } else {
    mHoldTime = 0.0f;
  }

  if ((type == 0 || type == 3) && touching) {
    mTouchHoldTime += dt;
    // Auto mode keeps this timer at zero and relies on mAutoHoldTime below instead.
    if (autoMode)
      mTouchHoldTime = 0.0f;
    else if (mTouchHoldTime > 30.0f)
      in |= INPUT_TOUCH_LONG;
  } else {
    mTouchHoldTime = 0.0f;
  }

  if (held(1) || (touching && nScriptScenario::getSkipMode() == 2 && shown))
    mSkipHoldTime += dt;
  else
    mSkipHoldTime = 0.0f;
  if (mSkipHoldTime > 15.0f) in |= INPUT_SKIP_LONG;

  if (mAutoHoldEnable) mAutoHoldTime = (bufferOn || held(14)) ? mAutoHoldTime + dt : 0.0f;

  // Panel type 2 takes its held bits from pad buttons 10 and 12 and from the two touch buttons
  // instead.
  if (type != 2 && held(0)) in |= INPUT_ADVANCE;
  if (pressed(0)) in |= INPUT_ADVANCE_TRG;
  if (type != 2 && held(1)) in |= INPUT_SKIP;
  if (pressed(1)) in |= INPUT_SKIP_TRG;

  // The page tap rules of the plain panels, also used while hidden.
  auto pageTap = [&] {
    if (tap) in |= INPUT_PAGE_TAP;
    if (mTouchHoldTime > 30.0f) in |= INPUT_TOUCH_LONG;
  };
  if (shown) {
    if (type == 0 || type == 3) {
      pageTap();
    } else if (type == 1) {
      // A latch set during a touch swallows that touch's release; the next new touch clears it, so
      // that its own release counts again.
      if (bufferTrigger) mTapLatch = false;
      if (first.isTouchTrigger()) in |= INPUT_SKIP_TRG;
      if (second.isTouchTrigger()) in |= INPUT_ADVANCE_TRG;
      if (second.isOn()) in |= INPUT_ADVANCE;
      // A flick is never also read as a tap release.
      const bool unlocked = !panel->mTouchLock;
      if (unlocked && second.isFlickRight())
        in |= INPUT_PREV;
      else if (unlocked && second.isFlickLeft())
        in |= INPUT_NEXT;
      else if (!mTapLatch && first.isTapRelease())
        in |= INPUT_PREV;
      else if (!mTapLatch && second.isTapRelease() && !(buttons && buttons->isAnyButtonTapRelease()))
        in |= INPUT_NEXT;
    } else if (type == 2) {
      if (second.isOn()) in |= INPUT_ADVANCE;
      if (first.isOn()) in |= INPUT_SKIP;
    }
  } else {
    sAppUnit* units = sAppUnit::get();
    if (units && units->isSpiritVisionTutorial() && type == 0) pageTap();
    if (sysFlag(SYS_FLAG_PAGE_TAP)) pageTap();
  }

  // This comes before the auto mode step, so a long hold raised there sets INPUT_TOUCH_LONG
  // without INPUT_TOUCH_LONG2.
  if (in & INPUT_TOUCH_LONG) in |= INPUT_TOUCH_LONG2;

  if (type == 1) {
    if (pressed(13)) in |= INPUT_SKIP_TRG;
    if (pressed(11)) in |= INPUT_ADVANCE_TRG;
  } else if (type == 2) {
    if (held(10)) in |= INPUT_SKIP;
    if (held(12)) in |= INPUT_ADVANCE;
  }

  if (autoMode) {
    if (tap)
      in |= INPUT_ADVANCE_TRG;
    else if (mAutoHoldTime > 30.0f)
      in |= INPUT_TOUCH_LONG | INPUT_SKIP | INPUT_ADVANCE;
  }
  mInput = in;
}
