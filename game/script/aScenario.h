#pragma once
// The scenario area: the screen in which the story runs.
// Not yet: its steps (archives, the scenario's units, the start routine);
// the screen is ready at once and then stays.
#include "game/framework/aAppArea.h"

class aScenario : public aAppArea {
  KX_DECLARE_DTI(aScenario)
};
