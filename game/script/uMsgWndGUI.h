#pragma once
// The message window: the plate under the text with the speaker's name.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uMsgWndGUI : public uAppGUI {
  KX_DECLARE_DTI(uMsgWndGUI)
 public:
  uMsgWndGUI() = default;
};
