#include "game/menu/uIOSExtraEvtcutGUI.h"

KX_DEFINE_DTI(uIOSExtraEvtcutGUI, uAppGUI, 0);
