/*
 * Registers one flag ahead of the base properties and sets the draw view after the base setup, so
 * that value stands.
 */
#include "game/framework/uAppCameraEffect.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(uAppCameraEffect, uCameraEffect, 0);

void uAppCameraEffect::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_BOOL>("mViewKakiwari", this, &mViewKakiwari);
  uCameraEffect::registerProperties(list);
}

void uAppCameraEffect::setup() {
  uCameraEffect::setup();
  setDrawView(1);
}
