#include "game/character/uBigFaceBgGUI.h"

KX_DEFINE_DTI(uBigFaceBgGUI, uAppGUI, 0);
