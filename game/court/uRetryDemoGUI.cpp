#include "game/court/uRetryDemoGUI.h"

KX_DEFINE_DTI(uRetryDemoGUI, uCourtDemoGUI, 0);
