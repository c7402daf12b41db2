#include "game/script/uTextcutGUI.h"

KX_DEFINE_DTI(uTextcutGUI, uAppGUI, 0);
