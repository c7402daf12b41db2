#pragma once
// The game's camera-attached effect: drawn in the 3D scene's view only.
#include "engine/effect/uCameraEffect.h"

class uAppCameraEffect : public uCameraEffect {
  KX_DECLARE_DTI(uAppCameraEffect)
 public:
  uAppCameraEffect() = default;
  void registerProperties(KxPropertyList* list) override;
  void setup() override;

  bool mViewKakiwari = false;
};
