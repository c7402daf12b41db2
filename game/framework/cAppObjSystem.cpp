/*
 * Gives the class its registry entry, with KxObject as parent.
 */
#include "game/framework/cAppObjSystem.h"

KX_DEFINE_DTI(cAppObjSystem, KxObject, 0);
