#include "game/investigation/uInvestigationEffectGUI.h"

KX_DEFINE_DTI(uInvestigationEffectGUI, uAppGUI, 0);

void uInvestigationEffectGUI::setup() {
  uAppGUI::setup();
  setShown(false);
}

void uInvestigationEffectGUI::move() {
  uAppGUI::move();
  if (mPlaying) {
    mPlaying = false;
    setShown(false);
  }
}

void uInvestigationEffectGUI::play() {
  mPlaying = true;
  setShown(true);
}
