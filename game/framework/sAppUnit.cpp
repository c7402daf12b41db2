#include "game/framework/sAppUnit.h"

KX_DEFINE_DTI(sAppUnit, sUnit, 0);
