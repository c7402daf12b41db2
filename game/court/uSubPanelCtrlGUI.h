#pragma once
// The sub-panel controller: the touch panel layer under the text, moved
// from state to state on request.
// Not yet: the panels' creation by state, their states' work and the busy
// test of the layer; the page-clear panel and the panel-button GUI are
// handed to it.
#include "engine/framework/cUnitRef.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelPageClearGUI.h"
#include "game/framework/uAppGUI.h"

class uSubPanelCtrlGUI : public uAppGUI {
  KX_DECLARE_DTI(uSubPanelCtrlGUI)
 public:
  // Bits of mArrowFlag: the panel's two backlog scroll arrows.
  enum : u32 { ARROW_UP = 0x80, ARROW_DOWN = 0x100 };

  uSubPanelCtrlGUI() = default;

  // Asks for the next state; asking for the current one (other than 0) does nothing.
  void setState(s32 state) {
    if (state == mState && mState != 0) return;
    mState = state;
  }
  bool isBusy() const { return false; }
  bool isStateChanging() const { return mStateProc != 0; }
  // No screen fade runs and the scenario runs.
  bool isInputEnable() const;
  // This frame's touch into the panels' touch buttons; the message input
  // calls it first each frame.
  void refreshTouch();
  // Not yet: the button's two forms by orientation and state; counted.
  void updateCourtRecordButton() { ++mCourtRecordButtonUpdates; }
  u32 mCourtRecordButtonUpdates = 0;

  uSubPanelPageClearGUI* getPageClearGUI() const { return mpPageClearGUI.get(); }
  uSubPanelButtonGUI* getButtonGUI() const { return mpButtonGUI.get(); }

  s32 mState = 0;
  u32 mStateProc = 0;  // not 0 while a state change runs
  u8 mLock = 0;
  u32 mArrowFlag = 0;
  cUnitRef<uSubPanelPageClearGUI> mpPageClearGUI;
  cUnitRef<uSubPanelButtonGUI> mpButtonGUI;
};
