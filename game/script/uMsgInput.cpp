#include "game/script/uMsgInput.h"

KX_DEFINE_DTI(uMsgInput, uAppUnit, 0);
