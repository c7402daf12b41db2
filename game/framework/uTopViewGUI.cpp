#include "game/framework/uTopViewGUI.h"

KX_DEFINE_DTI(uTopViewGUI, uAppGUI, 0);
