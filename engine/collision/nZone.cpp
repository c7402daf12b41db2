// The zone module's class records. A parent lists its children in the order
// their records are built, so the shape records live here together, in the
// registry's order: base, Area, AABB, OBB, Sphere, Capsule, Cylinder, Cone,
// Point, Line, Panel, Global.
#include "engine/collision/ShapeInfoArea.h"

namespace nZone {

KX_DEFINE_DTI_NAMED(ShapeInfoBase, "nZone::ShapeInfoBase", KxObject, 0);
KX_DEFINE_DTI_NAMED(ShapeInfoArea, "nZone::ShapeInfoArea", ShapeInfoBase, 0);

}  // namespace nZone
