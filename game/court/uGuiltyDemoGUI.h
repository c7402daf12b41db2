#pragma once
// The guilty verdict demo.
// Not yet: its layout and timeline; it plays as every court demo does.
#include "game/court/uCourtDemoGUI.h"

class uGuiltyDemoGUI : public uCourtDemoGUI {
  KX_DECLARE_DTI(uGuiltyDemoGUI)
 public:
  uGuiltyDemoGUI() = default;
};
