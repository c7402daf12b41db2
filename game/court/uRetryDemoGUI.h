#pragma once
// The retry demo after a lost trial.
// Not yet: its layout and timeline; it plays as every court demo does.
#include "game/court/uCourtDemoGUI.h"

class uRetryDemoGUI : public uCourtDemoGUI {
  KX_DECLARE_DTI(uRetryDemoGUI)
 public:
  uRetryDemoGUI() = default;
};
