#include "game/menu/uIOSTitleMainGUI.h"

KX_DEFINE_DTI(uIOSTitleMainGUI, uAppGUI, 0);
