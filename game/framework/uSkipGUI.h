#pragma once
// The common skip button shown while a skippable movie or scene plays.
// Not yet: its layout, the button's input and the two routines' work.
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppGUI.h"

class uSkipGUI : public uAppGUI {
  KX_DECLARE_DTI(uSkipGUI)
 public:
  uSkipGUI() = default;

  void move() override;

  void setActive() { mRoutine.set(this, &uSkipGUI::routineActive, 1); }
  void setHide() { mRoutine.set(this, &uSkipGUI::routineHide, 1); }
  bool isActive() const { return mRoutine.get() == &uSkipGUI::routineActive; }
  bool isHidden() const { return mRoutine.get() == &uSkipGUI::routineHide; }
  u32 getRoutineDelay() const { return mRoutine.mDelay; }

  bool mDecided = false;  // the player pressed skip

 private:
  friend class cRoutineCtrl<uSkipGUI>;
  void routineActive() { mRoutine.mDelay = 1; }
  void routineHide() { mRoutine.mDelay = 1; }

  cRoutineCtrl<uSkipGUI> mRoutine;
};
