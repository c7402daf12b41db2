#pragma once
// The short screen passed through whenever the story is started or restarted
// from outside the scenario area.
// Not yet: its states (the cover, the snapshot slot, the hand-over to the
// scenario area); the screen is ready at once and then stays.
#include "game/framework/aAppArea.h"

class aScenarioPreJump : public aAppArea {
  KX_DECLARE_DTI(aScenarioPreJump)
};
