#pragma once
// The title's prompt to tap the screen. It waits paused until the title
// screen starts it.
#include "game/framework/uAppGUI.h"

class uIOSTitleTapScreenGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSTitleTapScreenGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\4_menu\\40_title\\title_tapscreen";
  uIOSTitleTapScreenGUI() : uAppGUI(LAYOUT_PATH) {}

  void setup() override {
    uAppGUI::setup();
    pause();
  }
};
