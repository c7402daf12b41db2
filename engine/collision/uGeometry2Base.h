#pragma once
// The common base of the units that carry a "geo2" resource's shapes. It is
// registered abstract: data cannot make one, only its subclasses.
#include "engine/framework/cUnit.h"

class KxGeometry;

class uGeometry2Base : public cUnit {
  KX_DECLARE_DTI(uGeometry2Base)
 public:
  // Moves a shape of any class by v, in place.
  static void translateShape(KxGeometry* shape, const KxVector3& v);

 protected:
  uGeometry2Base() = default;
};
