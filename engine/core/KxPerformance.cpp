/*
 * Samples the tick counter and converts it to seconds. Call reset before the first update, so that
 * the tick scale is known and the first delta starts from a real reading. Later updates measure
 * from the previous one.
 */
#include "engine/core/KxPerformance.h"

#include "engine/core/NativeTime.h"

KX_DEFINE_DTI(KxPerformanceCounter, KxObject, 0);
KX_DEFINE_DTI(KxPerformance, KxObject, 0);
KX_DEFINE_DTI(KxPerformanceTimer, KxObject, 0);

void KxPerformance::reset(bool setMarks) {
  mTicksPerSecond = nativeGetTimeFrequency();
  mSecondsPerTick = mTicksPerSecond ? 1.0 / f64(mTicksPerSecond) : 0.0;
  const u64 now = nativeGetTimeCounter();
  mCounter.mCurrent = mCounter.mPrevious = now;
  mCounter.mDelta = 0;
  mCounter.mMark[0] = mCounter.mMark[1] = setMarks ? now : 0;
  mCurrentSeconds = mPreviousSeconds = f64(now) * mSecondsPerTick;
  mDeltaSeconds = 0;
}

f64 KxPerformance::update(bool rereadFrequency) {
  if (rereadFrequency) {
    mTicksPerSecond = nativeGetTimeFrequency();
    mSecondsPerTick = mTicksPerSecond ? 1.0 / f64(mTicksPerSecond) : 0.0;
  }
  const u64 now = nativeGetTimeCounter();
  // Keeps the low 32 bits only, so a gap of 2^32 ticks or more wraps; the delta in seconds below
  // does not use it.
  mCounter.mDelta = u32(now - mCounter.mPrevious);
  mCounter.mCurrent = mCounter.mPrevious = now;
  mCurrentSeconds = f64(now) * mSecondsPerTick;
  mDeltaSeconds = f32(mCurrentSeconds - mPreviousSeconds);
  mPreviousSeconds = mCurrentSeconds;
  return mCurrentSeconds;
}

// One clock reading fills the fields, so their differences start at exactly zero.
void resetMsecTimer(KxPerformanceTimer* timer) {
  const u32 now = nativeGetTimeMs();
  timer->mStart = timer->mLast = timer->mMark[0] = timer->mMark[1] = now;
  timer->mAccumulated = 0;
}
