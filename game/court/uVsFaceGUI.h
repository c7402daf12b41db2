#pragma once
// The face-off picture of two speakers.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uVsFaceGUI : public uAppGUI {
  KX_DECLARE_DTI(uVsFaceGUI)
 public:
  uVsFaceGUI() = default;
};
