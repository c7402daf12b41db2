#pragma once
// The opening demo of the emotion scope.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uKokoroDemoGUI : public uAppGUI {
  KX_DECLARE_DTI(uKokoroDemoGUI)
 public:
  uKokoroDemoGUI() = default;
};
