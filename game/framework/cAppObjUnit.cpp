/*
 * Defines nothing but the class record, parented to KxObject.
 */
#include "game/framework/cAppObjUnit.h"

KX_DEFINE_DTI(cAppObjUnit, KxObject, 0);
