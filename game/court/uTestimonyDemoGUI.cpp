#include "game/court/uTestimonyDemoGUI.h"

KX_DEFINE_DTI(uTestimonyDemoGUI, uCourtDemoGUI, 0);
