#include "game/menu/uIOSOptionGUI.h"

KX_DEFINE_DTI(uIOSOptionGUI, uAppGUI, 0);
