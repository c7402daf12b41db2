#pragma once
// The wallpaper behind the chapter-end interval.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uIntervalWallpaperGUI : public uAppGUI {
  KX_DECLARE_DTI(uIntervalWallpaperGUI)
 public:
  uIntervalWallpaperGUI() = default;
};
