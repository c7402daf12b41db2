#pragma once
// The testimony banner and statement marks.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uTestimonyGUI : public uAppGUI {
  KX_DECLARE_DTI(uTestimonyGUI)
 public:
  uTestimonyGUI() = default;
};
