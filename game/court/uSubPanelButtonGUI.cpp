#include "game/court/uSubPanelButtonGUI.h"

KX_DEFINE_DTI(uSubPanelButtonGUI, uAppGUI, 0);

uSubPanelButtonGUI::uSubPanelButtonGUI() {
  mExtraButton[0].setKind(cSubPanelButton::KIND_PRESS);
  mExtraButton[1].setKind(cSubPanelButton::KIND_PRESENT);
}

void uSubPanelButtonGUI::move() {
  uAppGUI::move();
  const f32 dt = getDeltaTime();
  for (u32 i = 0; i < mButtonNum && i < BUTTON_NUM; ++i) mButton[i].update(dt);
  for (cSubPanelButton& b : mExtraButton) b.update(dt);
}

void uSubPanelButtonGUI::refreshTouch(const cTouchBuffer* touch, bool enable) {
  for (u32 i = 0; i < mButtonNum && i < BUTTON_NUM; ++i) {
    mTouch[i].refresh(touch, enable);
    mButton[i].mTouch = mTouch[i];
  }
  for (cSubPanelButton& b : mExtraButton) b.mTouch.refresh(touch, enable);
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

cSubPanelButton* uSubPanelButtonGUI::getButton(s32 kind) {
  if (kind == cSubPanelButton::KIND_NONE) return nullptr;
  for (cSubPanelButton& b : mExtraButton)
    if (b.getKind() == kind) return &b;
  for (u32 i = 0; i < mButtonNum && i < BUTTON_NUM; ++i)
    if (mButton[i].getKind() == kind) return &mButton[i];
  return nullptr;
}

void uSubPanelButtonGUI::setButtonKind(s32 kind) {
  if (kind == cSubPanelButton::KIND_NONE || getButton(kind)) return;
  for (u32 i = 0; i < mButtonNum && i < BUTTON_NUM; ++i)
    if (mButton[i].getKind() == cSubPanelButton::KIND_NONE) {
      mButton[i].setKind(kind);
      return;
    }
  // Every kind has a slot in the row: one not yet in use is taken up.
  if (mButtonNum < BUTTON_NUM) mButton[mButtonNum++].setKind(kind);
}

bool uSubPanelButtonGUI::isBusy() const {
  for (u32 i = 0; i < mButtonNum && i < BUTTON_NUM; ++i)
    if (mButton[i].isBusy()) return true;
  for (const cSubPanelButton& b : mExtraButton)
    if (b.isBusy()) return true;
  return false;
}

void uSubPanelButtonGUI::readyButtons() {
  auto ready = [](cSubPanelButton& b) {
    if (b.getState() == cSubPanelButton::STATE_ANIME_END || b.getState() == cSubPanelButton::STATE_DONE)
      b.setState(cSubPanelButton::STATE_READY);
  };
  for (u32 i = 0; i < mButtonNum && i < BUTTON_NUM; ++i) ready(mButton[i]);
  for (cSubPanelButton& b : mExtraButton) ready(b);
}
