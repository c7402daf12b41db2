/*
 * Exposes the attributes and the collision filter of scroll geometry as named properties, the
 * filter through its embedded cScrCommonFilter.
 */
#include "engine/collision/cScrGeometryParam.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI_NAMED(nCollision::cScrGeometryParam, "nCollision::cScrGeometryParam", KxObject, 0);
KX_DEFINE_DTI_NAMED(nCollision::cScrGeometryGroupParam, "nCollision::cScrGeometryGroupParam", KxObject, 0);

namespace nCollision {

void cScrGeometryParam::registerProperties(KxPropertyList* list) {
  // The attribute's name ends in seven spaces.
  list->addField<KX_PROP_U32>("属性       ", this, &mAttribute);
  // Each array entry is a property of its own, so a file can hold any of them by name.
  list->addField<KX_PROP_U32>("ユーザ属性0", this, &mUserAttribute[0]);
  list->addField<KX_PROP_U32>("ユーザ属性1", this, &mUserAttribute[1]);
  list->addField<KX_PROP_U32>("ユーザ属性2", this, &mUserAttribute[2]);
  list->addField<KX_PROP_U32>("ユーザ属性3", this, &mUserAttribute[3]);
}

void cScrGeometryGroupParam::registerProperties(KxPropertyList* list) {
  // Group values pass through the filter's setters: 6 is kept as group 2 with index 1.
  mFilter.registerPropertiesAs(list, "属性", "グループ", "グループインデックス");
}

}  // namespace nCollision
