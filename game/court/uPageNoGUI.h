#pragma once
// The page number GUI of the sub display.
// Not yet: its layout and numbers; here it only exists on its line.
#include "game/framework/uAppGUI.h"

class uPageNoGUI : public uAppGUI {
  KX_DECLARE_DTI(uPageNoGUI)
 public:
  uPageNoGUI() = default;
};
