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

  // The two close-up cameras of a type-0 layout; until the layout selects
  // cameras itself, the camera and its index are set directly.
  bool isBigFaceCamera() const { return mType == 0 && mpCamera && (mCameraIndex == 47 || mCameraIndex == 48); }
  bool isCloseCamera() const {
    if (mType != 0) return false;
    switch (mCameraIndex) {
      case 54: case 55: case 56: case 57: case 104: case 105: return true;
      default: return false;
    }
  }
  bool isCameraIndex47() const { return mCameraIndex == 47; }
  // The screen quake's strength for the scene's layout number and the
  // camera index; 1 without a scene and for every shot not listed.
  f32 getQuakeScale() const;

  // The camera linked to a cut of the scene camera: in layout type 22 the
  // cameras of cuts 2, 3 and 4; null for every other cut and layout.
  uMotionCamera* getLinkedCamera(u32 cut) const {
    return mLayoutType == LINKED_LAYOUT_TYPE && cut >= 2 && cut <= 4 ? mpLinkedCamera[cut - 2].get() : nullptr;
  }
  static constexpr u32 LINKED_LAYOUT_TYPE = 22;

  cUnitRef<uColorFog> mpColorFog;
  // 0 normal placement with tilt, 1 without tilt, 2 camera-relative; the
  // close-up and quake tests count only type 0.
  u32 mType = 0;
  u32 mLayoutType = 0;
  cUnitRef<uMotionCamera> mpLinkedCamera[3];
  s32 mCameraIndex = 0;
  cUnitRef<uMotionCamera> mpCamera;
};
