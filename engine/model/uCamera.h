#pragma once
// Camera units: the view a viewport shows, from an eye looking at a target
// through a perspective of a vertical field of view between two clip planes.
// Not yet: the camera list's motion, shakes, the free camera's controls and
// the orthographic kind.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnit.h"

class uCamera : public cUnit {
  KX_DECLARE_DTI(uCamera)
 public:
  void registerProperties(KxPropertyList* list) override;

  // Row vectors, translation in the fourth row.
  virtual KxMatrix getViewMatrix() const;  // slot 19
  // Depth from the near plane (0) to the far one (1); the aspect is width
  // over height, the main viewport's while mAspect is 0.
  virtual KxMatrix getProjMatrix() const;  // slot 20

  KxVector3 mPosition{0, 0, 10};
  KxVector3 mTarget{0, 0, 0};
  KxVector3 mUp{0, 1, 0};
  f32 mFovy = 45.0f;  // degrees
  f32 mAspect = 0.0f;
  f32 mNearPlane = 1.0f;
  f32 mFarPlane = 10000.0f;
};

class uFreeCamera : public uCamera {
  KX_DECLARE_DTI(uFreeCamera)
};
