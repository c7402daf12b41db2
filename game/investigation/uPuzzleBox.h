#pragma once
// The puzzle box: a 3D box the player turns until it opens.
// Not yet: the box model, its play and opening routines and the save block.
#include "game/framework/uAppUnit.h"

class uPuzzleBox : public uAppUnit {
  KX_DECLARE_DTI(uPuzzleBox)
 public:
  uPuzzleBox() = default;

  s32 mPhase = 0;
  // Whether menus and panel buttons may act while it runs; its own
  // routines will decide.
  bool isOperable() const { return mOperable; }
  bool mOperable = false;
};
