#pragma once
// The opening demo of the emotion scope.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"
#include "game/framework/cSaveBlock.h"

class uKokoroDemoGUI : public uAppGUI {
  KX_DECLARE_DTI(uKokoroDemoGUI)
 public:
  uKokoroDemoGUI() = default;

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 32;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

  u8 mStep = 0;  // the routine step, 0 idle
};
