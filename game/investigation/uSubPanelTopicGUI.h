#pragma once
// The talk-topic panel: the topics the player asks about.
// Not yet: its layout, routines and buttons; here it rests, takes no touch
// and keeps its routine number in its block.
#include "game/court/uSubPanelBaseGUI.h"

class cTouchBuffer;

class uSubPanelTopicGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uSubPanelTopicGUI)
 public:
  static constexpr u32 SAVE_SIZE = 224;

  uSubPanelTopicGUI() = default;
  explicit uSubPanelTopicGUI(uSubPanelCtrlGUI* owner) : uSubPanelBaseGUI(owner, nullptr) {}

  void refreshTouch(const cTouchBuffer* touch, bool enable) { (void)touch, (void)enable; }
  void saveState(cSaveBlock& out) const { getRoutineNo(out, 0); }
  void loadState(const cSaveBlockView& in) { setRoutineNo(in, 0); }
};
