#pragma once
// The message window: the plate under the text with the speaker's name.
// Not yet: its layout and behaviour; only what the script player reads of
// it, which the window's own code and tests set.
#include "game/framework/uAppGUI.h"

class uMsgWndGUI : public uAppGUI {
  KX_DECLARE_DTI(uMsgWndGUI)
 public:
  uMsgWndGUI() = default;

  bool isOpen() const { return mOpen; }
  void setOpen(bool on) { mOpen = on; }
  // The window's offset from its base position; 0 while it stands there.
  f32 getBasePosY() const { return mBasePosY; }
  void setBasePosY(f32 y) { mBasePosY = y; }

 private:
  bool mOpen = false;
  f32 mBasePosY = 0.0f;
};
