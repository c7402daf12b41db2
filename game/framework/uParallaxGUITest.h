#pragma once
// A development GUI unit over the parallax test layout. It finds its three
// instances once its layout is loaded; without one they stay null.
#include "game/framework/uAppGUI.h"

class uParallaxGUITest : public uAppGUI {
  KX_DECLARE_DTI(uParallaxGUITest)
 public:
  enum Side : u32 { SIDE_L, SIDE_R, SIDE_NUM };

  uParallaxGUITest() : uAppGUI("UI\\test\\ui_parallax") {}

  void registerProperties(KxPropertyList* list) override;
  void setup() override;

  cGUIInstNull* mpNull = nullptr;
  cGUIInstance* mpAnim[SIDE_NUM] = {};
};
