/*
 * Runs a sub panel that starts hidden and keeps a separate cursor unit beside it. setup() spawns
 * the cursor and looks up one variable and one instance, move() steps the routine control after
 * the base move, and kill() takes the cursor down before the panel itself.
 */
#include "game/court/uSubPanelVisualSelectGUI.h"

#include "engine/gui/cGUIInstance.h"
#include "engine/gui/cGUIVariable.h"
#include "game/framework/sAppUnit.h"

KX_DEFINE_DTI(uSubPanelVisualSelectGUI, uSubPanelBaseGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uSubPanelVisualSelectGUI);

void uSubPanelVisualSelectGUI::registerProperties(KxPropertyList* list) {
  uSubPanelBaseGUI::registerProperties(list);
}

void uSubPanelVisualSelectGUI::setup() {
  uSubPanelBaseGUI::setup();
  setPlay(false);
  setShown(false);
  if (sAppUnit* units = sAppUnit::get()) {
    auto* cursor = new uSpiritVisualCursorGUI;
    // Set only once the unit manager accepts the cursor, so the reference stays empty after a
    // refusal and kill() skips it.
    if (units->addUnit(cursor, sAppUnit::LINE_GUI_01, CURSOR_GROUPS))
      mpCursorGUI.setUnit(cursor);
  }
  mpVar1 = getVarPointer<cGUIVariable>(1);
  mpInst4 = getInstance(4);
  if (!mpInst4)
    nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n", "cGUIInstance", 4);
  // Without its variable or instance the panel has nothing to work on.
  if (!mpVar1 || !mpInst4) {
    // kill() also removes the cursor spawned above.
    kill();
    return;
  }
  mpInst4->setMouseReaction(true);
  mRoutine.clear();
  mRoutine.mDelay = 0;
}

void uSubPanelVisualSelectGUI::move() {
  uAppGUI::move();
  mRoutine.run(this);
}

void uSubPanelVisualSelectGUI::kill() {
  if (uSpiritVisualCursorGUI* cursor = mpCursorGUI.get()) {
    cursor->kill();
    mpCursorGUI.setUnit(nullptr);
  }
  uSubPanelBaseGUI::kill();
}
