#include "game/court/uNotGuiltyDemoGUI.h"

KX_DEFINE_DTI(uNotGuiltyDemoGUI, uAppGUI, 0);
