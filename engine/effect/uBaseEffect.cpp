#include "engine/effect/uBaseEffect.h"

KX_DEFINE_DTI(uBaseEffect, uCoord, 0);
