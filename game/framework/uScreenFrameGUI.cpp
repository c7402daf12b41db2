#include "game/framework/uScreenFrameGUI.h"

KX_DEFINE_DTI(uScreenFrameGUI, uAppGUI, 0);
