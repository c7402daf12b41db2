#include "game/framework/sAppGUI.h"

KX_DEFINE_DTI(sAppGUI, sGUI, 0);
