#pragma once
// Spirit vision's background behind the movie; the spirit vision unit shows
// and hides it.
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppGUI.h"

class uSpiritBGGUI : public uAppGUI {
  KX_DECLARE_DTI(uSpiritBGGUI)
 public:
  static constexpr const char* LAYOUT = "UI\\3_mg\\37_sp\\ios_sp_main02";

  uSpiritBGGUI() { setGUIPath(LAYOUT); }
  void setup() override;  // slot 6
  void move() override;   // slot 9

 private:
  friend class cRoutineCtrl<uSpiritBGGUI>;
  void moveNone() {}

  cRoutineCtrl<uSpiritBGGUI> mRoutine;
};
