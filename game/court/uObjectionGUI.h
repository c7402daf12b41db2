#pragma once
// The objection call-out over the courtroom.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uObjectionGUI : public uAppGUI {
  KX_DECLARE_DTI(uObjectionGUI)
 public:
  uObjectionGUI() = default;
};
