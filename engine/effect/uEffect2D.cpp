#include "engine/effect/uEffect2D.h"

KX_DEFINE_DTI(uEffect2D, uCoord, 0);
