#include "engine/gui/cGUIObj2D.h"

KX_DEFINE_DTI(cGUIObj2D, cGUIObject, 0);
KX_DEFINE_DTI(cGUIObjNull, cGUIObj2D, 0);
