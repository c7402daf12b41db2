#pragma once
// The demo that opens a cross-examination.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uExamineDemoGUI : public uAppGUI {
  KX_DECLARE_DTI(uExamineDemoGUI)
 public:
  uExamineDemoGUI() = default;
};
