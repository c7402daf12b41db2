#pragma once
// The gadget GUI: the device that character 87 carries, drawn at the
// character's joint.
// Not yet: its layout, fades and the character's visibility, view and action.
#include "game/framework/uAppGUI.h"

class uGadgetGUI : public uAppGUI {
  KX_DECLARE_DTI(uGadgetGUI)
 public:
  uGadgetGUI() = default;

  // Follows the character while an update is requested.
  void syncCharacter() {
    if (mUpdateRequest) ++mSyncCount;
  }

  bool mUpdateRequest = true;
  u32 mSyncCount = 0;
};
