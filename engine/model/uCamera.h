#pragma once
// Camera units: the view a viewport shows.
// Not yet: eye, target, field of view, the view and projection matrices and
// the free camera's controls; the units only take their place in move lines.
#include "engine/framework/cUnit.h"

class uCamera : public cUnit {
  KX_DECLARE_DTI(uCamera)
};

class uFreeCamera : public uCamera {
  KX_DECLARE_DTI(uFreeCamera)
};
