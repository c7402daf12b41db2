#include "game/special/uInsightDemoGUI.h"

KX_DEFINE_DTI(uInsightDemoGUI, uAppGUI, 0);
