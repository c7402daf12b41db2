#pragma once
// The game's main system.
// Not yet: it creates no systems; a frame is the engine's frame start only.
#include "engine/framework/sMain.h"

class sMobileSkeletonMain : public sMain {
  KX_DECLARE_DTI(sMobileSkeletonMain)
 public:
  void update() override;
};
