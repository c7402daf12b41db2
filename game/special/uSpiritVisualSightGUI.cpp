/*
 * Finds two layout instances, hides the layout and then counts passes: each move runs moveCount,
 * while a missing instance clears both pointers and kills the unit in setup.
 */
#include "game/special/uSpiritVisualSightGUI.h"

KX_DEFINE_DTI(uSpiritVisualSightGUI, uAppGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uSpiritVisualSightGUI);

void uSpiritVisualSightGUI::setup() {
  uAppGUI::setup();
  mpSight = findLayoutInstance<cGUIInstance>(INST_SIGHT);
  mpFrame = findLayoutInstance<cGUIInstance>(INST_FRAME);
  if (!mpSight || !mpFrame) {
    mpSight = mpFrame = nullptr;
    kill();
    return;
  }
  setShown(false);
  mRoutine.set(this, &uSpiritVisualSightGUI::moveCount, 0);
}

void uSpiritVisualSightGUI::move() {
  uAppGUI::move();
  mRoutine.run(this);
}
