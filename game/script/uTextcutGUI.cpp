#include "game/script/uTextcutGUI.h"

KX_DEFINE_DTI(uTextcutGUI, uAppGUI, 0);

// Block: layer 0's row.
void uTextcutGUI::saveState(cSaveBlock& out) const { out.putS32(0, mShownRow); }

bool uTextcutGUI::checkState(const cSaveBlockView& in) {
  const s32 row = in.getS32(0);
  return in.room() >= SAVE_SIZE && row >= -1 && row < ROW_NUM;
}

bool uTextcutGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mShownRow = in.getS32(0);
  return true;
}
