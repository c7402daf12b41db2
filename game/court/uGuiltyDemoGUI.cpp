#include "game/court/uGuiltyDemoGUI.h"

KX_DEFINE_DTI(uGuiltyDemoGUI, uAppGUI, 0);
