#include "game/framework/uSkipGUI.h"

KX_DEFINE_DTI(uSkipGUI, uAppGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uSkipGUI);

void uSkipGUI::move() {
  uAppGUI::move();
  mRoutine.run(this);
}
