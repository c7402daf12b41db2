#pragma once
// The court record: evidence and profiles.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uCourtFileGUI : public uAppGUI {
  KX_DECLARE_DTI(uCourtFileGUI)
 public:
  uCourtFileGUI() = default;
};
