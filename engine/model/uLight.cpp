#include "engine/model/uLight.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(uLight, cUnit, KX_DTI_ABSTRACT);
KX_DEFINE_DTI(uInfiniteLight, uLight, 0);
KX_DEFINE_DTI(uHemiSphereLight, uLight, 0);

void uInfiniteLight::registerProperties(KxPropertyList* list) {
  uLight::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mDir", this, &mDir);
}
