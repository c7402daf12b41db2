#include "game/investigation/uSubPanelTopicGUI.h"

KX_DEFINE_DTI(uSubPanelTopicGUI, uSubPanelBaseGUI, 0);
