/*
 * Lists the fields of two record types by name for the property system. An entry hands over the
 * member's address, so its property type has to match the member's own type; cKokoroCamera adds no
 * list of its own.
 */
#include "game/special/cKokoroTestimony.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(cKokoroTestimony, KxObject, 0);
KX_DEFINE_DTI(cKokoroPhrase, KxObject, 0);
KX_DEFINE_DTI(cKokoroCamera, KxObject, 0);

void cKokoroTestimony::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U16>("sceneNo", this, &sceneNo);
  list->addField<KX_PROP_U16>("imageNo", this, &imageNo);
  list->addField<KX_PROP_S8>("successID", this, &successID);
  list->addField<KX_PROP_S8>("failedID", this, &failedID);
  list->addField<KX_PROP_BOOL>("update", this, &update);
  list->addField<KX_PROP_BOOL>("insert", this, &insert);
  list->addField<KX_PROP_BOOL>("once", this, &once);
}

void cKokoroPhrase::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U16>("msgNo", this, &msgNo);
  list->addField<KX_PROP_U16>("testimony", this, &testimony);
}
