#pragma once
// The psycho display.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uPsychoGUI : public uAppGUI {
  KX_DECLARE_DTI(uPsychoGUI)
 public:
  uPsychoGUI() = default;
};
