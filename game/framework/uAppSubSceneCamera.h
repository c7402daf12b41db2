#pragma once
// The sub-scene camera: a motion camera on the common camera list whose
// screen quake grows with the viewing distance.
#include "engine/model/uMotionCamera.h"

class uAppSubSceneCamera : public uMotionCamera {
  KX_DECLARE_DTI(uAppSubSceneCamera)
 public:
  uAppSubSceneCamera() = default;
  void registerProperties(KxPropertyList* list) override;
  KxMatrix getViewMatrix() const override;

  // The quake scale at a viewing distance: the near scale up to the near
  // distance, the far scale from the far distance on, linear between. With
  // both distances equal there is no range: the near scale.
  f32 getQuakeScale(f32 distance) const;

  f32 mQuakeNearDist = 500.0f;
  f32 mQuakeFarDist = 1500.0f;
  f32 mQuakeNearScale = 1.0f;
  f32 mQuakeFarScale = 10.0f;
};
