#pragma once
// The retry demo after a lost trial.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uRetryDemoGUI : public uAppGUI {
  KX_DECLARE_DTI(uRetryDemoGUI)
 public:
  uRetryDemoGUI() = default;
};
