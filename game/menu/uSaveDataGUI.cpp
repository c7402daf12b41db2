#include "game/menu/uSaveDataGUI.h"

KX_DEFINE_DTI(uSaveDataGUI, uAppGUI, 0);
