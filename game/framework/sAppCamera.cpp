#include "game/framework/sAppCamera.h"

KX_DEFINE_DTI(sAppCamera, sCamera, 0);

void sAppCamera::setup() {
  resetCamera();
  setClearColor(0xff000000u);
}

void sAppCamera::setCamera(cUnit* camera) {
  Lock lock(this);
  setControlCamera(camera);
}
