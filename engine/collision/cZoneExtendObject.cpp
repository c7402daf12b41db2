#include "engine/collision/cZoneExtendObject.h"

#include "engine/collision/cLayoutElement.h"
#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(cZoneExtendObject, nZone::cAllocaterIntermediate, 0);

void cZoneExtendObject::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASSREF>("mpOwner", this, &mpOwner, KX_PROP_REFERENCE);
}
