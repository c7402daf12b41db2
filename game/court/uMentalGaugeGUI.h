#pragma once
// The life gauge.
// Not yet: its layout and behaviour; the pending damage is only kept.
#include "game/framework/uAppGUI.h"

class uMentalGaugeGUI : public uAppGUI {
  KX_DECLARE_DTI(uMentalGaugeGUI)
 public:
  uMentalGaugeGUI() = default;

  // The damage the next damage step takes from the life, in life points.
  void setDamage(u32 damage) { mDamage = damage; }

  u32 mDamage = 0;
};
