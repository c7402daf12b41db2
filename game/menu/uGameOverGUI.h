#pragma once
// The game-over screen.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uGameOverGUI : public uAppGUI {
  KX_DECLARE_DTI(uGameOverGUI)
 public:
  uGameOverGUI() = default;
};
