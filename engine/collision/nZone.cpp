// The zone module's class records. A parent lists its children in the order
// their records are built, so the shape records live here together, in the
// registry's order.
#include "engine/collision/ShapeInfoAABB.h"
#include "engine/collision/ShapeInfoArea.h"
#include "engine/collision/ShapeInfoCapsule.h"
#include "engine/collision/ShapeInfoCone.h"
#include "engine/collision/ShapeInfoCylinder.h"
#include "engine/collision/ShapeInfoGlobal.h"
#include "engine/collision/ShapeInfoLine.h"
#include "engine/collision/ShapeInfoOBB.h"
#include "engine/collision/ShapeInfoPanel.h"
#include "engine/collision/ShapeInfoPoint.h"
#include "engine/collision/ShapeInfoSphere.h"
#include "engine/collision/cContentsPool.h"
#include "engine/collision/cLayoutElement.h"
#include "engine/collision/cZoneExtendObject.h"

namespace nZone {

// The shape records name this one as parent, so it stays first. Namespace-scope objects within one
// source file are initialised from top to bottom, which is what turns the line order here into the
// child order. C++ promises no such order between source files, so a shape record moved to a file
// of its own could land anywhere among its siblings.
KX_DEFINE_DTI_NAMED(ShapeInfoBase, "nZone::ShapeInfoBase", KxObject, 0);
KX_DEFINE_DTI_NAMED(ShapeInfoArea, "nZone::ShapeInfoArea", ShapeInfoBase, 0);
KX_DEFINE_DTI_NAMED(ShapeInfoAABB, "nZone::ShapeInfoAABB", ShapeInfoBase, 0);
KX_DEFINE_DTI_NAMED(ShapeInfoOBB, "nZone::ShapeInfoOBB", ShapeInfoBase, 0);
KX_DEFINE_DTI_NAMED(ShapeInfoSphere, "nZone::ShapeInfoSphere", ShapeInfoBase, 0);
KX_DEFINE_DTI_NAMED(ShapeInfoCapsule, "nZone::ShapeInfoCapsule", ShapeInfoBase, 0);
KX_DEFINE_DTI_NAMED(ShapeInfoCylinder, "nZone::ShapeInfoCylinder", ShapeInfoBase, 0);
KX_DEFINE_DTI_NAMED(ShapeInfoCone, "nZone::ShapeInfoCone", ShapeInfoBase, 0);
KX_DEFINE_DTI_NAMED(ShapeInfoPoint, "nZone::ShapeInfoPoint", ShapeInfoBase, 0);
KX_DEFINE_DTI_NAMED(ShapeInfoLine, "nZone::ShapeInfoLine", ShapeInfoBase, 0);
KX_DEFINE_DTI_NAMED(ShapeInfoPanel, "nZone::ShapeInfoPanel", ShapeInfoBase, 0);
KX_DEFINE_DTI_NAMED(ShapeInfoGlobal, "nZone::ShapeInfoGlobal", ShapeInfoBase, 0);
// The first argument is looked up inside nZone, while the string spells out the namespace and the
// enclosing class in full. The nested list comes ahead of its pool. Both hang directly under
// KxObject, so neither is the other's parent, but swapping them would still change the order of
// KxObject's children.
KX_DEFINE_DTI_NAMED(cContentsPool::cContentsList, "nZone::cContentsPool::cContentsList", KxObject, 0);
KX_DEFINE_DTI_NAMED(cContentsPool, "nZone::cContentsPool", KxObject, 0);
KX_DEFINE_DTI_NAMED(cLayoutElement, "nZone::cLayoutElement", KxObject, 0);
// The base of the extension objects: no fields, no instance.
KxDTI cAllocaterIntermediate::DTI("nZone::cAllocaterIntermediate", &KxObject::DTI, sizeof(cAllocaterIntermediate), 0,
                                  KX_DTI_ABSTRACT, 0, nullptr);

}  // namespace nZone
