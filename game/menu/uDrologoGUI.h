#pragma once
// The developer logo screen.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uDrologoGUI : public uAppGUI {
  KX_DECLARE_DTI(uDrologoGUI)
 public:
  uDrologoGUI() = default;
};
