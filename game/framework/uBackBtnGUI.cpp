#include "game/framework/uBackBtnGUI.h"

KX_DEFINE_DTI(uBackBtnGUI, uAppGUI, 0);
