#include "game/court/uSubPanelCtrlGUI.h"

#include "engine/framework/sAppTouch.h"
#include "game/framework/sAppFade.h"
#include "game/script/cMsgScenario.h"

KX_DEFINE_DTI(uSubPanelCtrlGUI, uAppGUI, 0);

void uSubPanelCtrlGUI::move() {
  uAppGUI::move();
  if (!mStateProc) return;
  mStateTime += getDeltaTime();
  if (mStateTime >= STATE_CHANGE_FRAMES) {
    mStateProc = 0;
    mStateTime = 0.0f;
  }
}

bool uSubPanelCtrlGUI::isBusy() const {
  if (isStateChanging()) return true;
  const uSubPanelButtonGUI* buttons = getButtonGUI();
  return buttons && buttons->isBusy();
}

bool uSubPanelCtrlGUI::isInputEnable() const {
  const sAppFade* fade = sAppFade::get();
  if (fade && fade->isBusy()) return false;
  return cMsgScenario::state() == 1;
}

void uSubPanelCtrlGUI::refreshTouch() {
  const sAppTouch* touch = sAppTouch::get();
  const cTouchBuffer* current = touch ? touch->getCurrent() : nullptr;
  const bool enable = isInputEnable();
  if (uSubPanelPageClearGUI* p = getPageClearGUI()) p->refreshTouch(current, enable);
  if (uSubPanelButtonGUI* b = getButtonGUI()) b->refreshTouch(current, enable);
}

// Block: state s32, lock byte.
void uSubPanelCtrlGUI::saveState(cSaveBlock& out) const {
  out.putS32(0, mState);
  out.putU8(4, mLock);
}

bool uSubPanelCtrlGUI::checkState(const cSaveBlockView& in) {
  const s32 state = in.getS32(0);
  return in.room() >= SAVE_SIZE && state >= 0 && state < STATE_NUM;
}

bool uSubPanelCtrlGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mState = in.getS32(0);
  mStateProc = 0;
  mLock = in.getU8(4);
  return true;
}
