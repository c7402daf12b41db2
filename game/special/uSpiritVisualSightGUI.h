#pragma once
// A sight of spirit vision, made only by class (a timeline may create it):
// two instances of its layout, hidden at first; without either it goes.
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppGUI.h"

class uSpiritVisualSightGUI : public uAppGUI {
  KX_DECLARE_DTI(uSpiritVisualSightGUI)
 public:
  static constexpr const char* LAYOUT = "UI\\3_mg\\37_sp\\sp_sight";
  static constexpr s32 INST_SIGHT = 3, INST_FRAME = 2;

  uSpiritVisualSightGUI() { setGUIPath(LAYOUT); }
  void setup() override;  // slot 6
  void move() override;   // slot 9

  cGUIInstance* getSight() const { return mpSight; }
  cGUIInstance* getFrame() const { return mpFrame; }

 private:
  friend class cRoutineCtrl<uSpiritVisualSightGUI>;
  void moveCount() { ++mRno; }

  cRoutineCtrl<uSpiritVisualSightGUI> mRoutine;
  cGUIInstance* mpSight = nullptr;
  cGUIInstance* mpFrame = nullptr;
};
