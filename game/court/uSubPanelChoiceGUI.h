#pragma once
// The choice panel of the sub panel: the answers the player picks from.
// Not yet: its layout, routines and buttons; here it rests, takes no touch
// and keeps its routine number in its block.
#include "game/court/uSubPanelBaseGUI.h"

class cTouchBuffer;

class uSubPanelChoiceGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uSubPanelChoiceGUI)
 public:
  static constexpr u32 SAVE_SIZE = 112;

  uSubPanelChoiceGUI() = default;
  explicit uSubPanelChoiceGUI(uSubPanelCtrlGUI* owner) : uSubPanelBaseGUI(owner, nullptr) {}

  void refreshTouch(const cTouchBuffer* touch, bool enable) { (void)touch, (void)enable; }
  void saveState(cSaveBlock& out) const { getRoutineNo(out, 0); }
  void loadState(const cSaveBlockView& in) { setRoutineNo(in, 0); }
};
