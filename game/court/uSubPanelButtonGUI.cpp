#include "game/court/uSubPanelButtonGUI.h"

KX_DEFINE_DTI(uSubPanelButtonGUI, uAppGUI, 0);

void uSubPanelButtonGUI::refreshTouch(const cTouchBuffer* touch, bool enable) {
  for (u32 i = 0; i < mButtonNum && i < BUTTON_NUM; ++i) mTouch[i].refresh(touch, enable);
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
