#include "game/special/uSpiritVision.h"

KX_DEFINE_DTI(uSpiritVision, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uSpiritVision);
