#pragma once
// The base of the 3D effect units: what an effect list player and the simple
// effect unit share.
// Not yet: every field and operation; the unit does nothing and ends when killed.
#include "engine/framework/uCoord.h"

class uBaseEffect : public uCoord {
  KX_DECLARE_DTI(uBaseEffect)
 public:
  uBaseEffect() = default;
};
