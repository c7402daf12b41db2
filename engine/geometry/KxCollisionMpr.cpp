#include "engine/geometry/KxCollisionMpr.h"

KX_DEFINE_DTI(KxCollisionMpr, KxObject, 0);
