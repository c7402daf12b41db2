#include "game/menu/uSaveDataGUI.h"

#include "game/menu/sAppSaveData.h"

KX_DEFINE_DTI(uSaveDataGUI, uAppGUI, 0);

void uSaveDataGUI::move() {
  uAppGUI::move();
  if (mDeleteSlot == NO_SLOT) return;
  if (sAppSaveData* save = sAppSaveData::get()) save->deleteSlot(mDeleteSlot);
  mDeleteSlot = NO_SLOT;
}

bool uSaveDataGUI::requestDeleteSlot(u32 slot, bool withMessage) {
  (void)withMessage;
  if (!isIdle() || slot >= sAppSaveData::SLOT_NUM) return false;
  mDeleteSlot = s32(slot);
  return true;
}
