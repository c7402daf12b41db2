#pragma once
// The title screen's main menu.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uIOSTitleMainGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSTitleMainGUI)
 public:
  uIOSTitleMainGUI() = default;
};
