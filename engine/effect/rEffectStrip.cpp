#include "engine/effect/rEffectStrip.h"

KX_DEFINE_DTI(rEffectStrip, cResource, 0);
