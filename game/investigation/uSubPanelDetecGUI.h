#pragma once
// The detective-part panel: the parts of an investigation the player picks.
// Not yet: its layout, routines and buttons; here it rests, takes no touch
// and keeps its routine number in its block.
#include "game/court/uSubPanelBaseGUI.h"

class cTouchBuffer;

class uSubPanelDetecGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uSubPanelDetecGUI)
 public:
  static constexpr u32 SAVE_SIZE = 192;

  uSubPanelDetecGUI() = default;
  explicit uSubPanelDetecGUI(uSubPanelCtrlGUI* owner) : uSubPanelBaseGUI(owner, nullptr) {}

  void refreshTouch(const cTouchBuffer* touch, bool enable) { (void)touch, (void)enable; }
  void saveState(cSaveBlock& out) const { getRoutineNo(out, 0); }
  void loadState(const cSaveBlockView& in) { setRoutineNo(in, 0); }
};
