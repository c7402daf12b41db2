#pragma once
// The parameter objects that scroll-collision geometry carries as add-on
// objects: per geometry its attribute and user attributes, per geometry
// array its collision filter. Their property names are what files hold.
#include "engine/collision/cScrCommonFilter.h"

namespace nCollision {

class cScrGeometryParam : public KxObject {
  KX_DECLARE_DTI(cScrGeometryParam)
 public:
  void registerProperties(KxPropertyList* list) override;

  u32 mAttribute = 0x3FFFFFFF;
  u32 mUserAttribute[4] = {};
};

class cScrGeometryGroupParam : public KxObject {
  KX_DECLARE_DTI(cScrGeometryGroupParam)
 public:
  void registerProperties(KxPropertyList* list) override;

  cScrCommonFilter mFilter;
};

}  // namespace nCollision
