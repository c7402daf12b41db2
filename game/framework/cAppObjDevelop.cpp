/*
 * Defines the class record that subclasses name as their parent.
 */
#include "game/framework/cAppObjDevelop.h"

KX_DEFINE_DTI(cAppObjDevelop, KxObject, 0);
