#pragma once
// The save-data screen.
// Not yet: its layout, its screens and the storage requests; a slot delete
// is carried out on the GUI's next move: the slot's header emptied and the
// system file written.
#include "game/framework/uAppGUI.h"

class uSaveDataGUI : public uAppGUI {
  KX_DECLARE_DTI(uSaveDataGUI)
 public:
  static constexpr s32 NO_SLOT = -1;

  uSaveDataGUI() = default;
  void move() override;

  // Deletes a game slot, with the confirming message or without it.
  // Not yet: the message; a request while one runs is refused.
  bool requestDeleteSlot(u32 slot, bool withMessage);
  bool isIdle() const { return mDeleteSlot == NO_SLOT; }

 private:
  s32 mDeleteSlot = NO_SLOT;
};
