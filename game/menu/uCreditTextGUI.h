#pragma once
// A page of credit text.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uCreditTextGUI : public uAppGUI {
  KX_DECLARE_DTI(uCreditTextGUI)
 public:
  uCreditTextGUI() = default;
};
