#pragma once
// The demo that opens a cross-examination.
// Not yet: its layout and timeline; here it is busy until its done byte is
// set, and it counts the stops of its timeline and resets of its animation.
#include "game/framework/uAppGUI.h"

class uExamineDemoGUI : public uAppGUI {
  KX_DECLARE_DTI(uExamineDemoGUI)
 public:
  uExamineDemoGUI() = default;

  bool isBusy() const { return !mDone; }
  void stopScheduler() { ++mStopCount; }
  void resetAnime() { ++mResetCount; }

  u8 mDone = 0;
  u32 mStopCount = 0;
  u32 mResetCount = 0;
};
