#pragma once
// The small picture of an item shown beside the text.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"
#include "game/framework/cSaveBlock.h"

class uThumbnailGUI : public uAppGUI {
  KX_DECLARE_DTI(uThumbnailGUI)
 public:
  uThumbnailGUI() = default;

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 20;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

  s32 mState = 0;  // 1 appearing and 3 shown reopen on load
  s32 mKind = 0;   // 0 evidence, else a person file
  s32 mVariant = 0;
  s32 mId = 0;
  s32 mDrawMode = 3;
};
