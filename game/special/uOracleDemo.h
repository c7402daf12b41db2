#pragma once
// The oracle demo of spirit vision.
// Not yet: its layout and timeline; here it is busy until its end byte is set.
#include "game/framework/uAppGUI.h"

class uOracleDemo : public uAppGUI {
  KX_DECLARE_DTI(uOracleDemo)
 public:
  uOracleDemo() = default;

  bool isBusy() const { return !mEnd; }

  u8 mEnd = 0;
};
