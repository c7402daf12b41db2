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

// Block: the shown byte.
void uMentalGaugeGUI::saveState(cSaveBlock& out) const { out.putU8(0, mShown ? 1 : 0); }

bool uMentalGaugeGUI::checkState(const cSaveBlockView& in) { return in.room() >= SAVE_SIZE; }

bool uMentalGaugeGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mShown = in.getU8(0) != 0;
  return true;
}
