#pragma once
// The demo that opens the insight mode.
// Not yet: its layout and timeline; a request marks the timeline ready.
#include "game/framework/uAppGUI.h"

class uInsightDemoGUI : public uAppGUI {
  KX_DECLARE_DTI(uInsightDemoGUI)
 public:
  uInsightDemoGUI() = default;

  void requestDemo(s32 kind) {
    mDemoKind = kind;
    mReady = true;
  }
  bool isReady() const { return mReady; }
  s32 mDemoKind = 0;
  bool mReady = false;
};
