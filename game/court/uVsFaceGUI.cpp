#include "game/court/uVsFaceGUI.h"

KX_DEFINE_DTI(uVsFaceGUI, uAppGUI, 0);
