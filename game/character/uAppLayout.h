#pragma once
// The scene's background layout.
// Not yet: its cameras, model slots and camera save record; only the
// colour fog it owns.
#include "engine/framework/cUnitRef.h"
#include "engine/model/uColorFog.h"
#include "game/framework/uAppUnit.h"

class uAppLayout : public uAppUnit {
  KX_DECLARE_DTI(uAppLayout)
 public:
  uAppLayout() = default;

  cUnitRef<uColorFog> mpColorFog;
};
