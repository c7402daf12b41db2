#pragma once
// The demo at the start of a trial day.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uCourtInDemoGUI : public uAppGUI {
  KX_DECLARE_DTI(uCourtInDemoGUI)
 public:
  uCourtInDemoGUI() = default;
};
