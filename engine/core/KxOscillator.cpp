/*
 * Advances a time within a cycle, turns it into a phase from 0 to 1 and shapes that into an offset
 * from the base. Each wave's update calls advance first and then picks the offset from the
 * returned step. setWave or bindUpdate must install the update that matches mWave, because update
 * calls whatever pointer is stored.
 */
#include "engine/core/KxOscillator.h"

#include <cstddef>
#include <cstdlib>

// The fields before mUpdate take 40 bytes and its alignment pads them to 48, so this does not
// notice a small field added in the padding.
static_assert(offsetof(KxOscillator, mUpdate) == 48);

namespace {
const KxOscillator::Update kUpdates[KxOscillator::WAVE_COUNT] = {
    &KxOscillator::updateSaw, &KxOscillator::updateSquare, &KxOscillator::updateTriangle,
    &KxOscillator::updateSine, &KxOscillator::updateNoise};
}

bool KxOscillator::setWave(u32 wave) {
  if (wave >= WAVE_COUNT) return false;
  mWave = wave;
  mUpdate = kUpdates[wave];
  restart();
  return true;
}

void KxOscillator::bindUpdate() {
  if (mWave >= WAVE_COUNT) mWave = SAW;
  mUpdate = kUpdates[mWave];
}

void KxOscillator::restart() {
  mValue = mBase;
  // A zero speed or period would divide by zero; such an oscillator stands still.
  mTime = 0;
  if (mSpeed != 0 && mPeriod != 0) {
    // A phase of 1 makes the step-0 update wrap to phase 0 unless one-shot is set: period 2 and
    // speed 4 give time 0.5.
    mTime = mPeriod / mSpeed;
    // The first update must see a phase of at least 1 whatever the rounding.
    for (int i = 0; i < 4 && phaseOf(mTime) < 1; ++i) mTime = std::nextafter(mTime, mTime * 2);
  }
  mEnvTime = 0;
  update(0);
}

KxOscillator::Step KxOscillator::advance(f32 step, f32* phase, f32* previous) {
  *previous = phaseOf(mTime);
  mTime += step;
  f32 p = phaseOf(mTime);
  if (p >= 1) {
    if (mOneShot) {
      mFinished = 1;
      mTime = 0;
      *phase = 1;
      return ENDED;
    }
    // A step longer than a cycle still lands inside the next one.
    p -= std::floor(p);
    // Turns the leftover phase back into time: with period 1 and speed 2, time 0.625 is phase
    // 1.25, which becomes phase 0.25 and time 0.125.
    mTime = mSpeed != 0 ? mPeriod * p / mSpeed : 0;
    *phase = p;
    return WRAPPED;
  }
  *phase = p;
  return RUNNING;
}

void KxOscillator::end(f32 offset) { setOffset(offset); }

// A rand() of 0 gives -mAmplitude and 2^30 gives 0.
f32 KxOscillator::drawNoise() const { return (f32(std::rand()) / 1073741824.0f - 1) * mAmplitude; }

void KxOscillator::updateSaw(f32 step) {
  f32 phase, previous;
  if (advance(step, &phase, &previous) == ENDED) return end(-mAmplitude);
  setOffset(mAmplitude - phase * 2 * mAmplitude);
}

void KxOscillator::updateSquare(f32 step) {
  f32 phase, previous;
  const Step s = advance(step, &phase, &previous);
  if (s == ENDED) return end(mAmplitude);
  // Between these two cases the previous offset simply holds.
  if (s == WRAPPED) setOffset(mAmplitude);
  else if (phase > 0.5f) setOffset(-mAmplitude);
}

void KxOscillator::updateTriangle(f32 step) {
  f32 phase, previous;
  if (advance(step, &phase, &previous) == ENDED) return end(mAmplitude);
  if (phase < 0.5f) setOffset(mAmplitude - 4 * mAmplitude * phase);
  else setOffset(4 * mAmplitude * (phase - 0.5f) - mAmplitude);
}

void KxOscillator::updateSine(f32 step) {
  f32 phase, previous;
  if (advance(step, &phase, &previous) == ENDED) return end(0);
  setOffset(mAmplitude * kxSin(phase * KX_2PI));
}

void KxOscillator::updateNoise(f32 step) {
  f32 phase, previous;
  const Step s = advance(step, &phase, &previous);
  if (s == ENDED) return end(drawNoise());
  // A new value is drawn at the wrap and at mid-cycle; between them the last one holds.
  if (s == WRAPPED || (previous < 0.5f && phase >= 0.5f)) setOffset(drawNoise());
}
