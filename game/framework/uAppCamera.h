#pragma once
// The game's free camera: the free camera's view, shaken by the screen quake
// of its display.
#include "engine/model/uCamera.h"

class uAppCamera : public uFreeCamera {
  KX_DECLARE_DTI(uAppCamera)
 public:
  uAppCamera() = default;
  // The look-at point moves by the quake offset of quake unit 0 when the
  // camera draws in view 0, else of unit 1, while that quake runs.
  KxMatrix getViewMatrix() const override;
};
