#pragma once
// The oracle demo of spirit vision.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uOracleDemo : public uAppGUI {
  KX_DECLARE_DTI(uOracleDemo)
 public:
  uOracleDemo() = default;
};
