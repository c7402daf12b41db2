#pragma once
// An oscillator that swings a value around a base with one of five waves.
#include "engine/core/KxMath.h"

class KxOscillator {
 public:
  enum Wave : u32 { SAW = 0, SQUARE = 1, TRIANGLE = 2, SINE = 3, NOISE = 4, WAVE_COUNT = 5 };
  using Update = void (KxOscillator::*)(f32 step);

  KxOscillator() : mUpdate(&KxOscillator::updateSaw) {}

  // Installs the wave's update and restarts; false for an unknown wave.
  bool setWave(u32 wave);
  // value = base, time at the end of a cycle, then an update of step 0.
  void restart();
  void update(f32 step) { (this->*mUpdate)(step); }

  void updateSaw(f32 step);
  void updateSquare(f32 step);
  void updateTriangle(f32 step);
  void updateSine(f32 step);
  void updateNoise(f32 step);

  // Installs the update of the stored wave, as after copying the record in
  // from a file (which carries no update); an unknown wave becomes a saw.
  void bindUpdate();

  u32 mWave = SAW;
  f32 mBase = 0;
  f32 mValue = 0;  // base + offset
  f32 mAmplitude = 0;
  f32 mOffset = 0;
  f32 mPeriod = 0;
  f32 mSpeed = 0;
  f32 mTime = 0;  // within the current cycle
  u8 mEnable = 0;
  u8 mEnvMode = 0;
  u8 mOneShot = 0;
  u8 mFinished = 0;
  f32 mEnvTime = 0;
  alignas(16) Update mUpdate;  // not part of the stored record

 private:
  enum Step { RUNNING, WRAPPED, ENDED };
  // The common part: advances the time; ENDED when a one-shot cycle is over.
  Step advance(f32 step, f32* phase, f32* previous);
  void end(f32 offset);
  void setOffset(f32 offset) {
    mOffset = offset;
    mValue = mBase + offset;
  }
  f32 drawNoise() const;
  f32 phaseOf(f32 time) const { return mPeriod != 0 ? time / mPeriod * mSpeed : 0; }
};

// The first 48 bytes are the stored record; the update pointer follows.
static_assert(sizeof(KxOscillator) == 64);
