#include "game/menu/uStaffRoll.h"

KX_DEFINE_DTI(uStaffRoll, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uStaffRoll);
