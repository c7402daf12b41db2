#include "game/court/uSubPanelButtonGUI.h"

KX_DEFINE_DTI(uSubPanelButtonGUI, uAppGUI, 0);

uSubPanelButtonGUI::uSubPanelButtonGUI() {
  mExtraButton[0].setKind(cSubPanelRectButton::KIND_PRESS);
  mExtraButton[1].setKind(cSubPanelRectButton::KIND_PRESENT);
}

void uSubPanelButtonGUI::move() {
  uAppGUI::move();
  const f32 dt = getDeltaTime();
  for (u32 i = 0; i < mButtonNum && i < BUTTON_NUM; ++i) mButton[i].update(dt);
  for (cSubPanelRectButton& b : mExtraButton) b.update(dt);
}

void uSubPanelButtonGUI::refreshTouch(const cTouchBuffer* touch, bool enable) {
  for (u32 i = 0; i < mButtonNum && i < BUTTON_NUM; ++i) {
    mTouch[i].refresh(touch, enable);
    mButton[i].mTouch = mTouch[i];
  }
  for (cSubPanelRectButton& b : mExtraButton) b.mTouch.refresh(touch, enable);
}

bool uSubPanelButtonGUI::isAnyButtonTouched() const {
  for (u32 i = 0; i < mButtonNum && i < BUTTON_NUM; ++i)
    if (mTouch[i].isOn() || mTouch[i].isTouchTrigger()) return true;
  return false;
}

bool uSubPanelButtonGUI::isAnyButtonTapRelease() const {
  for (u32 i = 0; i < mButtonNum && i < BUTTON_NUM; ++i)
    if (mTouch[i].isTapRelease()) return true;
  return false;
}

cSubPanelRectButton* uSubPanelButtonGUI::getButton(s32 kind) {
  if (kind == cSubPanelRectButton::KIND_NONE) return nullptr;
  for (cSubPanelRectButton& b : mExtraButton)
    if (b.getKind() == kind) return &b;
  for (u32 i = 0; i < mButtonNum && i < BUTTON_NUM; ++i)
    if (mButton[i].getKind() == kind) return &mButton[i];
  return nullptr;
}

void uSubPanelButtonGUI::setButtonKind(s32 kind) {
  if (kind == cSubPanelRectButton::KIND_NONE || getButton(kind)) return;
  for (u32 i = 0; i < mButtonNum && i < BUTTON_NUM; ++i)
    if (mButton[i].getKind() == cSubPanelRectButton::KIND_NONE) {
      mButton[i].setKind(kind);
      return;
    }
  // Every kind has a slot in the row: one not yet in use is taken up.
  if (mButtonNum < BUTTON_NUM) mButton[mButtonNum++].setKind(kind);
}

bool uSubPanelButtonGUI::isBusy() const {
  for (u32 i = 0; i < mButtonNum && i < BUTTON_NUM; ++i)
    if (mButton[i].isBusy()) return true;
  for (const cSubPanelRectButton& b : mExtraButton)
    if (b.isBusy()) return true;
  return false;
}

void uSubPanelButtonGUI::readyButtons() {
  auto ready = [](cSubPanelRectButton& b) {
    if (b.getState() == cSubPanelRectButton::STATE_ANIME_END || b.getState() == cSubPanelRectButton::STATE_DONE)
      b.setState(cSubPanelRectButton::STATE_READY);
  };
  for (u32 i = 0; i < mButtonNum && i < BUTTON_NUM; ++i) ready(mButton[i]);
  for (cSubPanelRectButton& b : mExtraButton) ready(b);
}
