#include "game/court/uCourtFileGUI.h"

KX_DEFINE_DTI(uCourtFileGUI, uAppGUI, 0);
