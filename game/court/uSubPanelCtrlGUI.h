#pragma once
// The sub-panel controller: the touch panel layer under the text, moved
// from state to state on request.
// Not yet: the panels, their states' work and the busy test of the layer.
#include "game/framework/uAppGUI.h"

class uSubPanelCtrlGUI : public uAppGUI {
  KX_DECLARE_DTI(uSubPanelCtrlGUI)
 public:
  uSubPanelCtrlGUI() = default;

  // Asks for the next state; asking for the current one (other than 0) does nothing.
  void setState(s32 state) {
    if (state == mState && mState != 0) return;
    mState = state;
  }
  bool isBusy() const { return false; }

  s32 mState = 0;
  u32 mStateProc = 0;  // not 0 while a state change runs
};
