#pragma once
// The system message window.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uSysMsgGUI : public uAppGUI {
  KX_DECLARE_DTI(uSysMsgGUI)
 public:
  uSysMsgGUI() = default;
};
