#pragma once
// The puzzle box: a 3D box the player turns until it opens.
// Not yet: the box model and its play and opening routines; the save block
// carries its phase.
#include "game/framework/uAppUnit.h"
#include "game/framework/cSaveBlock.h"

class uPuzzleBox : public uAppUnit {
  KX_DECLARE_DTI(uPuzzleBox)
 public:
  uPuzzleBox() = default;

  s32 mPhase = 0;
  // Whether menus and panel buttons may act while it runs; its own
  // routines will decide.
  bool isOperable() const { return mOperable; }
  bool mOperable = false;

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 32;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);
  // The restore test after a load: true while the unit is still restoring.
  bool isRestoring(const cSaveBlockView& in) const;
  // Creates the unit through the unit hub, sets the mode bit and loads its
  // sound kind.
  static void startPuzzleBox();
  static constexpr s32 SE_KIND = 16;
};
