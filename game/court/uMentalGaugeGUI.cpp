#include "game/court/uMentalGaugeGUI.h"

KX_DEFINE_DTI(uMentalGaugeGUI, uAppGUI, 0);
