#include "engine/effect/uSimpleEffect.h"

KX_DEFINE_DTI(uSimpleEffect, uBaseEffect, 0);
