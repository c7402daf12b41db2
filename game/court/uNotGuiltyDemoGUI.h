#pragma once
// The not-guilty verdict demo.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uNotGuiltyDemoGUI : public uAppGUI {
  KX_DECLARE_DTI(uNotGuiltyDemoGUI)
 public:
  uNotGuiltyDemoGUI() = default;
};
