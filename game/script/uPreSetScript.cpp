#include "game/script/uPreSetScript.h"

KX_DEFINE_DTI(uPreSetScript, uAppGUI, 0);
