#include "game/menu/uIOSManualGUI.h"

KX_DEFINE_DTI(uIOSManualGUI, uAppGUI, 0);
