#pragma once
// Full-screen text pages such as documents.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uTextcutGUI : public uAppGUI {
  KX_DECLARE_DTI(uTextcutGUI)
 public:
  uTextcutGUI() = default;
};
