#include "game/special/uSpiritAssertionChangeGUI.h"

KX_DEFINE_DTI(uSpiritAssertionChangeGUI, uAppGUI, 0);
