#pragma once
// The common base of the units that put movable collision into the
// collision system. It adds nothing to cUnit and is never made itself.
#include "engine/framework/cUnit.h"

class uScrollCollision : public cUnit {
  KX_DECLARE_DTI(uScrollCollision)
 protected:
  uScrollCollision() = default;
};
