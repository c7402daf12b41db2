/*
 * Registers the tag's assertion number and change number with the property list under their member
 * paths.
 */
#include "game/special/cAssertionTag.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(cAssertionTag, cAppObjUnit, 0);

void cAssertionTag::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("mData.mAssertNo", this, &mData.mAssertNo);
  list->addField<KX_PROP_U32>("mData.mChangeNo", this, &mData.mChangeNo);
}
