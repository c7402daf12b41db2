/*
 * Answers the detective menu's questions by going from the unit hub to the sub-panel controller
 * and on to the panel concerned. The path is walked again on each call and no panel pointer is
 * kept, so a controller or panel may come and go between calls.
 */
#include "game/script/cDetectivePanelLink.h"

#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppUnit.h"

namespace {

cDetectivePanelLink gPanels;
// Borrowed, not owned: whoever installs a link keeps it alive until set() replaces it or puts null
// back.
cDetectivePanelLink* gInstalled = nullptr;

constexpr s32 kResetButtonKind = 4;
// The steady process of a command button, as the controller's decide
// routines give it.
constexpr s32 kSteady = 6;

uSubPanelCtrlGUI* controller() {
  sAppUnit* units = sAppUnit::get();
  // Existence is asked first, and the pointer behind the handle may still be null, so every caller
  // tests the result.
  return units && units->isExistSubPanelCtrlGUI() ? units->getSubPanelCtrlGUI().get() : nullptr;
}
uSubPanelTopicGUI* topic() {
  const uSubPanelCtrlGUI* c = controller();
  return c ? c->getTopicGUI() : nullptr;
}
const uIOSSubPanelDetecMoveGUI::Place* chosenPlace() {
  const uSubPanelCtrlGUI* c = controller();
  const uIOSSubPanelDetecMoveGUI* move = c ? c->getDetecMoveGUI() : nullptr;
  return move ? move->getChosenPlace() : nullptr;
}

}  // namespace

cDetectivePanelLink* cDetectivePanelLink::get() { return gInstalled ? gInstalled : &gPanels; }
void cDetectivePanelLink::set(cDetectivePanelLink* link) { gInstalled = link; }

void cDetectivePanelLink::setTopicMode(s32 mode) {
  // A negative mode is dropped, since the cast would turn -1 into 4294967295.
  if (uSubPanelTopicGUI* t = topic(); t && mode >= 0) t->setMode(u32(mode));
}
bool cDetectivePanelLink::isTopicBusy() const {
  const uSubPanelTopicGUI* t = topic();
  return t && t->isBusy();
}
s32 cDetectivePanelLink::getTopicNo() const {
  const uSubPanelTopicGUI* t = topic();
  return t ? t->getTopicNo() : -1;
}
s32 cDetectivePanelLink::getTopicLabel() const {
  const uSubPanelTopicGUI* t = topic();
  // The empty label is 0, whereas the empty topic number is -1, so only the number tells that
  // nothing is chosen.
  return t ? t->getTopicLabel() : 0;
}
s32 cDetectivePanelLink::getMoveLayoutNo() const {
  const uIOSSubPanelDetecMoveGUI::Place* p = chosenPlace();
  return p ? p->mBgNo : -1;
}
s32 cDetectivePanelLink::getMoveBgScript() const {
  const uIOSSubPanelDetecMoveGUI::Place* p = chosenPlace();
  // 0 stands for no destination here, so callers tell a missing choice by the layout number.
  return p ? p->mValue : 0;
}
void cDetectivePanelLink::setRememberedButton(s32 button) {
  const uSubPanelCtrlGUI* c = controller();
  if (uSubPanelDetecGUI* d = c ? c->getDetecGUI() : nullptr) d->setRememberedButton(button);
}
void cDetectivePanelLink::resetDtcPanel() {
  uSubPanelCtrlGUI* c = controller();
  // The two resets below are independent: a missing detective panel does not keep the button from
  // being reset.
  if (!c) return;
  if (uSubPanelDetecGUI* d = c->getDetecGUI()) d->mRno = 0;
  if (uSubPanelButtonGUI* buttons = c->getButtonGUI())
    if (cSubPanelButton* b = buttons->getButton(kResetButtonKind)) b->mProc = kSteady;
}
