#pragma once
// The picture between episodes, chosen by the scenario number. The
// episode-end command makes it, shows it while it asks about saving and
// continuing, and deletes it.
#include "game/framework/uAppGUI.h"

class uIntervalWallpaperGUI : public uAppGUI {
  KX_DECLARE_DTI(uIntervalWallpaperGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\0_system\\02_common\\sys_wallpaper_interval_jpn";
  static constexpr s32 PICTURE_INSTANCE = 3, PASS_INSTANCE = 5;
  static constexpr u32 PRIORITY = 2000;
  static constexpr u32 DRAW_PASS = 2;

  uIntervalWallpaperGUI() = default;

  void setup() override;

  // The picture's sequence for a scenario; a number outside 0-5 gives
  // scenario 0's.
  static u32 getPictureSequence(s64 scenarioNo);
};
