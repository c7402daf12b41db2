#pragma once
// Development areas: a grid view and its GUI variant. Neither is requested by
// the game's own flow; the area system's debug menu lists them.
#include "game/framework/aAppArea.h"

class aGrid : public aAppArea {
  KX_DECLARE_DTI(aGrid)
 public:
  // Outside aGame: entering the grid from a game screen ends the screen and aGame.
  const KxDTI* getParentArea() const override { return &cArea::DTI; }
  void start() override;
  void end() override;
};

class aGridGUI : public aGrid {
  KX_DECLARE_DTI(aGridGUI)
 public:
  const KxDTI* getParentArea() const override { return &aGrid::DTI; }
  // As the grid, shown in viewport 2 only.
  void start() override;
};
