/*
 * Waits for the logo's sequence to end, requests a fade to black and removes the unit when the
 * fade is no longer busy, in two routines run from move.
 */
#include "game/menu/uDrovinLogoGUI.h"

#include "game/framework/sAppFade.h"

KX_DEFINE_DTI(uDrovinLogoGUI, uAppGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uDrovinLogoGUI);

void uDrovinLogoGUI::setup() {
  uAppGUI::setup();
  mRoutine.set(this, &uDrovinLogoGUI::waitLogoEnd, 0);
}

void uDrovinLogoGUI::move() {
  uAppGUI::move();
  mRoutine.run(this);
}

void uDrovinLogoGUI::waitLogoEnd() {
  if (!isSequenceEnd()) return;
  if (sAppFade* fade = sAppFade::get())
    if (uMasterFader* master = fade->mpMasterFader[APP_DISP_M].get())
      master->request(KxColor(0, 0, 0, 255), 0.0f, 1.0f, COVER_FRAMES);
  mRoutine.set(this, &uDrovinLogoGUI::waitFadeAndKill, 1);
}

void uDrovinLogoGUI::waitFadeAndKill() {
  const sAppFade* fade = sAppFade::get();
  // Without an sAppFade there is nothing to wait for, and the unit is killed straight away.
  if (fade && fade->isBusy()) return;
  kill();
}
