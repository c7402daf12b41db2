/*
 * Supplies the class record, the only definition this class needs.
 */
#include "game/framework/cAppObjResource.h"

KX_DEFINE_DTI(cAppObjResource, KxObject, 0);
