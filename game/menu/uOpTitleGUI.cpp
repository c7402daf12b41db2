#include "game/menu/uOpTitleGUI.h"

KX_DEFINE_DTI(uOpTitleGUI, uAppGUI, 0);
