#pragma once
// The detective move panel: the places the player can move to.
// Not yet: its layout, routines and buttons; here it rests.
#include "game/court/uSubPanelBaseGUI.h"

class uIOSSubPanelDetecMoveGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uIOSSubPanelDetecMoveGUI)
 public:
  uIOSSubPanelDetecMoveGUI() = default;
  explicit uIOSSubPanelDetecMoveGUI(uSubPanelCtrlGUI* owner) : uSubPanelBaseGUI(owner, nullptr) {}
};
