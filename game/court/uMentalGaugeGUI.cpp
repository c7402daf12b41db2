#include "game/court/uMentalGaugeGUI.h"

KX_DEFINE_DTI(uMentalGaugeGUI, uAppGUI, 0);

// Block: the appeared byte.
void uMentalGaugeGUI::saveState(cSaveBlock& out) const { out.putU8(0, mAppeared); }

bool uMentalGaugeGUI::checkState(const cSaveBlockView& in) { return in.room() >= SAVE_SIZE; }

bool uMentalGaugeGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mAppeared = in.getU8(0) ? 1 : 0;
  return true;
}
