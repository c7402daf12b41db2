#include "game/menu/uIOSExtraWallpaperGUI.h"

KX_DEFINE_DTI(uIOSExtraWallpaperGUI, uAppGUI, 0);
