#pragma once
// The extras index.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uIOSExtraIndexGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSExtraIndexGUI)
 public:
  uIOSExtraIndexGUI() = default;
};
