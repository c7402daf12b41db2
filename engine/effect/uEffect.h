#pragma once
// The 3D effect unit: plays an effect list with one particle generator per
// enabled entry.
// Not yet: the list, the generators and the joints; the unit does nothing and
// ends when killed.
#include "engine/effect/uBaseEffect.h"

class uEffect : public uBaseEffect {
  KX_DECLARE_DTI(uEffect)
 public:
  uEffect() = default;
};
