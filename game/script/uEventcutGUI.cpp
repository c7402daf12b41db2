#include "game/script/uEventcutGUI.h"

KX_DEFINE_DTI(uEventcutGUI, uAppGUI, 0);
