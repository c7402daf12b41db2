#pragma once
// The logo screen, between the start-up check and the title.
// Not yet: the logos and the move on to the title; the screen is ready at
// once and then stays.
#include "game/framework/aAppArea.h"

class aScrnLogo : public aAppArea {
  KX_DECLARE_DTI(aScrnLogo)
};
