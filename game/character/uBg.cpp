/*
 * Sets the background model up for light group 0 and the primary scene pass, and offers its model,
 * position and rotation as properties. On kill the model is cleared before the base class's kill
 * runs.
 */
#include "game/character/uBg.h"

#include "engine/core/KxProperty.h"
#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(uBg, uAppCameraModel, 0);

uBg::uBg() {
  setDrawMode(1);  // the primary scene pass
  mLightGroup = 0;
  setVFCullLevel(3);
}

void uBg::registerProperties(KxPropertyList* list) {
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpModel", this, "resource", &uBaseModel::getModel, nullptr, &uBaseModel::setModel, nullptr, 0);
  list->addField<KX_PROP_VECTOR3>("mPos", this, &mPos);
  list->addField<KX_PROP_QUATERNION>("mQuat", this, &mQuat);
  uAppCameraModel::registerProperties(list);
}

void uBg::kill() {
  setModel(nullptr);
  uAppCameraModel::kill();
}
