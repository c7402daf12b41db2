#include "game/court/uCourtInDemoGUI.h"

KX_DEFINE_DTI(uCourtInDemoGUI, uCourtDemoGUI, 0);
