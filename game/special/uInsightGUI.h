#pragma once
// The insight mode panel.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uInsightGUI : public uAppGUI {
  KX_DECLARE_DTI(uInsightGUI)
 public:
  uInsightGUI() = default;
};
