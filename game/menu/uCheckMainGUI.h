#pragma once
// The start-up check screen.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uCheckMainGUI : public uAppGUI {
  KX_DECLARE_DTI(uCheckMainGUI)
 public:
  uCheckMainGUI() = default;
};
