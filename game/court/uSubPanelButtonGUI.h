#pragma once
// The panel-button GUI of the sub panel: the row of panel buttons (court
// record, backlog, consult and the rest) and the testimony's press and
// present buttons.
// Not yet: the buttons' layout and pictures; here each button is its kind,
// state, request value, animation and press states and touch area.
#include "game/court/cSubPanelRectButton.h"
#include "game/court/cSubPanelButtonTouch.h"
#include "game/framework/uAppGUI.h"

class uSubPanelButtonGUI : public uAppGUI {
  KX_DECLARE_DTI(uSubPanelButtonGUI)
 public:
  static constexpr u32 BUTTON_NUM = 8;
  // The testimony's press and present buttons beside the row.
  static constexpr u32 EXTRA_BUTTON_NUM = 2;

  uSubPanelButtonGUI();

  void move() override;
  void refreshTouch(const cTouchBuffer* touch, bool enable);
  // Any panel button held or newly touched.
  bool isAnyButtonTouched() const;
  bool isAnyButtonTapRelease() const;
  // The button of a kind; null when no button has it.
  cSubPanelRectButton* getButton(s32 kind);
  // Gives the first free row button the kind (the extra buttons have theirs),
  // taking up a further row slot when none is free.
  void setButtonKind(s32 kind);
  bool isBusy() const;
  // Buttons whose animation ended take input again.
  void readyButtons();

  cSubPanelButtonTouch mTouch[BUTTON_NUM];
  u32 mButtonNum = 0;  // buttons in use
  cSubPanelRectButton mButton[BUTTON_NUM];
  cSubPanelRectButton mExtraButton[EXTRA_BUTTON_NUM];
  // The script asks for the extra part beside the states that always show it.
  bool mExtraShown = false;
};
