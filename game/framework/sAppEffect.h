#pragma once
// The game's effect system.
// Not yet: its start-up step and the two effects it keeps; only the
// "EffectVolume" setting and the per-frame offsets exist.
#include "engine/core/KxMath.h"
#include "engine/effect/sEffect.h"

class sAppEffect : public sEffect {
  KX_DECLARE_DTI(sAppEffect)
 public:
  sAppEffect();
  ~sAppEffect() override;

  static sAppEffect* get() { return kxCast<sAppEffect>(sEffect::get()); }

  void setup() {}
  // Each frame after the render system's frame begin, unless the unit passes are paused.
  void resetOffsets() {
    mOffset[0] = KxVector3();
    mOffset[1] = KxVector3();
  }
  // At shutdown: lets the two kept effects go.
  void preDelete() {}

  // 0 "LOW", 1 "MEDIUM", 2 "HIGH".
  u32 getEffectVolume() const { return mEffectVolume; }
  void setEffectVolume(u32 volume) { mEffectVolume = volume; }
  const KxVector3& getOffset(u32 i) const { return mOffset[i & 1]; }
  void setOffset(u32 i, const KxVector3& offset) { mOffset[i & 1] = offset; }

 private:
  u32 mEffectVolume = 2;
  KxVector3 mOffset[2];
};
