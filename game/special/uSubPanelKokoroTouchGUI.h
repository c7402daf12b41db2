#pragma once
// The emotion-scope touch panel: the area the player touches while the scope
// runs, in one of four touch modes, optionally blinking in the controller's
// colour.
// Not yet: its layout, grid and marker sequences; the mode, the touch bits,
// the blink and the routine number are kept and saved.
#include "game/court/uSubPanelBaseGUI.h"

class uSubPanelKokoroTouchGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uSubPanelKokoroTouchGUI)
 public:
  static constexpr u32 SAVE_SIZE = 12;
  static constexpr s32 TOUCH_MODE_NUM = 4;
  // Bits of mTouchBit the controller reads.
  enum : u32 { TOUCH_HIT = 0x2, TOUCH_OFF = 0x10 };

  uSubPanelKokoroTouchGUI() = default;
  explicit uSubPanelKokoroTouchGUI(uSubPanelCtrlGUI* owner) : uSubPanelBaseGUI(owner, nullptr) {}

  // 0-3; 2 and 3 play the grid and marker looks. Others are refused.
  void setTouchMode(s32 mode) {
    if (mode >= 0 && mode < TOUCH_MODE_NUM) mTouchMode = mode;
  }
  s32 getTouchMode() const { return mTouchMode; }
  void setBlink(bool on) { mIsBlink = on; }
  bool isBlink() const { return mIsBlink; }

  // Block: routine number, touch mode, blink.
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  void loadState(const cSaveBlockView& in);

  s32 mTouchMode = 0;
  u32 mTouchBit = 0;
  bool mIsBlink = false;
};
