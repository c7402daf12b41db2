#pragma once
// The emotion-scope button panel: its mode picks the look, and each of its
// buttons can be disabled.
// Not yet: its layout and routines; the mode, the disabled buttons and the
// routine number are kept and saved.
#include "game/court/uSubPanelBaseGUI.h"

class uSubPanelKokoroButtonGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uSubPanelKokoroButtonGUI)
 public:
  static constexpr u32 SAVE_SIZE = 12;
  static constexpr u32 BUTTON_NUM = 32;

  uSubPanelKokoroButtonGUI() = default;
  explicit uSubPanelKokoroButtonGUI(uSubPanelCtrlGUI* owner) : uSubPanelBaseGUI(owner, nullptr) {}

  s32 getMode() const { return mMode; }
  // 0 off, 1 one look, other values another; the routine starts over.
  void setMode(s32 mode) {
    mMode = mode;
    mRoutineNo = 0;
  }
  void setButtonDisable(u32 index, bool disable);
  bool isButtonDisable(u32 index) const { return index < BUTTON_NUM && (mDisableBits >> index & 1u); }

  // Block: routine number, mode, disabled-button bits.
  void saveState(cSaveBlock& out) const;
  void loadState(const cSaveBlockView& in);

  s32 mMode = 0;
  u32 mDisableBits = 0;
};
