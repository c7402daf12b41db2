#include "game/court/uTestimonyGUI.h"

KX_DEFINE_DTI(uTestimonyGUI, uAppGUI, 0);

// Block: the banner shown s32.
void uTestimonyGUI::saveState(cSaveBlock& out) const { out.putS32(0, mBanner); }

bool uTestimonyGUI::checkState(const cSaveBlockView& in) {
  const s32 banner = in.getS32(0);
  return in.room() >= SAVE_SIZE && banner >= -1 && banner <= 2;
}

bool uTestimonyGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mBanner = in.getS32(0);
  return true;
}
