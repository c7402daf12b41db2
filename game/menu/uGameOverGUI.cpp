#include "game/menu/uGameOverGUI.h"

KX_DEFINE_DTI(uGameOverGUI, uAppGUI, 0);
