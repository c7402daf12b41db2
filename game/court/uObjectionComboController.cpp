#include "game/court/uObjectionComboController.h"

KX_DEFINE_DTI(uObjectionComboController, uAppUnit, 0);
