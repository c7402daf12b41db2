#include "game/menu/uLoadingIconGUI.h"

KX_DEFINE_DTI(uLoadingIconGUI, uAppGUI, 0);
