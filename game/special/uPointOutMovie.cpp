#include "game/special/uPointOutMovie.h"

KX_DEFINE_DTI(uPointOutMovie, uAppUnit, 0);
