#pragma once
// A three-button choice over the sub buttons: it makes them, waits until
// they have appeared, then takes one by pad button or touch, plays its
// decided look and finishes once that has ended. No game code makes it;
// data reaches it through the type registry.
#include "engine/framework/cUnitRef.h"
#include "game/court/uSubBtnGUI.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppUnit.h"

class uOptionSubBtn : public uAppUnit {
  KX_DECLARE_DTI(uOptionSubBtn)
 public:
  static constexpr s32 BUTTON_NUM = 3;
  static constexpr u32 MESSAGE_CHARS = 256;
  // Pad buttons of buttons 0, 1 and 2.
  static constexpr u32 PAD_BUTTON[BUTTON_NUM] = {1, 0, 7};

  uOptionSubBtn() = default;
  ~uOptionSubBtn() override;
  void setup() override;
  void move() override;
  void kill() override;

  bool isExecute() const { return mRoutine.isExecute(); }
  s32 getChosen() const { return mChosenNo; }
  uSubBtnGUI* getButton(s32 i) const { return i >= 0 && i < BUTTON_NUM ? mpButton[i].get() : nullptr; }

  u32 mLock = 0;

 private:
  friend class cRoutineCtrl<uOptionSubBtn>;
  void routineWait();
  void routineSelect();
  void routineChosen();

  cRoutineCtrl<uOptionSubBtn> mRoutine;
  cUnitRef<uSubBtnGUI> mpButton[BUTTON_NUM];
  cUnitRef<uSubBtnGUI> mpChosen;
  s32 mChosenNo = -1;
  // The captions: the buttons keep the text they are given, not a copy, and
  // the message file is released once they are set up.
  char mCaption[BUTTON_NUM][MESSAGE_CHARS] = {};
};
