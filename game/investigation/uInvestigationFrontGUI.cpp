#include "game/investigation/uInvestigationFrontGUI.h"

KX_DEFINE_DTI(uInvestigationFrontGUI, uAppGUI, 0);

void uInvestigationFrontGUI::setup() {
  uAppGUI::setup();
  setShown(false);
}

void uInvestigationFrontGUI::move() {
  uAppGUI::move();
  if (mState == STATE_OPENING) mState = STATE_MAIN;
}

void uInvestigationFrontGUI::open() {
  setShown(true);
  mKeep = false;
  mState = STATE_OPENING;
}

void uInvestigationFrontGUI::close(bool keep) {
  setShown(false);
  mKeep = keep;
  mState = STATE_IDLE;
}
