#include "game/menu/uIOSTitleGUI.h"

KX_DEFINE_DTI(uIOSTitleGUI, uAppGUI, 0);
