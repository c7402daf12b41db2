#include "game/menu/uIOSWallpaperGUI.h"

KX_DEFINE_DTI(uIOSWallpaperGUI, uAppGUI, 0);
