#include "engine/model/uColorFog.h"

KX_DEFINE_DTI(uColorFog, uFog, 0);
