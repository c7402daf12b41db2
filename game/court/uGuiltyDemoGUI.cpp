#include "game/court/uGuiltyDemoGUI.h"

KX_DEFINE_DTI(uGuiltyDemoGUI, uCourtDemoGUI, 0);
