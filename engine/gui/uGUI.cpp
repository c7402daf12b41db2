#include "engine/gui/uGUI.h"

KX_DEFINE_DTI(cGUIInstance, KxObject, 0);
KX_DEFINE_DTI(cGUIInstNull, cGUIInstance, 0);
KX_DEFINE_DTI(uGUI, uCoord, 0);
