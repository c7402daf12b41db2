#include "game/investigation/uTextcutGUIImpl.h"

KX_DEFINE_DTI(uTextcutGUIImpl, uAppGUI, 0);
