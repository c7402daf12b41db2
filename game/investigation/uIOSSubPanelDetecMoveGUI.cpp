#include "game/investigation/uIOSSubPanelDetecMoveGUI.h"

KX_DEFINE_DTI(uIOSSubPanelDetecMoveGUI, uSubPanelBaseGUI, 0);
