#pragma once
// The top view: a map of the place seen from above.
// Not yet: its layout and behaviour.
#include "engine/core/KxMath.h"
#include "game/framework/uAppGUI.h"

class uTopViewGUI : public uAppGUI {
  KX_DECLARE_DTI(uTopViewGUI)
 public:
  uTopViewGUI() = default;

  // The picture tint of a display part; kept until pictures exist.
  void setColor(const KxVector4& color, s32 part) {
    if (part == 0) mColor = color;
  }
  KxVector4 mColor{1, 1, 1, 1};
};
