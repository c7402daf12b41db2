/*
 * Switches one unit between six layouts by index. setWallpaper checks the index, then either
 * stores the path for setup or loads it at once, depending on whether the unit has started.
 * showBelowMenu gets the shared unit from sAppUnit and readies it for a menu.
 */
#include "game/menu/uIOSWallpaperGUI.h"

#include "game/framework/sAppUnit.h"

KX_DEFINE_DTI(uIOSWallpaperGUI, uAppGUI, 0);

uIOSWallpaperGUI::uIOSWallpaperGUI() : uAppGUI(LAYOUTS[WALLPAPER_TITLE]) { setShown(false); }

const char* uIOSWallpaperGUI::getLayoutPath(s32 index) {
  return index >= 0 && index < WALLPAPER_NUM ? LAYOUTS[index] : nullptr;
}

s32 uIOSWallpaperGUI::selectStoryWallpaper(s32 sceMode, s32 player, bool systemFlag28) {
  // Player 2 gives 3 + 2 = 5; player 7 gives 3.
  if (sceMode != 0) return WALLPAPER_DETECTIVE + (player == 1 || player == 2 ? player : 0);
  return systemFlag28 ? WALLPAPER_SYSTEM_FLAG : WALLPAPER_SYSTEM;
}

void uIOSWallpaperGUI::setWallpaper(s32 index) {
  const char* path = getLayoutPath(index);
  if (!path) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uIOSWallpaperGUI::setWallpaper() index %d is out of range.\n", index);
    return;
  }
  // The conversion is sound because getLayoutPath has already refused negative numbers.
  if (u32(index) == mWallpaper) return;
  mWallpaper = u32(index);
  // Before the first update only the path changes: setup loads it.
  if (getBeFlag() <= STATE_NEW)
    setGUIPath(path);
  else
    loadGUI(path, true);
}

uIOSWallpaperGUI* uIOSWallpaperGUI::showBelowMenu(u32 menuPriority) {
  sAppUnit* units = sAppUnit::get();
  if (!units) return nullptr;
  units->createIOSWallpaperGUI();
  uIOSWallpaperGUI* wallpaper = units->getIOSWallpaperGUI().get();
  // Creation may have failed, so callers can receive null.
  if (!wallpaper) return nullptr;
  wallpaper->setPriority(menuPriority - 1);
  wallpaper->setWallpaper(WALLPAPER_TITLE);
  wallpaper->setShown(true);
  return wallpaper;
}
