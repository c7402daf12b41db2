#pragma once
// The top view: a map of the place seen from above.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uTopViewGUI : public uAppGUI {
  KX_DECLARE_DTI(uTopViewGUI)
 public:
  uTopViewGUI() = default;
};
