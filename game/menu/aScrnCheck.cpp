#include "game/menu/aScrnCheck.h"

KX_DEFINE_DTI(aScrnCheck, aAppArea, 0);
