#include "game/character/uBg.h"

KX_DEFINE_DTI(uBg, uAppCameraModel, 0);
