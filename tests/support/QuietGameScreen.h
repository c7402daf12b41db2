#pragma once
// A game screen that does nothing of its own, for tests that run the main
// system without the game's own screens (the start-up check goes on to the
// logo, whose fades cover the screen).
#include "game/framework/aAppArea.h"

class aQuietGameScreen : public aAppArea {
  KX_DECLARE_DTI(aQuietGameScreen)
};
