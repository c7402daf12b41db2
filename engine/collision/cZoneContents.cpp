/*
 * Describes a zone's contents record and copies one record into another. assign first runs the
 * virtual copy for the known fields, then, when that returns false, matches properties by name and
 * type to reach what a subclass adds.
 */
#include "engine/collision/cZoneContents.h"

#include <cstring>

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(cZoneContents, KxObject, 0);

void cZoneContents::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_STRING>("mName", this, &mName);
  list->addField<KX_PROP_STRING>("mCategoryName", this, &mCategoryName);
  list->addField<KX_PROP_BOOL>("Use", this, &Use);
  list->addField<KX_PROP_BOOL>("Native", this, &Native, KX_PROP_NO_TABLE);
}

void cZoneContents::copyProperties(KxObject* other) {
  if (!other || other == this) return;
  // Both lists come from virtual calls, so each side offers its own class's fields and unmatched
  // ones are left alone.
  KxPropertyList mine, theirs;
  registerProperties(&mine);
  other->registerProperties(&theirs);
  for (KxProperty* p = mine.getFirst(); p; p = p->getNewer()) {
    const KxProperty* q = theirs.findProperty(p->getType(), p->getName());
    // Objects are not shared between records; contents hold plain values.
    if (!q || p->isArray() || q->isArray() || p->getType() == KX_PROP_CLASS || p->getType() == KX_PROP_CLASSREF)
      continue;
    KxProperty::copyValue(p, q);
  }
}

bool cZoneContents::copy(const cZoneContents* other) {
  if (other) {
    mName = other->mName;
    mCategoryName = other->mCategoryName;
    Use = other->Use;
  }
  return false;
}

void cZoneContents::assign(cZoneContents* other) {
  if (!copy(other)) copyProperties(other);
  // Must come last: Native is a registered property, so the property copy may have just set it.
  Native = false;
}
