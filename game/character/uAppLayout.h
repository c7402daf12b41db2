#pragma once
// The scene's background layout.
// Not yet: its cameras, model slots and camera save record; only the
// colour fog it owns, what the quake reads of its camera and the cameras
// that play beside the scene camera in some cuts.
#include "engine/framework/cUnitRef.h"
#include "engine/model/uColorFog.h"
#include "engine/model/uMotionCamera.h"
#include "game/framework/uAppUnit.h"

class uAppLayout : public uAppUnit {
  KX_DECLARE_DTI(uAppLayout)
 public:
  uAppLayout() = default;

  // Whether the current camera is a close-up, and the quake scale of the
  // others; until cameras exist they are set directly.
  bool isCloseUpCamera() const { return mCloseUp; }
  f32 getQuakeFactor() const { return mQuakeFactor; }

  // The camera linked to a cut of the scene camera: in layout type 22 the
  // cameras of cuts 2, 3 and 4; null for every other cut and layout.
  uMotionCamera* getLinkedCamera(u32 cut) const {
    return mLayoutType == LINKED_LAYOUT_TYPE && cut >= 2 && cut <= 4 ? mpLinkedCamera[cut - 2].get() : nullptr;
  }
  static constexpr u32 LINKED_LAYOUT_TYPE = 22;

  cUnitRef<uColorFog> mpColorFog;
  u32 mType = 0;  // placement mode: 0 normal, 1 without tilt, 2 camera-relative
  u32 mLayoutType = 0;
  cUnitRef<uMotionCamera> mpLinkedCamera[3];
  bool mCloseUp = false;
  f32 mQuakeFactor = 1.0f;
};
