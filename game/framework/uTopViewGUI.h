#pragma once
// The top view: a map of the place seen from above.
// Not yet: its layout and behaviour.
#include "engine/core/KxMath.h"
#include "game/framework/uAppGUI.h"
#include "game/framework/cSaveBlock.h"

class uTopViewGUI : public uAppGUI {
  KX_DECLARE_DTI(uTopViewGUI)
 public:
  uTopViewGUI() = default;

  // The picture tint of a display part; kept until pictures exist.
  void setColor(const KxVector4& color, s32 part) {
    if (part == 0) mColor = color;
  }
  KxVector4 mColor{1, 1, 1, 1};

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 8;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

  s32 mRow = -1;  // part 0's row; -1 closed
  s32 mSequence = 0;
};
