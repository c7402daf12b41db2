#pragma once
// Still pictures over or inside the scene.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uEventcutGUI : public uAppGUI {
  KX_DECLARE_DTI(uEventcutGUI)
 public:
  uEventcutGUI() = default;
};
