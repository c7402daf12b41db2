#pragma once
// The extras page of event cuts.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uIOSExtraEvtcutGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSExtraEvtcutGUI)
 public:
  uIOSExtraEvtcutGUI() = default;
};
