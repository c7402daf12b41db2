#pragma once
// The GUI cameras: free cameras that look straight down -Z at the GUI plane
// from a fixed distance, so a layout's pixel units land on the game picture.
#include "engine/model/uCamera.h"

// Kept for data that names it; it adds nothing to the free camera.
class uAppGUICamera : public uFreeCamera {
  KX_DECLARE_DTI(uAppGUICamera)
 public:
  uAppGUICamera() = default;
};

// The camera of viewport 2, through which every game GUI draws.
class uAppTopGUICamera : public uFreeCamera {
  KX_DECLARE_DTI(uAppTopGUICamera)
 public:
  uAppTopGUICamera() { reset(); }
  // Its view of the 5:3 picture; the far plane stays the engine's.
  void reset();
};

// The second GUI camera, of the 4:3 picture; it draws in view 2 only.
class uAppBottomGUICamera : public uFreeCamera {
  KX_DECLARE_DTI(uAppBottomGUICamera)
 public:
  uAppBottomGUICamera() { reset(); }
  void reset();
};
