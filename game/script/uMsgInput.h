#pragma once
// Reads the advance and skip input of the message window.
// Not yet: its layout and behaviour.
#include "game/framework/uAppUnit.h"

class uMsgInput : public uAppUnit {
  KX_DECLARE_DTI(uMsgInput)
 public:
  uMsgInput() = default;
};
