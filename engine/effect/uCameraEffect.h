#pragma once
// The camera-attached effect unit.
// Not yet: following the camera; it plays as a plain effect.
#include "engine/effect/uEffect.h"

class uCameraEffect : public uEffect {
  KX_DECLARE_DTI(uCameraEffect)
 public:
  uCameraEffect() = default;
};
