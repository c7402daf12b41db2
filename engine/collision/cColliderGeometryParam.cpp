/*
 * Puts one attribute word on the property list under a stored name and an editor name that edit
 * the same field, next to a version entry whose setter discards its value.
 */
#include "engine/collision/cColliderGeometryParam.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(cColliderGeometryParam, nCollision::cAllocaterIntermediate, 0);

void cColliderGeometryParam::registerProperties(KxPropertyList* list) {
  constexpr u16 kEditor = KX_PROP_NO_SAVE;  // the editor-facing second names, stored once under the first
  list->addAccessor<KX_PROP_U16>("ver", this, &cColliderGeometryParam::getVersion,
                                 &cColliderGeometryParam::setDummyU16);
  list->addField<KX_PROP_U32>("Attribute", this, &mAttribute, kEditor);
  list->addField<KX_PROP_U32>("mAttribute", this, &mAttribute);
  list->addField<KX_PROP_U32>("Attribute", this, &mAttribute, kEditor);
}
