/*
 * Sets up a cursor layout that starts hidden and whose routine merely counts frames in mRno,
 * leaving others to drive the cursor instance.
 */
#include "game/special/uSpiritSenseCursorGUI.h"

#include "engine/gui/cGUIInstance.h"

KX_DEFINE_DTI(uSpiritSenseCursorGUI, uAppGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uSpiritSenseCursorGUI);

void uSpiritSenseCursorGUI::setup() {
  uAppGUI::setup();
  setPriority(PRIORITY);
  if (auto* base = findLayoutInstance<cGUIInstNull>(INST_BASE)) base->setDrawPass(BASE_DRAW_PASS);
  mpCursor = findLayoutInstance<cGUIInstAnimation>(INST_CURSOR);
  // The unit is hidden as well, so showing it later still leaves the cursor out of sight.
  if (mpCursor) mpCursor->setSequenceId(SEQ_HIDDEN);
  setShown(false);
  getAnimMgr().setup(this, WATCH_SLOTS);
  mRoutine.set(this, &uSpiritSenseCursorGUI::moveCount, 0);
}

void uSpiritSenseCursorGUI::move() {
  uAppGUI::move();
  mRoutine.run(this);
}
