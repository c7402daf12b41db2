/*
 * Holds just the class record; the class adds no behaviour.
 */
#include "game/framework/cAppObjArea.h"

KX_DEFINE_DTI(cAppObjArea, KxObject, 0);
