#pragma once
// The wallpaper behind the menus that open over the title or over a game in
// progress: one of six layouts, hidden until a caller shows it. The index
// comes from saves and scripts, so a value outside the table is refused.
#include "game/framework/uAppGUI.h"

class uIOSWallpaperGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSWallpaperGUI)
 public:
  static constexpr s32 WALLPAPER_NUM = 6;
  // The layout of each wallpaper.
  static constexpr const char* LAYOUTS[WALLPAPER_NUM] = {
      "UI\\4_menu\\40_title\\common_bg",
      "UI\\0_system\\02_common\\sys_wallpaper",
      "UI\\0_system\\02_common\\sys_wallpaper_crt01",
      "UI\\0_system\\02_common\\sys_wallpaper_dtc00",
      "UI\\0_system\\02_common\\sys_wallpaper_dtc01",
      "UI\\0_system\\02_common\\sys_wallpaper_dtc02",
  };
  enum : s32 {
    WALLPAPER_TITLE = 0,
    WALLPAPER_SYSTEM = 1,
    WALLPAPER_SYSTEM_FLAG = 2,  // the system wallpaper while system flag 28 is on
    WALLPAPER_DETECTIVE = 3,    // 3 + the player in a scene mode
  };
  static constexpr u32 SYS_FLAG_WALLPAPER = 28;

  uIOSWallpaperGUI();

  // The layout of wallpaper n, null outside 0-5.
  static const char* getLayoutPath(s32 index);
  // The story's choice: by the player in a scene mode (any player but 1 and
  // 2 gives the first), else by system flag 28.
  static s32 selectStoryWallpaper(s32 sceMode, s32 player, bool systemFlag28);

  // Loads and plays that wallpaper unless it is the current one; an index
  // outside 0-5 is printed and changes nothing.
  void setWallpaper(s32 index);
  s32 getWallpaper() const { return s32(mWallpaper); }

  // A menu opening over the title: the wallpaper unit (made when missing)
  // just below the menu's priority, on the title wallpaper, shown.
  static uIOSWallpaperGUI* showBelowMenu(u32 menuPriority);

 private:
  u32 mWallpaper = 0;
};
