#pragma once
// The save and load panel.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uSaveLoadGUI : public uAppGUI {
  KX_DECLARE_DTI(uSaveLoadGUI)
 public:
  uSaveLoadGUI() = default;
};
