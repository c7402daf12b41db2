#pragma once
// The detective move panel: the places the player can move to, each a
// background number and the script value the move hands back, and the
// place under the cursor, which the script's menu reads after a decision.
// Not yet: its layout, names, pictures, touches and pad, and the opening's
// copy of the scenario's move list; the places are set by the caller, and
// the modes step through without animations.
#include "game/court/uSubPanelBaseGUI.h"

class uIOSSubPanelDetecMoveGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uIOSSubPanelDetecMoveGUI)
 public:
  static constexpr u32 PLACE_NUM = 8;
  enum : s32 { MODE_HIDDEN = 0, MODE_WAIT = 1, MODE_OPEN = 2, MODE_CLOSE = 3, MODE_DECIDE = 4, MODE_DECIDED = 5, MODE_NUM = 6 };

  struct Place {
    u8 mUsed = 0;
    u8 mIsCurrent = 0;
    s32 mBgNo = 0;
    s32 mValue = 0;
  };

  uIOSSubPanelDetecMoveGUI() = default;
  explicit uIOSSubPanelDetecMoveGUI(uSubPanelCtrlGUI* owner) : uSubPanelBaseGUI(owner, nullptr) {}

  void moveSecond() override;

  // A mode other than the current one starts from its first step.
  void setMode(s32 mode);
  // The place under the cursor; null when the cursor is on no used place.
  const Place* getChosenPlace() const;

  s32 mState = MODE_HIDDEN;
  Place mPlace[PLACE_NUM];
  s32 mCursor = 0;
};
