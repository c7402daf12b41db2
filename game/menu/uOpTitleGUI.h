#pragma once
// The opening title of a chapter.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uOpTitleGUI : public uAppGUI {
  KX_DECLARE_DTI(uOpTitleGUI)
 public:
  uOpTitleGUI() = default;
};
