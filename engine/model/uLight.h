#pragma once
// Light units: light the render scene's draws.
// Not yet: registration with the render scene, the light records and the
// spherical-harmonic coefficients; only the fields the debug areas set exist.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnit.h"

class uLight : public cUnit {
  KX_DECLARE_DTI(uLight)
 public:
  // Light units always join the light group.
  u64 getFixedUnitGroup() override { return 4; }
};

class uInfiniteLight : public uLight {
  KX_DECLARE_DTI(uInfiniteLight)
 public:
  void registerProperties(KxPropertyList* list) override;
  KxVector3 mDir;
};

class uHemiSphereLight : public uLight {
  KX_DECLARE_DTI(uHemiSphereLight)
};
