#pragma once
// The demo that opens a testimony.
// Not yet: its layout and timeline; it plays as every court demo does.
#include "game/court/uCourtDemoGUI.h"

class uTestimonyDemoGUI : public uCourtDemoGUI {
  KX_DECLARE_DTI(uTestimonyDemoGUI)
 public:
  uTestimonyDemoGUI() = default;


};
