#pragma once
// Full-screen text pages such as documents.
// Not yet: its layout and behaviour.
#include "engine/core/KxMath.h"
#include "game/framework/uAppGUI.h"

class uTextcutGUI : public uAppGUI {
  KX_DECLARE_DTI(uTextcutGUI)
 public:
  uTextcutGUI() = default;

  // The picture tint; kept until pictures exist.
  void setColor(const KxVector4& color) { mColor = color; }
  KxVector4 mColor{1, 1, 1, 1};
};
