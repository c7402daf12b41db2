#include "game/special/uKokoroScope.h"

KX_DEFINE_DTI(uKokoroScope, uAppUnit, 0);
