#pragma once
// The simple effect unit: one entry of an effect list shown over the points of
// a vertex list.
// Not yet: the entry and the particles; the unit does nothing and ends when killed.
#include "engine/effect/uBaseEffect.h"

class uSimpleEffect : public uBaseEffect {
  KX_DECLARE_DTI(uSimpleEffect)
 public:
  uSimpleEffect() = default;
};
