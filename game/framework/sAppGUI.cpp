#include "game/framework/sAppGUI.h"

KX_DEFINE_DTI(sAppGUI, sGUI, 0);
KX_DEFINE_DTI(uAppGUI, uGUI, 0);
