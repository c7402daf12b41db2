#include "game/menu/uDrologoGUI.h"

KX_DEFINE_DTI(uDrologoGUI, uAppGUI, 0);
