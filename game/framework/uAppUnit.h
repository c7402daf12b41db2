#pragma once
// The base of the game's plain units (controllers, play units, demo
// drivers, the scene); it keeps every operation of the unit base.
#include "engine/framework/cUnit.h"

class uAppUnit : public cUnit {
  KX_DECLARE_DTI(uAppUnit)
 public:
  uAppUnit() = default;
  ~uAppUnit() override = default;
};
