#include "game/menu/aScrnLogo.h"

KX_DEFINE_DTI(aScrnLogo, aAppArea, 0);
