#pragma once
// The objection combo: the thinking-route timeline, its main GUI and the
// player's charge and level.
// Not yet: its timelines, routines and items; the save block carries its
// level and stage.
#include "game/framework/uAppUnit.h"
#include "game/framework/cSaveBlock.h"

class uObjectionComboController : public uAppUnit {
  KX_DECLARE_DTI(uObjectionComboController)
 public:
  uObjectionComboController() = default;

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 32;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

  s32 mLevel = 0;
  s32 mStage = 0;
};
