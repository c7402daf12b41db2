#pragma once
// The demo that opens the insight mode.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uInsightDemoGUI : public uAppGUI {
  KX_DECLARE_DTI(uInsightDemoGUI)
 public:
  uInsightDemoGUI() = default;
};
