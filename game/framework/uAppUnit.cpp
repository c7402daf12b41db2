/*
 * Defines only the type information that ties uAppUnit to cUnit.
 */
#include "game/framework/uAppUnit.h"

KX_DEFINE_DTI(uAppUnit, cUnit, 0);
