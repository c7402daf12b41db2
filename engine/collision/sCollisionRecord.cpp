// The records of one scroll-collision query.
#include "engine/collision/sCollision.h"

KX_DEFINE_DTI_NAMED(sCollision::ScrCollisionInfoBase, "sCollision::ScrCollisionInfoBase", KxObject, 0);
KX_DEFINE_DTI_NAMED(sCollision::ScrCollisionInfo, "sCollision::ScrCollisionInfo", sCollision::ScrCollisionInfoBase, 0);
KX_DEFINE_DTI_NAMED(sCollision::ScrCollisionInfoFind, "sCollision::ScrCollisionInfoFind", sCollision::ScrCollisionInfo, 0);
// Built on ScrCollisionInfo: a record under the base would get the base's size.
KX_DEFINE_DTI_NAMED(sCollision::ScrCollisionInfoFind4, "sCollision::ScrCollisionInfoFind4", sCollision::ScrCollisionInfo, 0);
KX_DEFINE_DTI_NAMED(sCollision::ScrCollisionInfoCastConvex, "sCollision::ScrCollisionInfoCastConvex",
                    sCollision::ScrCollisionInfoFind, 0);
KX_DEFINE_DTI_NAMED(sCollision::ScrCollisionInfoAdjustPosition, "sCollision::ScrCollisionInfoAdjustPosition",
                    sCollision::ScrCollisionInfoCastConvex, 0);
KX_DEFINE_DTI_NAMED(sCollision::ScrCollisionInfoPreTraverse, "sCollision::ScrCollisionInfoPreTraverse",
                    sCollision::ScrCollisionInfo, 0);
KX_DEFINE_DTI_NAMED(sCollision::ScrCollisionInfoSegment, "sCollision::ScrCollisionInfoSegment",
                    sCollision::ScrCollisionInfoFind, 0);
