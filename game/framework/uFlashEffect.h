#pragma once
// Screen flashes: the master fader of its display is set at once each frame
// to a cover that starts at 0.6 and falls to 0 over the fade time, with a
// pause between flashes.
#include "engine/core/KxMath.h"
#include "game/framework/uAppUnit.h"

class uFlashEffect : public uAppUnit {
  KX_DECLARE_DTI(uFlashEffect)
 public:
  enum : u32 { RNO_IDLE = 0, RNO_SHOW = 1, RNO_PAUSE = 2 };

  explicit uFlashEffect(s32 index = 0) : mIndex(index & 1) {}
  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;

  // Restarts a running flash.
  void request(s32 count, f32 fadeTime, f32 offTime);

  s32 mIndex;
  f32 mFadeTime = 1.0f;
  f32 mOffTime = 0.0f;
  f32 mTime = 0.0f;
  s32 mCount = 0;
  KxColor mColor{255, 255, 255, 255};

 private:
  void cover(f32 level);
  void stop();
};
