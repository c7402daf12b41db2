#pragma once
// The title screen.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uIOSTitleGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSTitleGUI)
 public:
  uIOSTitleGUI() = default;
};
