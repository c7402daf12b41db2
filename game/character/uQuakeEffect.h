#pragma once
// The screen quake of one display: while it runs it writes a random offset,
// scaled by its power, into the effect system's camera and raw offsets.
#include "engine/core/KxMath.h"
#include "engine/core/KxRandom.h"
#include "game/framework/uAppUnit.h"

class uQuakeEffect : public uAppUnit {
  KX_DECLARE_DTI(uQuakeEffect)
 public:
  static constexpr u32 STATE_SIZE = 48;
  static constexpr s32 POWER_NUM = 4;

  explicit uQuakeEffect(s32 index = 0);
  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;

  // A power outside 0-3 is refused; ignored while an endless quake runs.
  void request(s32 power, f32 frames);
  // Runs until stop; a power outside 0-3 is refused.
  void requestLoop(s32 power);
  void stop();
  bool isRunning() const { return (mEndless || mFrame < mFrameMax) && !mPause; }
  // The amplitude of a power; 0 outside the table.
  static f32 getAmplitude(s32 power);
  static bool isPower(s32 power) { return power >= 0 && power < POWER_NUM; }
  s32 getPower() const { return mPower; }
  // Keeps the power it has for a value outside the table.
  void setPower(s32 power) {
    if (isPower(power)) mPower = power;
  }
  s32 getIndex() const { return mIndex; }

  // The 48-byte state block, little-endian. A block with a quake index
  // other than 0 or 1, a power outside the table, a flag byte other than
  // 0 or 1 or numbers that are not finite is refused and changes nothing.
  void save(u8* out) const;
  bool load(const u8* in);
  static bool check(const u8* in);

  f32 mFrame = 0.0f;
  f32 mFrameMax = 0.0f;
  f32 mSpeed = 1.0f;
  bool mPause = false;
  bool mEndless = false;
  KxVector3 mQuakeOffset;
  KxRandom mRandom;  // its own: every quake draws the same offsets after start-up

 private:
  void writeOffsets(const KxVector3& camera, const KxVector3& raw);
  s32 mPower = 0;
  s32 mIndex;
};
