#pragma once
// The game's GUI system.
#include "engine/gui/sGUI.h"

// Not yet: fonts by language, the script tag hook and the GUI reset's flag.
class sAppGUI : public sGUI {
  KX_DECLARE_DTI(sAppGUI)
 public:
  sAppGUI() = default;
  explicit sAppGUI(const Setup& setup) : sGUI(setup) {}

  static sAppGUI* get() { return kxCast<sAppGUI>(sGUI::get()); }

  // The font set of the current language.
  void loadSystemFont() {}
  void resetGUI() {}
};
