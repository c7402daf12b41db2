/*
 * Builds a small scene of a camera and two lights through the unit system, then resets the camera
 * system and gives it the camera. Units that were added belong to the unit system, so end deletes
 * nothing itself and asks for a general kill.
 */
#include "engine/framework/aViewer.h"

#include "engine/framework/sUnit.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/model/uLight.h"

KX_DEFINE_DTI(aViewer, cArea, 0);

namespace {

constexpr u32 kCameraLine = 1;
constexpr u32 kLightLine = 3;

// A unit that finds no line is not kept.
template <class T>
T* addUnit(u32 line) {
  T* unit = new T;
  sUnit* units = sUnit::get();
  if (unit && (!units || !units->addUnit(line, unit, 0))) {
    delete unit;
    unit = nullptr;
  }
  return unit;
}

void controlWith(cUnit* camera) {
  if (sCamera* system = sCamera::get()) {
    system->reset();
    system->setCamera(camera);
  }
}

void killAllUnits() {
  if (sUnit* units = sUnit::get()) units->killAll();
}

}  // namespace

void aViewer::start() {
  uFreeCamera* camera = addUnit<uFreeCamera>(kCameraLine);
  // addUnit returns null when the unit could not be added, so the direction is written only to a
  // light that is in its line.
  if (uInfiniteLight* light = addUnit<uInfiniteLight>(kLightLine)) light->mDir = KxVector3(0.5f, 1.0f, 0.2f);
  addUnit<uHemiSphereLight>(kLightLine);
  controlWith(camera);
  if (sCamera* system = sCamera::get()) system->setClearColor(0xff404040u);
}

void aViewer::end() {
  cArea::end();
  killAllUnits();
}
