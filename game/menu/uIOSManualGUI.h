#pragma once
// The manual pages.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uIOSManualGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSManualGUI)
 public:
  uIOSManualGUI() = default;
  void open(bool /*keepWallpaper*/, bool /*altBackAnimation*/) {}
  void close() {}
  bool isOpen() const { return false; }
};
