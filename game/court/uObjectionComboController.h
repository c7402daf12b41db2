#pragma once
// The objection combo: the thinking-route timeline, its main GUI and the
// player's charge and level.
// Not yet: its timelines, routines, items and save block.
#include "game/framework/uAppUnit.h"

class uObjectionComboController : public uAppUnit {
  KX_DECLARE_DTI(uObjectionComboController)
 public:
  uObjectionComboController() = default;
};
