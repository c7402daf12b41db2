#include "engine/collision/cZoneExtendObject.h"

#include "engine/collision/cLayoutElement.h"
#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(cZoneExtendObject, nZone::cAllocaterIntermediate, 0);

void cZoneExtendObject::registerProperties(KxPropertyList* list) {
  // Set by the element that reads the object, so files do not carry it: the
  // element is not in the object's file, and a reference would make a stray one.
  list->addField<KX_PROP_CLASSREF>("mpOwner", this, &mpOwner, KX_PROP_REFERENCE | KX_PROP_NO_SAVE);
}
