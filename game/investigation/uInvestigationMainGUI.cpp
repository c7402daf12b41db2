#include "game/investigation/uInvestigationMainGUI.h"

KX_DEFINE_DTI(uInvestigationMainGUI, uAppGUI, 0);

void uInvestigationMainGUI::setup() {
  uAppGUI::setup();
  setShown(false);
}
