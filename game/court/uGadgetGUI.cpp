#include "game/court/uGadgetGUI.h"

KX_DEFINE_DTI(uGadgetGUI, uAppGUI, 0);
