#pragma once
// The psycho display.
// Not yet: its layout and behaviour; a start only keeps its lock count and
// the busy byte stays as its owner sets it.
#include "game/framework/uAppGUI.h"
#include "game/framework/cSaveBlock.h"

class uPsychoGUI : public uAppGUI {
  KX_DECLARE_DTI(uPsychoGUI)
 public:
  uPsychoGUI() = default;

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 20;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);
  // The restore test after a load: true while the unit is still restoring.
  bool isRestoring(const cSaveBlockView& in) const;

  void start(s32 lockCount) {
    mLockCount = lockCount;
    mStarted = true;
  }
  bool isBusy() const { return mBusy; }

  s32 mLockCount = 0;
  bool mStarted = false;
  bool mBusy = false;
};
