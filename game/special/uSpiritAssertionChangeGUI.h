#pragma once
// The panel that changes a spirit-vision assertion.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uSpiritAssertionChangeGUI : public uAppGUI {
  KX_DECLARE_DTI(uSpiritAssertionChangeGUI)
 public:
  uSpiritAssertionChangeGUI() = default;
};
