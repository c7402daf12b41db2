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

  // The colour state its character's pattern gives, whether the sign is
  // shown, and the sequence the character's actions pick.
  void setColorState(s32 state) { mColorState = state; }
  s32 getColorState() const { return mColorState; }
  bool isDispGadget() const { return mDispGadget; }
  void setSequenceIndex(s32 index) { mSequenceIndex = index; }
  // The script waits on the sign: while it is busy or its animation has not
  // played its sequence to the end.
  bool isBusy() const { return mIsBusy != 0; }
  bool isAnimationEnd() const { return isSequenceEnd(); }

  bool mUpdateRequest = true;
  s32 mColorState = 0;
  bool mDispGadget = false;
  s32 mSequenceIndex = -1;
  u32 mSyncCount = 0;
  u8 mIsBusy = 0;
};
