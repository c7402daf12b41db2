#include "engine/effect/uCameraEffect.h"

KX_DEFINE_DTI(uCameraEffect, uEffect, 0);
