#pragma once
// The base of the 3D effect units: what an effect list player and the simple
// effect unit share.
// Not yet: every field and operation; the unit does nothing and ends when killed.
#include "engine/core/KxMath.h"
#include "engine/framework/uCoord.h"

class uBaseEffect : public uCoord {
  KX_DECLARE_DTI(uBaseEffect)
 public:
  uBaseEffect() = default;

  void setTransparency(f32 t) {
    mTransparency[0] = KxVector4(t, t, t, t);
    mTransparency[1] = KxVector4(t, t, t, t);
  }
  f32 getTransparency() const { return mTransparency[0].x; }

 private:
  KxVector4 mTransparency[2] = {KxVector4::ONE, KxVector4::ONE};
};
