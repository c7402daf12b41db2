/*
 * Registers the four placement fields by name, so that a property list can reach them in the
 * object's own storage.
 */
#include "game/character/cTvChrParam.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(cTvChrParam, KxObject, 0);

void cTvChrParam::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_VECTOR3>("mScale", this, &mScale);
  list->addField<KX_PROP_VECTOR3>("mOffset", this, &mOffset);
  list->addField<KX_PROP_RECT>("mScissorRect", this, &mScissorRect);
  list->addField<KX_PROP_RECT>("mTvRect", this, &mTvRect);
}
