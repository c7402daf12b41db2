#include "game/special/uSubPanelKokoroButtonGUI.h"

KX_DEFINE_DTI(uSubPanelKokoroButtonGUI, uSubPanelBaseGUI, 0);

void uSubPanelKokoroButtonGUI::setButtonDisable(u32 index, bool disable) {
  if (index >= BUTTON_NUM) return;
  if (disable)
    mDisableBits |= 1u << index;
  else
    mDisableBits &= ~(1u << index);
}

void uSubPanelKokoroButtonGUI::saveState(cSaveBlock& out) const {
  getRoutineNo(out, 0);
  out.putS32(4, mMode);
  out.putU32(8, mDisableBits);
}

void uSubPanelKokoroButtonGUI::loadState(const cSaveBlockView& in) {
  setRoutineNo(in, 0);
  mMode = in.getS32(4);
  mDisableBits = in.getU32(8);
}
