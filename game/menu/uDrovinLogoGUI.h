#pragma once
// The maker's logo: plays its layout once, covers the screen in black and
// removes itself. No screen makes it; it is made by its class name.
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppGUI.h"

class uDrovinLogoGUI : public uAppGUI {
  KX_DECLARE_DTI(uDrovinLogoGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\4_menu\\40_title\\title_drologo";
  static constexpr f32 COVER_FRAMES = 2.0f;

  uDrovinLogoGUI() : uAppGUI(LAYOUT_PATH) {}

  void setup() override;
  void move() override;

  void waitLogoEnd();
  void waitFadeAndKill();
  const cRoutineCtrl<uDrovinLogoGUI>& getRoutine() const { return mRoutine; }

 private:
  friend class cRoutineCtrl<uDrovinLogoGUI>;
  cRoutineCtrl<uDrovinLogoGUI> mRoutine;
};
