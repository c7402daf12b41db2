#include "game/special/uPsychoGUI.h"

KX_DEFINE_DTI(uPsychoGUI, uAppGUI, 0);

// Block: lock count s32.
void uPsychoGUI::saveState(cSaveBlock& out) const { out.putS32(0, mLockCount); }

bool uPsychoGUI::checkState(const cSaveBlockView& in) { return in.room() >= SAVE_SIZE; }

bool uPsychoGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mLockCount = in.getS32(0);
  return true;
}

bool uPsychoGUI::isRestoring(const cSaveBlockView&) const { return false; }
