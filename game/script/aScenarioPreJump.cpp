#include "game/script/aScenarioPreJump.h"

KX_DEFINE_DTI(aScenarioPreJump, aAppArea, 0);
