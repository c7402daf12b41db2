/*
 * Turns the held pad directions into an operation number and direction flags on each moveThird,
 * and lists two of its fields as properties.
 */
#include "game/special/uSubPanelMovieCtrlGUI.h"

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sAppPad.h"

KX_DEFINE_DTI(uSubPanelMovieCtrlGUI, uSubPanelBaseGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uSubPanelMovieCtrlGUI);

void uSubPanelMovieCtrlGUI::registerProperties(KxPropertyList* list) {
  uSubPanelBaseGUI::registerProperties(list);
  list->addField<KX_PROP_S32>("mOperate", this, &mOperate);
  list->addField<KX_PROP_BOOL>("mIsMoviePause", this, &mIsMoviePause);
}

void uSubPanelMovieCtrlGUI::moveThird() {
  const sAppPad::cPad* pad = sAppPad::getPlayerTable();
  auto on = [&](u32 e) { return pad && pad->isOn(e); };
  // The first held entry in this order wins: up and left together give 4. With no pad every test
  // fails and the value is 0.
  mOperate = on(PAD_UP) ? 4 : on(PAD_DOWN) ? 2 : on(PAD_LEFT) ? 1 : on(PAD_RIGHT) ? 3 : 0;
  mDirection = on(PAD_UP) || on(PAD_DOWN) || on(PAD_LEFT) || on(PAD_RIGHT);
  mNoDirection = !mDirection;
  moveAnimation();
}
