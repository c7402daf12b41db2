#pragma once
// The game's effect system.
// Not yet: its start-up step and the two effects it keeps; only the
// per-frame offsets and the game's effect move lines exist.
#include "engine/core/KxMath.h"
#include "engine/effect/sEffect.h"

class sAppEffect : public sEffect {
  KX_DECLARE_DTI(sAppEffect)
 public:
  sAppEffect() = default;

  static sAppEffect* get() { return kxCast<sAppEffect>(sEffect::get()); }

  // The game's own lines for the effects it starts.
  u32 getEmitterMoveLine() override { return 24; }              // slot 11
  u32 getEventEmitterMoveLine() override { return 26; }         // slot 12
  u32 getTimelineEffectMoveLine() override { return 23; }       // slot 13
  u32 getEventTimelineEffectMoveLine() override { return 25; }  // slot 14

  void setup() {}
  // Each frame after the render system's frame begin, unless the unit passes are paused.
  void resetOffsets() {
    mOffset[0] = KxVector3();
    mOffset[1] = KxVector3();
  }
  // At shutdown: lets the two kept effects go.
  void preDelete() {}

  const KxVector3& getOffset(u32 i) const { return mOffset[i & 1]; }
  void setOffset(u32 i, const KxVector3& offset) { mOffset[i & 1] = offset; }

 private:
  KxVector3 mOffset[2];
};
