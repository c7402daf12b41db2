/*
 * Defines the abstract class record under the type's full scoped name.
 */
#include "engine/collision/cAllocaterIntermediate.h"

KX_DEFINE_DTI_NAMED(nCollision::cAllocaterIntermediate, "nCollision::cAllocaterIntermediate", KxObject,
                    KX_DTI_ABSTRACT);
