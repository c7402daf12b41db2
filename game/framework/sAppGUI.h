#pragma once
// The game's GUI system and GUI unit base.
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"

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

// The game's GUI unit base. Its setup attaches the layout of its path; a
// layout that cannot be had leaves the unit empty.
// Not yet: the game's own hooks over the GUI unit.
class uAppGUI : public uGUI {
  KX_DECLARE_DTI(uAppGUI)
 public:
  uAppGUI() = default;
  explicit uAppGUI(const char* layoutPath) : mpLayoutPath(layoutPath ? layoutPath : "") {}

  void setup() override;

  const char* getLayoutPath() const { return mpLayoutPath; }

 private:
  const char* mpLayoutPath = "";
};
