#include "game/framework/sAppEffect.h"

KX_DEFINE_DTI(sAppEffect, sEffect, 0);
