#include "game/special/uSubPanelKokoroTouchGUI.h"

KX_DEFINE_DTI(uSubPanelKokoroTouchGUI, uSubPanelBaseGUI, 0);

void uSubPanelKokoroTouchGUI::saveState(cSaveBlock& out) const {
  getRoutineNo(out, 0);
  out.putS32(4, mTouchMode);
  out.putU8(8, mIsBlink);
}

bool uSubPanelKokoroTouchGUI::checkState(const cSaveBlockView& in) {
  const s32 mode = in.getS32(4);
  return in.room() >= SAVE_SIZE && mode >= 0 && mode < TOUCH_MODE_NUM;
}

void uSubPanelKokoroTouchGUI::loadState(const cSaveBlockView& in) {
  setRoutineNo(in, 0);
  mTouchMode = in.getS32(4);
  mIsBlink = in.getU8(8) != 0;
}
