#include "game/special/uPsychoGUI.h"

KX_DEFINE_DTI(uPsychoGUI, uAppGUI, 0);
