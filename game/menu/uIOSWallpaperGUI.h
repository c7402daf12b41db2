#pragma once
// The wallpaper behind the menus.
// Not yet: its layout and behaviour.
#include "game/framework/uAppGUI.h"

class uIOSWallpaperGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSWallpaperGUI)
 public:
  uIOSWallpaperGUI() = default;

  // Wallpaper 0-5; its layout is not loaded yet, only the choice kept.
  void setWallpaper(s32 wallpaper) { mWallpaper = wallpaper; }
  s32 getWallpaper() const { return mWallpaper; }
  s32 mWallpaper = -1;
};
