#include "game/investigation/uInvestigationEvidenceGUI.h"

KX_DEFINE_DTI(uInvestigationEvidenceGUI, uAppGUI, 0);

void uInvestigationEvidenceGUI::setup() {
  uAppGUI::setup();
  setShown(false);
}

void uInvestigationEvidenceGUI::open() {
  setShown(true);
  mState = STATE_MAIN;
}

void uInvestigationEvidenceGUI::close() {
  setShown(false);
  mState = STATE_CLOSED;
}
