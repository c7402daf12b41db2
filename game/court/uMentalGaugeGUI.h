#pragma once
// The life gauge.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"
#include "game/framework/cSaveBlock.h"

class uMentalGaugeGUI : public uAppGUI {
  KX_DECLARE_DTI(uMentalGaugeGUI)
 public:
  uMentalGaugeGUI() = default;

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 12;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

  u8 mAppeared = 0;  // the gauge is on the screen
};
