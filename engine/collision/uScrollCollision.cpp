/*
 * Defines the DTI of uScrollCollision, with cUnit as its base.
 */
#include "engine/collision/uScrollCollision.h"

KX_DEFINE_DTI(uScrollCollision, cUnit, 0);
