#pragma once
// Still pictures over or inside the scene.
// Not yet: its layout and behaviour.
#include "engine/core/KxMath.h"
#include "game/framework/uAppGUI.h"

class uEventcutGUI : public uAppGUI {
  KX_DECLARE_DTI(uEventcutGUI)
 public:
  uEventcutGUI() = default;

  // The picture tint; kept until pictures exist.
  void setColor(const KxVector4& color) { mColor = color; }
  KxVector4 mColor{1, 1, 1, 1};
};
