#include "game/menu/uSaveLoadGUI.h"

KX_DEFINE_DTI(uSaveLoadGUI, uAppGUI, 0);
