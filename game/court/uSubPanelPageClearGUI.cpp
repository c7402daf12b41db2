#include "game/court/uSubPanelPageClearGUI.h"

KX_DEFINE_DTI(uSubPanelPageClearGUI, uAppGUI, 0);

void uSubPanelPageClearGUI::refreshTouch(const cTouchBuffer* touch, bool enable) {
  if (mTouchLock) return;
  for (cSubPanelButtonTouch& t : mTouch) t.refresh(touch, enable);
}
