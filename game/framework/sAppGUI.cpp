#include "game/framework/sAppGUI.h"

#include "engine/core/sResource.h"
#include "engine/gui/rGUI.h"

KX_DEFINE_DTI(sAppGUI, sGUI, 0);
KX_DEFINE_DTI(uAppGUI, uGUI, 0);

void uAppGUI::setup() {
  uGUI::setup();
  // The game's GUIs draw in view 2.
  setDrawView(4);
  setDrawMode(1);
  sResource* manager = sResource::get();
  if (!manager || !mpLayoutPath[0]) return;
  cResource* layout = manager->requestResource(&rGUI::DTI, mpLayoutPath, sResource::REQUEST_NOW);
  if (!layout) return;
  setResource(layout);
  // The unit holds its own reference.
  manager->releaseResource(layout);
  setPlay(true);
}
