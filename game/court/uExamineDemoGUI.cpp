#include "game/court/uExamineDemoGUI.h"

KX_DEFINE_DTI(uExamineDemoGUI, uCourtDemoGUI, 0);
