#pragma once
// The demo that opens a testimony.
// Not yet: its layout and timeline; here it is busy until its done byte is set.
#include "game/framework/uAppGUI.h"

class uTestimonyDemoGUI : public uAppGUI {
  KX_DECLARE_DTI(uTestimonyDemoGUI)
 public:
  uTestimonyDemoGUI() = default;

  bool isBusy() const { return !mDone; }

  u8 mDone = 0;
};
