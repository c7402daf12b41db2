#pragma once
// The frame around the 5:3 game picture.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uScreenFrameGUI : public uAppGUI {
  KX_DECLARE_DTI(uScreenFrameGUI)
 public:
  uScreenFrameGUI() = default;
};
