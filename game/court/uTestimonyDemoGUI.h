#pragma once
// The demo that opens a testimony.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uTestimonyDemoGUI : public uAppGUI {
  KX_DECLARE_DTI(uTestimonyDemoGUI)
 public:
  uTestimonyDemoGUI() = default;
};
