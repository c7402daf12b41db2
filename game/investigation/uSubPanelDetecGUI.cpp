#include "game/investigation/uSubPanelDetecGUI.h"

KX_DEFINE_DTI(uSubPanelDetecGUI, uSubPanelBaseGUI, 0);
