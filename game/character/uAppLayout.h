#pragma once
// The scene's background layout.
// Not yet: its cameras, model slots and camera save record; only the
// colour fog it owns and what the quake reads of its camera.
#include "engine/framework/cUnitRef.h"
#include "engine/model/uColorFog.h"
#include "game/framework/uAppUnit.h"

class uAppLayout : public uAppUnit {
  KX_DECLARE_DTI(uAppLayout)
 public:
  uAppLayout() = default;

  // Whether the current camera is a close-up, and the quake scale of the
  // others; until cameras exist they are set directly.
  bool isCloseUpCamera() const { return mCloseUp; }
  f32 getQuakeFactor() const { return mQuakeFactor; }

  cUnitRef<uColorFog> mpColorFog;
  bool mCloseUp = false;
  f32 mQuakeFactor = 1.0f;
};
