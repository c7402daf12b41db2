#include "game/character/uScene.h"

KX_DEFINE_DTI(uScene, uAppUnit, 0);
