/*
 * Sets up a viewer for one model: start() makes a camera, a light and the model unit on separate
 * unit lines, update() turns pad triggers into mask operations, and end() kills the units. Once
 * added, the units belong to the unit system, and the area keeps just a reference to the model.
 * update() therefore looks the model up at each call and does nothing when it is gone.
 */
#include "game/investigation/aModelExtArea.h"

#include "engine/core/sResource.h"
#include "engine/framework/sPad.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/model/uLight.h"
#include "game/investigation/uModelExt.h"

KX_DEFINE_DTI(aModelExtArea, cArea, 0);

namespace {
constexpr u32 LINE_CAMERA = 1, LINE_LIGHT = 2, LINE_MODEL = 3;
}  // namespace

uModelExt* aModelExtArea::getModel() const { return mpModel.get(); }

void aModelExtArea::start() {
  sUnit* units = sUnit::get();
  if (!units) return;
  auto* camera = new uFreeCamera;
  camera->mCameraPos = KxVector3(0, 20, 80);
  camera->mTargetPos = KxVector3(0, -15, -451);
  if (!units->addUnit(LINE_CAMERA, camera, 0)) {
    delete camera;
    // Cleared so that the viewports below are given null and not the deleted camera.
    camera = nullptr;
  }
  if (sCamera* cameras = sCamera::get()) {
    cameras->reset();
    // Each setter takes the camera system's lock itself.
    for (u32 viewport : {0u, 1u}) {
      cameras->setViewportCamera(viewport, camera);
      cameras->setViewportEnable(viewport, true);
    }
    cameras->setClearColor(CLEAR_COLOUR);
  }
  auto* light = new uInfiniteLight;
  light->setColor(KxVector3(1, 1, 1));
  if (!units->addUnit(LINE_LIGHT, light, 0)) delete light;

  sResource* resources = sResource::get();
  auto* model = resources ? kxCast<rModel>(resources->requestResource(&rModel::DTI, MODEL_PATH, sResource::REQUEST_NOW))
                          : nullptr;
  auto* unit = new uModelExt;
  unit->setModel(model);
  unit->setDrawMode(1);  // the primary scene pass: without it the box draws nowhere
  // Gives back the reference from requestResource(), after the unit has been given the model.
  if (model) model->release();
  if (!units->addUnit(LINE_MODEL, unit, 0)) {
    delete unit;
    return;
  }
  unit->mUseExt = true;
  unit->mAnsDisable = true;
  mpModel = unit;
}

void aModelExtArea::update() {
  uModelExt* model = mpModel.get();
  const sPad* pad = sPad::get();
  if (!model || !pad) return;
  const u32 trg = pad->getPad().Trg;
  if (trg & TRG_MASK_TARGET) model->setMaskTarget(model->getMaskTarget() ? 0 : 1);
  // Clearing comes before baking when both triggers arrive together (0x4008), so the bake works on
  // the cleared mask.
  if (trg & TRG_CLEAR) {
    model->clearMaskMap();
    if (trg & TRG_BAKE) model->bakeMaskMap();
  } else if (trg & TRG_BAKE) {
    model->bakeMaskMap();
  }
}

void aModelExtArea::end() {
  cArea::end();
  if (sUnit* units = sUnit::get()) units->killAll();
}
