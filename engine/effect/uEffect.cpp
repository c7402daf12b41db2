#include "engine/effect/uEffect.h"

KX_DEFINE_DTI(uEffect, uBaseEffect, 0);
