#include "game/character/uSce00OpDemoCtrl.h"

KX_DEFINE_DTI(uSce00OpDemoCtrl, uAppUnit, 0);
