#include "game/court/uTestimonyGUI.h"

KX_DEFINE_DTI(uTestimonyGUI, uAppGUI, 0);
