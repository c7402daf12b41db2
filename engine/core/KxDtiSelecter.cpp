/*
 * Publishes one selected class through three properties, two by id and one by name, which all read
 * and write the same pointer.
 */
#include "engine/core/KxDtiSelecter.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(KxDtiSelecter, KxObject, 0);

void KxDtiSelecter::registerProperties(KxPropertyList* list) {
  list->addAccessor<KX_PROP_U32>("DtiDropDownList", this, &KxDtiSelecter::getDtiId, &KxDtiSelecter::setDtiId,
                                 KX_PROP_NO_SAVE);
  list->addAccessor<KX_PROP_STRING>("EditDtiName", this, &KxDtiSelecter::getDtiName, &KxDtiSelecter::setDtiName,
                                    KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_U32>("EditDtiID", this, &KxDtiSelecter::getDtiId, &KxDtiSelecter::setDtiId,
                                 KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
}

void KxDtiSelecter::setDtiName(const KxString& name) {
  // The null string searches for the empty name.
  select(KxDTI::findByName(name.c_str(), &KxDTI::ROOT));
}
