#include "game/script/uMsgWndGUI.h"

KX_DEFINE_DTI(uMsgWndGUI, uAppGUI, 0);
