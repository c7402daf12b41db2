#include "game/court/uPageNoGUI.h"

KX_DEFINE_DTI(uPageNoGUI, uAppGUI, 0);
