#include "game/special/uKokoroDemoGUI.h"

KX_DEFINE_DTI(uKokoroDemoGUI, uAppGUI, 0);
