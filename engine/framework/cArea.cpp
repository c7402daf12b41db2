/*
 * Supplies what areas have in common: a mutex that lives as long as the area, three listed state
 * fields, and names taken from the class record.
 */
#include "engine/framework/cArea.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(cArea, KxObject, KX_DTI_ABSTRACT);
KX_DEFINE_DTI(aGame, cArea, 0);

cArea::cArea() { nativeMutexInit(&mMutex); }
cArea::~cArea() { nativeMutexTerm(&mMutex); }

void cArea::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_BOOL>("mInit", this, &mInit, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_U32>("mRno", this, &mRno, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_S32>("mAreaPt", this, &mAreaPt, KX_PROP_NO_TABLE);
}

const char* cArea::getName() const {
  const char* name = getDTI()->getName();
  return name ? name : "";
}

const char* cArea::getDisplayName() const {
  const char* name = getName();
  // "aViewer" gives "Viewer", while "area" stays whole. An empty name fails the first test, so the
  // second character is not read.
  return name[0] == 'a' && name[1] >= 'A' && name[1] <= 'Z' ? name + 1 : name;
}
