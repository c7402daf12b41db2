#pragma once
// The options screen.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uIOSOptionGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSOptionGUI)
 public:
  uIOSOptionGUI() = default;
  void open(bool /*inGame*/) {}
  void close() {}
  bool isBusy() const { return false; }
};
