#pragma once
// What the system message window's road tests wait for.
#include "game/menu/uSysMsgGUI.h"

namespace kxtest {

// The window waits in its choice, on `message` (any when negative), with
// every button opened: a touch on a button is taken from now on.
inline bool waitsInChoice(const uSysMsgGUI* w, s32 message = -1) {
  if (!w || (message >= 0 && w->getMessageNo() != message) || w->getState() != uSysMsgGUI::STATE_CHOICE ||
      w->getStep() < 2)
    return false;
  for (s32 n = 0; n < uSysMsgGUI::BUTTON_NUM; ++n)
    if (w->getButton(n).getState() == uSysMsgGUI::cButton::BTN_OPENING) return false;
  return true;
}

}  // namespace kxtest
