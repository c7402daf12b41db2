#include "game/court/uRetryDemoGUI.h"

KX_DEFINE_DTI(uRetryDemoGUI, uAppGUI, 0);
