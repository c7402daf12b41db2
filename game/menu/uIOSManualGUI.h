#pragma once
// The manual pages.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uIOSManualGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSManualGUI)
 public:
  uIOSManualGUI() = default;
};
