#pragma once
// The demo at the start of a trial day.
// Not yet: its layout and timeline; it plays as every court demo does.
#include "game/court/uCourtDemoGUI.h"

class uCourtInDemoGUI : public uCourtDemoGUI {
  KX_DECLARE_DTI(uCourtInDemoGUI)
 public:
  uCourtInDemoGUI() = default;
};
