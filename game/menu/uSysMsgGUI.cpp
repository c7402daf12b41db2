#include "game/menu/uSysMsgGUI.h"

KX_DEFINE_DTI(uSysMsgGUI, uAppGUI, 0);
