#include "game/menu/aScrnTitleIOS.h"

KX_DEFINE_DTI(aScrnTitleIOS, aAppArea, 0);
