#include "game/character/rCharacter.h"

KX_DEFINE_DTI(rCharacter, cResource, 0);
