#pragma once
// The extras page of wallpapers.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uIOSExtraWallpaperGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSExtraWallpaperGUI)
 public:
  uIOSExtraWallpaperGUI() = default;
};
