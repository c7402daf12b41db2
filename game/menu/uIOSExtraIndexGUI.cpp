#include "game/menu/uIOSExtraIndexGUI.h"

KX_DEFINE_DTI(uIOSExtraIndexGUI, uAppGUI, 0);
