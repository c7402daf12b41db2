/*
 * After the base GUI's own frame it runs a routine that does nothing, so just the layout shows.
 */
#include "game/special/uSpiritBGGUI.h"

KX_DEFINE_DTI(uSpiritBGGUI, uAppGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uSpiritBGGUI);

void uSpiritBGGUI::setup() {
  uAppGUI::setup();
  mRoutine.set(this, &uSpiritBGGUI::moveNone, 0);
}

void uSpiritBGGUI::move() {
  uAppGUI::move();
  mRoutine.run(this);
}
