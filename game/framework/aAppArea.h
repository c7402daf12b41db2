#pragma once
// The game's area base: every game screen derives from it and so lives
// inside one aGame, which stays active while the screens change. A screen
// starts with the sounds and the screen quakes stopped and ends with every
// non-static unit killed and the temporary archive lists emptied.
#include "engine/framework/cArea.h"

class aAppArea : public cArea {
  KX_DECLARE_DTI(aAppArea)
 public:
  void start() override;
  void update() override {}
  // Kills every unit outside the STATIC group and empties archive lists 1-5.
  void end() override;
  const KxDTI* getParentArea() const override { return &aGame::DTI; }
};
