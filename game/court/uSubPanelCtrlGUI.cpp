#include "game/court/uSubPanelCtrlGUI.h"

KX_DEFINE_DTI(uSubPanelCtrlGUI, uAppGUI, 0);
