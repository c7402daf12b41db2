#pragma once
// The base of the constraint resources: the priority and identifier that
// units take from it and give back.
#include "engine/core/cResource.h"

class uConstraint;

class rConstraint : public cResource {
  KX_DECLARE_DTI(rConstraint)
 public:
  void registerProperties(KxPropertyList* list) override;

  virtual void setFromUnit(uConstraint* unit);  // slot 18

  // Shadows the resource key of cResource: the constraint's own identifier.
  u32 mID = 0;
  u32 mPri = 1000;
};
