#include "engine/gui/cGUIObject.h"

KX_DEFINE_DTI(cGUIObject, KxObject, 0);
KX_DEFINE_DTI(cGUIObjRoot, cGUIObject, 0);
