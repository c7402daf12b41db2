#pragma once
// The 2D effect unit: plays a 2D effect file with its own emitters in screen
// space.
// Not yet: the file and the emitters; the unit does nothing and ends when killed.
#include "engine/framework/uCoord.h"

class uEffect2D : public uCoord {
  KX_DECLARE_DTI(uEffect2D)
 public:
  uEffect2D() = default;
};
