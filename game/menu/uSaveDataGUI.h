#pragma once
// The save-data screen.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uSaveDataGUI : public uAppGUI {
  KX_DECLARE_DTI(uSaveDataGUI)
 public:
  uSaveDataGUI() = default;
};
