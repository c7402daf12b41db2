#include "game/court/uObjectionGUI.h"

KX_DEFINE_DTI(uObjectionGUI, uAppGUI, 0);
