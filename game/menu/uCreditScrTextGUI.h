#pragma once
// Scrolling credit text.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uCreditScrTextGUI : public uAppGUI {
  KX_DECLARE_DTI(uCreditScrTextGUI)
 public:
  uCreditScrTextGUI() = default;

  bool isReady() const { return true; }
  bool start() { return true; }
  bool isEnded() const { return false; }
};
