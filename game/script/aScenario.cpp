#include "game/script/aScenario.h"

KX_DEFINE_DTI(aScenario, aAppArea, 0);
