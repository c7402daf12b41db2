#include "game/menu/uIOSExtraWallpaperGUI.h"

KX_DEFINE_DTI(uIOSExtraWallpaperGUI, uAppGUI, 0);

uIOSExtraWallpaperGUI::uIOSExtraWallpaperGUI() : uAppGUI(LAYOUT_PATH) {}

void uIOSExtraWallpaperGUI::setup() {
  uAppGUI::setup();
  if (mDrawInScene) setDrawView(DRAW_VIEW_SCENE);
}
