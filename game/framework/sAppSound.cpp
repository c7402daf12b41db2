#include "game/framework/sAppSound.h"

KX_DEFINE_DTI(sAppSound, sSound, 0);
