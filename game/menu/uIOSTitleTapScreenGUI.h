#pragma once
// The title screen's tap prompt.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uIOSTitleTapScreenGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSTitleTapScreenGUI)
 public:
  uIOSTitleTapScreenGUI() = default;
};
