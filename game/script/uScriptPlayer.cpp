#include "game/script/uScriptPlayer.h"

KX_DEFINE_DTI(uScriptPlayer, uAppGUI, 0);
