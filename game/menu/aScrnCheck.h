#pragma once
// The start-up check screen, the first area the game asks for.
// Not yet: the checks and the move on to the logo screen; the screen is
// ready at once and then stays.
#include "game/framework/aAppArea.h"

class aScrnCheck : public aAppArea {
  KX_DECLARE_DTI(aScrnCheck)
};
