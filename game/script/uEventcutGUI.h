#pragma once
// Still pictures over or inside the scene.
// Not yet: its layout and behaviour.
#include "engine/core/KxMath.h"
#include "game/framework/uAppGUI.h"
#include "game/framework/cSaveBlock.h"

class uEventcutGUI : public uAppGUI {
  KX_DECLARE_DTI(uEventcutGUI)
 public:
  uEventcutGUI() = default;

  // The picture tint; kept until pictures exist.
  void setColor(const KxVector4& color) { mColor = color; }
  KxVector4 mColor{1, 1, 1, 1};

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 68;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

  s32 mShownRow = -1;    // layer 0's row
  f32 mDepth = -1.0f;    // layer 0's depth; -1 when not in front
  s32 mZoomKind = 0;
  s32 mZoomFrom[4] = {};
  s32 mZoomTo[4] = {};
  f32 mZoomTime = 0.0f;
  f32 mZoomDuration = 0.0f;
  s32 mBaseRect[4] = {};
};
