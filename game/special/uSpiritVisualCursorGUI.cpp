#include "game/special/uSpiritVisualCursorGUI.h"

KX_DEFINE_DTI(uSpiritVisualCursorGUI, uAppGUI, 0);
