/*
 * Moves a shape in place by transforming it with an identity matrix whose fourth row holds the
 * offset.
 */
#include "engine/collision/uGeometry2Base.h"

#include "engine/geometry/KxGeometry.h"

KX_DEFINE_DTI(uGeometry2Base, cUnit, KX_DTI_ABSTRACT);

void uGeometry2Base::translateShape(KxGeometry* shape, const KxVector3& v) {
  if (!shape) return;
  KxMatrix m = KxMatrix::IDENTITY;
  m.m[3][0] = v.x;
  m.m[3][1] = v.y;
  m.m[3][2] = v.z;
  shape->transform(shape, m);
}
