#pragma once
// The common back button.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uBackBtnGUI : public uAppGUI {
  KX_DECLARE_DTI(uBackBtnGUI)
 public:
  uBackBtnGUI() = default;
};
