#pragma once
// The spirit-vision investigation cursor. Here it is its layout only; its
// cursor routines come with the spirit-vision investigation.
#include "game/framework/uAppGUI.h"

class uSpiritVisualCursorGUI : public uAppGUI {
  KX_DECLARE_DTI(uSpiritVisualCursorGUI)
 public:
  static constexpr const char* LAYOUT = "UI\\3_mg\\37_sp\\sp_invest_cursor";
  uSpiritVisualCursorGUI() { setGUIPath(LAYOUT); }
};
