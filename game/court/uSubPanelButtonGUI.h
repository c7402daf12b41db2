#pragma once
// The panel-button GUI of the sub panel: the row of panel buttons (court
// record, backlog, consult and the rest).
// Not yet: the buttons' kinds, animation and press states and their layout;
// here each button is only its touch area.
#include "game/court/cSubPanelButtonTouch.h"
#include "game/framework/uAppGUI.h"

class uSubPanelButtonGUI : public uAppGUI {
  KX_DECLARE_DTI(uSubPanelButtonGUI)
 public:
  static constexpr u32 BUTTON_NUM = 8;

  uSubPanelButtonGUI() = default;

  void refreshTouch(const cTouchBuffer* touch, bool enable);
  // Any panel button held or newly touched.
  bool isAnyButtonTouched() const;
  bool isAnyButtonTapRelease() const;

  cSubPanelButtonTouch mTouch[BUTTON_NUM];
  u32 mButtonNum = 0;  // buttons in use
};
