#include "game/menu/uCreditTextGUI.h"

KX_DEFINE_DTI(uCreditTextGUI, uAppGUI, 0);
