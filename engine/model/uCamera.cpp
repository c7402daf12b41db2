#include "engine/model/uCamera.h"

KX_DEFINE_DTI(uCamera, cUnit, KX_DTI_ABSTRACT);
KX_DEFINE_DTI(uFreeCamera, uCamera, 0);
