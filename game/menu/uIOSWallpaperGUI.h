#pragma once
// The wallpaper behind the menus.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uIOSWallpaperGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSWallpaperGUI)
 public:
  uIOSWallpaperGUI() = default;
};
