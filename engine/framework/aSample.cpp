#include "engine/framework/aSample.h"

#include "engine/framework/sUnit.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"

KX_DEFINE_DTI(aSample, cArea, 0);

void aSample::start() {
  uFreeCamera* camera = new uFreeCamera;
  sUnit* units = sUnit::get();
  if (camera && (!units || !units->addUnit(1, camera, 0))) {
    delete camera;
    camera = nullptr;
  }
  if (sCamera* system = sCamera::get()) {
    system->reset();
    system->setCamera(camera);
  }
}

void aSample::end() {
  cArea::end();
  if (sUnit* units = sUnit::get()) units->killAll();
}
