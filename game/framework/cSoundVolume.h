#pragma once
// A fading volume of the game sound layer: the current level steps toward a
// target by a fixed amount per frame of game time. Times are milliseconds of
// a 30-frames-per-second clock; the fade advances by the real delta time.
#include "game/framework/cAppObjSystem.h"

class cSoundVolume : public cAppObjSystem {
  KX_DECLARE_DTI(cSoundVolume)
 public:
  static constexpr f32 FRAME_MS = 33.333336f;
  static constexpr u32 RECORD_SIZE = 12;  // {current, step, target}

  cSoundVolume() = default;
  void registerProperties(KxPropertyList* list) override;

  // 0 ms (or less than a frame) reaches the target at once.
  void set(f32 target, u32 ms);
  void update(f32 deltaFrames);
  f32 get() const { return mVolume; }
  f32 getStep() const { return mStep; }
  f32 getTarget() const { return mTarget; }

  void save(u8* record) const;
  // False, and the fader unchanged, for a record with a value that is not
  // a finite number.
  bool load(const u8* record);

 private:
  f32 mVolume = 1.0f;
  f32 mStep = 0.0f;
  f32 mTarget = 0.0f;
};
