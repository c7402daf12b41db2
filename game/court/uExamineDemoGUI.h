#pragma once
// The demo that opens a cross-examination.
// Not yet: its layout and timeline; it plays as every court demo does.
#include "game/court/uCourtDemoGUI.h"

class uExamineDemoGUI : public uCourtDemoGUI {
  KX_DECLARE_DTI(uExamineDemoGUI)
 public:
  uExamineDemoGUI() = default;

  void stopScheduler() { ++mStopCount; }
  void resetAnime() { ++mResetCount; }

  u32 mStopCount = 0;
  u32 mResetCount = 0;
};
