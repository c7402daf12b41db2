#pragma once
// The base of small collision records; its class record makes no instances.
#include "engine/core/KxObject.h"

namespace nCollision {

class cAllocaterIntermediate : public KxObject {
  KX_DECLARE_DTI(cAllocaterIntermediate)
 protected:
  cAllocaterIntermediate() = default;
};

}  // namespace nCollision
