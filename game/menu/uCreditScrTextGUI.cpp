#include "game/menu/uCreditScrTextGUI.h"

KX_DEFINE_DTI(uCreditScrTextGUI, uAppGUI, 0);
