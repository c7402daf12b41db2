#include "game/special/uOracleDemo.h"

KX_DEFINE_DTI(uOracleDemo, uAppGUI, 0);
