#include "game/court/uCourtInDemoGUI.h"

KX_DEFINE_DTI(uCourtInDemoGUI, uAppGUI, 0);
