#include "game/court/uSubPanelChoiceGUI.h"

KX_DEFINE_DTI(uSubPanelChoiceGUI, uSubPanelBaseGUI, 0);
