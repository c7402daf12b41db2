#pragma once
// The game's unit system: the unit hub with its fixed unit slots, the common
// GUIs and the game's move lines and unit groups.
// Not yet: the unit slots, the line and group name tables, the common GUIs
// and the draw-group rules.
#include "engine/framework/sUnit.h"

class sAppUnit : public sUnit {
  KX_DECLARE_DTI(sAppUnit)
 public:
  static constexpr u32 LINE_FILTER = 14;
  static constexpr u32 GROUP_STATIC = 16;  // survives the end of a game screen

  sAppUnit() : sUnit(32, 64) {}

  static sAppUnit* get() { return kxCast<sAppUnit>(sUnit::get()); }

  using sUnit::addUnit;
  // Puts a created unit at the end of a move line with its group mask.
  bool addUnit(cUnit* unit, u32 line, const u64& groupMask) { return sUnit::addUnit(line, unit, groupMask); }

  void createCommonGUI() {}
  void deleteCommonGUI() {}
  // Re-evaluates which lines and groups draw; right after the third pass.
  void updateDrawGroup() {}
};
