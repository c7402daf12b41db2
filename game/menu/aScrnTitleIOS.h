#pragma once
// The title screen: the story and the extras start from it, and the story
// returns to it through the start-up check.
// Not yet: the menus and the moves on; the screen is ready at once and then
// stays.
#include "game/framework/aAppArea.h"

class aScrnTitleIOS : public aAppArea {
  KX_DECLARE_DTI(aScrnTitleIOS)
};
