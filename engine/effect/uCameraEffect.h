#pragma once
// The camera-attached effect unit: it stands in front of the camera of the
// first viewport its draw-view mask selects and turns with it, and can keep
// its particles inside the emitter's box around the camera by wrapping them
// from one face to the other.
#include "engine/effect/uEffect.h"

class uCamera;

class uCameraEffect : public uEffect {
  KX_DECLARE_DTI(uCameraEffect)
 public:
  uCameraEffect();

  void registerProperties(KxPropertyList* list) override;
  void moveThird() override;          // the effect's pass, then the wrap
  void draw(cDraw* draw) override { uEffect::draw(draw); }
  void updateWorldMatrix() override;  // placed by the camera, not a parent

  // The camera of the first viewport 0-2 in the draw-view mask that has one.
  uCamera* findCamera() const;
  // The camera's frame: heading only, or heading and tilt; identity without a camera.
  static KxMatrix cameraFrame(const uCamera* camera, bool tilt);
  // Live particles outside the emitter block's box are moved one box width back.
  void wrapParticles();

  bool mRepeatFlag = false;
  bool mYAngleFlag = false;
};
