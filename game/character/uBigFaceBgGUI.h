#pragma once
// The background behind a close-up face.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uBigFaceBgGUI : public uAppGUI {
  KX_DECLARE_DTI(uBigFaceBgGUI)
 public:
  uBigFaceBgGUI() = default;
};
