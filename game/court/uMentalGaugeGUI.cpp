#include "game/court/uMentalGaugeGUI.h"

KX_DEFINE_DTI(uMentalGaugeGUI, uAppGUI, 0);

void uMentalGaugeGUI::move() {
  uAppGUI::move();
  if (mBusyTime > 0.0f) mBusyTime = mBusyTime > getDeltaTime() ? mBusyTime - getDeltaTime() : 0.0f;
}

void uMentalGaugeGUI::appear() {
  if (mShown) return;
  mShown = true;
  mBusyTime = MOVE_FRAMES;
}

void uMentalGaugeGUI::disappear() {
  if (!mShown) return;
  mShown = false;
  mBusyTime = MOVE_FRAMES;
}
