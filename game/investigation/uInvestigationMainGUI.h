#pragma once
// The investigation's caption line with its two view-arrow hints.
// Not yet: its layout, messages, arrows and hide timer.
#include "game/framework/uAppGUI.h"

class uInvestigationMainGUI : public uAppGUI {
  KX_DECLARE_DTI(uInvestigationMainGUI)
 public:
  uInvestigationMainGUI() = default;

  void setup() override;
  void show() { setShown(true); }
  void hide() { setShown(false); }
};
