#pragma once
// The sub-panel controller: the touch panel layer under the text, moved
// from state to state on request.
// Not yet: the panels' creation by state and their states' work; a state
// change here only takes its period. The page-clear panel and the
// panel-button GUI are handed to it.
#include "engine/framework/cUnitRef.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelPageClearGUI.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppGUI.h"
#include "game/investigation/uInvestigationGUI.h"

class uSubPanelCtrlGUI : public uAppGUI {
  KX_DECLARE_DTI(uSubPanelCtrlGUI)
 public:
  // Bits of mArrowFlag: the panel's two backlog scroll arrows.
  enum : u32 { ARROW_UP = 0x80, ARROW_DOWN = 0x100 };

  // Bits of mEventFlag[0] that the scenario code reads.
  enum : u32 {
    EVENT_PRESENT = 0x8,
    EVENT_CANCEL = 0x10,
    EVENT_ANSWER = 0x20,
    EVENT_COURT_PRESENT = 0x40,
    EVENT_COMBO = 0x40000,
  };
  // Bits of mEventFlag[1].
  enum : u32 { EVENT1_BACK = 0x2 };
  enum : s32 { STATE_NONE = 0, STATE_PLAIN = 1 };
  // Frames a state change takes.
  static constexpr f32 STATE_CHANGE_FRAMES = 2.0f;

  uSubPanelCtrlGUI() = default;

  void move() override;
  // Asks for the next state; asking for the current one (other than 0) does
  // nothing. The new state's panel starts with no events; the plain layer
  // shows its buttons ready again.
  void setState(s32 state) {
    if (state == mState && mState != 0) return;
    mState = state;
    mStateProc = 1;
    mStateTime = 0.0f;
    mEventFlag[0] = mEventFlag[1] = 0;
    if (state == STATE_PLAIN)
      if (uSubPanelButtonGUI* buttons = getButtonGUI()) buttons->readyButtons();
  }
  bool isBusy() const;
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
  // The investigation GUI of the examining states; null outside them.
  uInvestigationGUI* getInvestigationGUI() const { return mpInvestigationGUI.get(); }
  void setInvestigationGUI(uInvestigationGUI* gui) { mpInvestigationGUI = gui; }

  s32 mState = 0;
  u32 mStateProc = 0;  // not 0 while a state change runs
  f32 mStateTime = 0.0f;
  u8 mLock = 0;  // while set the panels take no input
  u32 mEventFlag[2] = {};
  u32 mArrowFlag = 0;
  cUnitRef<uSubPanelPageClearGUI> mpPageClearGUI;
  cUnitRef<uSubPanelButtonGUI> mpButtonGUI;
  cUnitRef<uInvestigationGUI> mpInvestigationGUI;
  // How the court record opens for presenting (tab and list), and the items
  // a received-item state shows.
  s32 mCourtOpenTab = 0;
  s32 mCourtOpenList = 0;
  s32 mEvidenceID = 0;
  s32 mNewEvidenceID = 0;

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 2496;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);
  static constexpr s32 STATE_NUM = 68;
};
