#include "game/court/uSubPanelCtrlGUI.h"

#include "engine/framework/sAppTouch.h"
#include "game/framework/sAppFade.h"
#include "game/script/nScriptScenario.h"

KX_DEFINE_DTI(uSubPanelCtrlGUI, uAppGUI, 0);

bool uSubPanelCtrlGUI::isInputEnable() const {
  const sAppFade* fade = sAppFade::get();
  if (fade && fade->isBusy()) return false;
  return nScriptScenario::getState() == 1;
}

void uSubPanelCtrlGUI::refreshTouch() {
  const sAppTouch* touch = sAppTouch::get();
  const cTouchBuffer* current = touch ? touch->getCurrent() : nullptr;
  const bool enable = isInputEnable();
  if (uSubPanelPageClearGUI* p = getPageClearGUI()) p->refreshTouch(current, enable);
  if (uSubPanelButtonGUI* b = getButtonGUI()) b->refreshTouch(current, enable);
}
