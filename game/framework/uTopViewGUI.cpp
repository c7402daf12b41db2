#include "game/framework/uTopViewGUI.h"

KX_DEFINE_DTI(uTopViewGUI, uAppGUI, 0);

// Block: part 0's row and sequence as one 64-bit value, the row in the low half.
void uTopViewGUI::saveState(cSaveBlock& out) const { out.putU64(0, u64(u32(mRow)) | u64(u32(mSequence)) << 32); }

bool uTopViewGUI::checkState(const cSaveBlockView& in) { return in.room() >= SAVE_SIZE; }

bool uTopViewGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  const u64 state = in.getU64(0);
  mRow = s32(u32(state));
  mSequence = s32(u32(state >> 32));
  return true;
}
