#include "game/character/uAppLayout.h"

KX_DEFINE_DTI(uAppLayout, uAppUnit, 0);
