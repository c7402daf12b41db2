/*
 * Exposes the object's two enum values to its property list as 32-bit integers, through private
 * accessor pairs that cast to and from the enum types.
 */
#include "game/special/cGUIObjSenseParam.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(cGUIObjSenseParam, cGUIObject, 0);

void cGUIObjSenseParam::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_S32>("SenseKind", this, &cGUIObjSenseParam::getKindProp, &cGUIObjSenseParam::setKindProp);
  list->addAccessor<KX_PROP_S32>("SenseWaveKind", this, &cGUIObjSenseParam::getWaveKindProp,
                                 &cGUIObjSenseParam::setWaveKindProp);
  cGUIObject::registerProperties(list);
}
