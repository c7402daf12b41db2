#include "game/menu/uCheckMainGUI.h"

KX_DEFINE_DTI(uCheckMainGUI, uAppGUI, 0);
