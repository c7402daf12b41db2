/*
 * Lists a sense tag's number and evolve value by name for the property system.
 */
#include "game/special/cSenseTag.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(cSenseTag, cAppObjUnit, 0);

void cSenseTag::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("mData.mSenseNo", this, &mData.mSenseNo);
  list->addField<KX_PROP_U32>("mData.mEvolve", this, &mData.mEvolve);
}
