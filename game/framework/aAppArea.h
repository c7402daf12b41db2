#pragma once
// The game's area base: every game screen derives from it and so lives
// inside one aGame, which stays active while the screens change.
// Not yet: stopping sounds and effects at the start and releasing archive
// lists 1-5 at the end.
#include "engine/framework/cArea.h"

class aAppArea : public cArea {
  KX_DECLARE_DTI(aAppArea)
 public:
  const KxDTI* getParentArea() const override { return &aGame::DTI; }
  // Kills every unit outside the STATIC group.
  void end() override;
};
