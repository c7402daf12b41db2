#pragma once
// The life gauge.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uMentalGaugeGUI : public uAppGUI {
  KX_DECLARE_DTI(uMentalGaugeGUI)
 public:
  uMentalGaugeGUI() = default;
};
