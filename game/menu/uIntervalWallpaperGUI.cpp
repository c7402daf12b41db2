#include "game/menu/uIntervalWallpaperGUI.h"

KX_DEFINE_DTI(uIntervalWallpaperGUI, uAppGUI, 0);
