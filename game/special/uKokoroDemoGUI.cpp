#include "game/special/uKokoroDemoGUI.h"

KX_DEFINE_DTI(uKokoroDemoGUI, uAppGUI, 0);

// Block: the step byte.
void uKokoroDemoGUI::saveState(cSaveBlock& out) const { out.putU8(0, mStep); }

bool uKokoroDemoGUI::checkState(const cSaveBlockView& in) { return in.room() >= SAVE_SIZE; }

bool uKokoroDemoGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mStep = in.getU8(0);
  return true;
}
