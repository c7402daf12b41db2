#pragma once
// The screen quake of one display: while it runs it writes a random offset,
// scaled by its power, into the effect system's camera and raw offsets.
#include "engine/core/KxMath.h"
#include "game/framework/uAppUnit.h"

class uQuakeEffect : public uAppUnit {
  KX_DECLARE_DTI(uQuakeEffect)
 public:
  static constexpr u32 STATE_SIZE = 48;
  static constexpr s32 POWER_NUM = 4;

  explicit uQuakeEffect(s32 index = 0);
  void setup() override;
  void move() override;

  // Ignored while an endless quake runs.
  void request(s32 power, f32 frames);
  void requestEndless(s32 power);
  void stop();
  bool isRunning() const { return (mEndless || mFrame < mFrameMax) && !mPause; }
  // The amplitude of a power; 0 outside the table.
  static f32 getAmplitude(s32 power);

  // The 48-byte block, little-endian; a block with a power outside the
  // table or numbers that are not finite is refused and changes nothing.
  void saveState(u8* out) const;
  bool loadState(const u8* in);

  s32 mIndex;
  s32 mPower = 0;
  f32 mFrame = 0.0f;
  f32 mFrameMax = 0.0f;
  f32 mSpeed = 1.0f;
  bool mPause = false;
  bool mEndless = false;
  KxVector3 mQuakeOffset;
  u32 mRandom = 0x2545f491u;  // the quake's own generator

 private:
  f32 nextUnit();  // uniform in [-1, 1)
  void writeOffsets(const KxVector3& camera, const KxVector3& raw);
};
