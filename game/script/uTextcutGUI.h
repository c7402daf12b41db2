#pragma once
// Full-screen text pages such as documents.
// Not yet: its layout and behaviour.
#include "engine/core/KxMath.h"
#include "game/framework/uAppGUI.h"
#include "game/framework/cSaveBlock.h"

class uTextcutGUI : public uAppGUI {
  KX_DECLARE_DTI(uTextcutGUI)
 public:
  uTextcutGUI() = default;

  // The picture tint; kept until pictures exist.
  void setColor(const KxVector4& color) { mColor = color; }
  KxVector4 mColor{1, 1, 1, 1};

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 4;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);
  static constexpr s32 ROW_NUM = 99;

  s32 mShownRow = -1;  // layer 0's row; -1 none
};
