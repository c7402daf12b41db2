#include "game/court/uObjectionComboController.h"

KX_DEFINE_DTI(uObjectionComboController, uAppUnit, 0);

// Block: 1 (the controller exists), level s32, stage s32.
void uObjectionComboController::saveState(cSaveBlock& out) const {
  out.putU8(0, 1);
  out.putS32(4, mLevel);
  out.putS32(8, mStage);
}

bool uObjectionComboController::checkState(const cSaveBlockView& in) { return in.room() >= SAVE_SIZE; }

bool uObjectionComboController::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mLevel = in.getS32(4);
  mStage = in.getS32(8);
  return true;
}
