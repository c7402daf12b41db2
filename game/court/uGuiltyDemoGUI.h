#pragma once
// The guilty verdict demo.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uGuiltyDemoGUI : public uAppGUI {
  KX_DECLARE_DTI(uGuiltyDemoGUI)
 public:
  uGuiltyDemoGUI() = default;
};
