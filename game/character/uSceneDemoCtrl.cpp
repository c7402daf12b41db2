#include "game/character/uSceneDemoCtrl.h"

KX_DEFINE_DTI(uSceneDemoCtrl, uAppUnit, 0);
