/*
 * Shows the effect and plays its sound from play until the flow reaches FLOW_REST, where it is
 * stopped and hidden.
 */
#include "game/investigation/uInvestigationEffectGUI.h"

#include "engine/gui/rGUI.h"
#include "game/framework/sAppSound.h"

KX_DEFINE_DTI(uInvestigationEffectGUI, uAppGUI, 0);

void uInvestigationEffectGUI::setup() {
  setupPlay(false);
  setShown(false);
}

void uInvestigationEffectGUI::play() {
  // Stopping first makes a play during a running effect start over.
  setPlay(false);
  setPlay(true);
  setShown(true);
  if (sAppSound* sound = sAppSound::get()) sound->playSe(SE_KIND, SE_NO);
}

void uInvestigationEffectGUI::onFlowChanged(const nGUI::FlowInfo* now, const nGUI::FlowInfo* old) {
  uAppGUI::onFlowChanged(now, old);
  if (!now || now->mId != FLOW_REST) return;
  setPlay(false);
  setShown(false);
}
