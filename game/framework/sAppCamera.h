#pragma once
// The game's camera system.
// Not yet: the game's camera units (a free camera and two more on move line 8)
// that its start-up step creates.
#include "engine/model/sCamera.h"

class sAppCamera : public sCamera {
  KX_DECLARE_DTI(sAppCamera)
 public:
  static sAppCamera* get() { return kxCast<sAppCamera>(sCamera::get()); }

  // Start-up: camera reset and a black clear colour.
  void setup();
  void resetCamera() { reset(); }
  // The controlled camera unit, or none.
  void setCamera(cUnit* camera);
};
