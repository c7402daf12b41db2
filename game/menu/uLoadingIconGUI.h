#pragma once
// The icon shown while data loads.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uLoadingIconGUI : public uAppGUI {
  KX_DECLARE_DTI(uLoadingIconGUI)
 public:
  uLoadingIconGUI() = default;
};
