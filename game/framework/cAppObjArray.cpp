/*
 * Registers the class directly under KxObject, with no further code.
 */
#include "game/framework/cAppObjArray.h"

KX_DEFINE_DTI(cAppObjArray, KxObject, 0);
