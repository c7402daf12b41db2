#include "game/special/uInsightGUI.h"

KX_DEFINE_DTI(uInsightGUI, uAppGUI, 0);
