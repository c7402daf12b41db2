#pragma once
// The decide effect: a one-shot animation played at the cursor.
// Not yet: its layout and sound; a play lasts one pass.
#include "game/framework/uAppGUI.h"

class uInvestigationEffectGUI : public uAppGUI {
  KX_DECLARE_DTI(uInvestigationEffectGUI)
 public:
  uInvestigationEffectGUI() = default;

  void setup() override;
  void move() override;

  void setPosition(f32 x, f32 y) {
    mPos[0] = x;
    mPos[1] = y;
  }
  void play();
  bool isPlaying() const { return mPlaying; }

  f32 mPos[2] = {};
  bool mPlaying = false;
};
