#pragma once
// The background model of a layout.
// Not yet: its light group, culling level and its own properties; it draws as
// the game's camera model does.
#include "game/framework/uAppModel.h"

class uBg : public uAppCameraModel {
  KX_DECLARE_DTI(uBg)
 public:
  // Drawn in the primary scene pass.
  uBg() { setDrawMode(1); }
};
