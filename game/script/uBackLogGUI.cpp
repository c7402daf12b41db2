#include "game/script/uBackLogGUI.h"

KX_DEFINE_DTI(uBackLogGUI, uAppGUI, 0);
