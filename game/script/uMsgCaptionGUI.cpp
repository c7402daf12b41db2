#include "game/script/uMsgCaptionGUI.h"

KX_DEFINE_DTI(uMsgCaptionGUI, uAppGUI, 0);
