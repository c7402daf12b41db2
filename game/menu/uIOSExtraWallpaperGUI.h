#pragma once
// The picture behind the extras' sub screens. With its switch set before
// the set-up it is drawn in view 0, with the 3D scene, instead of with the
// GUIs (the costume screen puts its characters in front of it).
#include "game/framework/uAppGUI.h"

class uIOSExtraWallpaperGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSExtraWallpaperGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\4_menu\\43_extra\\ios_ex_wallpaper";
  static constexpr u32 DRAW_VIEW_SCENE = 1u << 0;

  uIOSExtraWallpaperGUI();

  void setup() override;
  void setDrawInScene(bool on) { mDrawInScene = on; }
  bool isDrawInScene() const { return mDrawInScene; }

 private:
  bool mDrawInScene = false;
};
