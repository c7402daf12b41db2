#include "engine/constraint/rConstraint.h"

#include "engine/constraint/uConstraint.h"
#include "engine/core/KxPropertyList.h"

// Abstract: only its subclasses read files, so data that names it makes nothing.
KxDTI rConstraint::DTI("rConstraint", &cResource::DTI, sizeof(rConstraint), 0, KX_DTI_ABSTRACT, 0, nullptr);

void rConstraint::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  list->addField<KX_PROP_U32>("mPri", this, &mPri);
  list->addField<KX_PROP_U32>("mID", this, &mID);
}

void rConstraint::setFromUnit(uConstraint* unit) {
  if (!unit) return;
  mPri = unit->getPri();
  mID = unit->mID;
}
