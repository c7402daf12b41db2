/*
 * Holds the timing state that reset and update fill in. The getters return what the last of those
 * calls stored and do not read the clock, so callers see one consistent time between updates.
 */
#pragma once
// Frame timing from the tick counter, and coarse millisecond timers.
#include "engine/core/KxObject.h"

class KxPerformanceCounter : public KxObject {
  // The macro ends in a private section, hence the public label after it.
  KX_DECLARE_DTI(KxPerformanceCounter)
 public:
  u64 mCurrent = 0;
  u64 mPrevious = 0;
  u32 mDelta = 0;
  u64 mMark[2] = {0, 0};
};

class KxPerformance : public KxObject {
  KX_DECLARE_DTI(KxPerformance)
 public:
  void reset(bool setMarks);
  // Refreshes the counter; returns the current seconds.
  f64 update(bool rereadFrequency);

  f64 getCurrentSeconds() const { return mCurrentSeconds; }
  f32 getDeltaSeconds() const { return mDeltaSeconds; }
  u64 getTicks() const { return mCounter.mCurrent; }
  u64 getFrequency() const { return mTicksPerSecond; }

  f64 mCurrentSeconds = 0;
  f64 mPreviousSeconds = 0;
  f32 mDeltaSeconds = 0;
  KxPerformanceCounter mCounter;
  // Stays 0 when the frequency reads as 0, which keeps all times at 0.
  f64 mSecondsPerTick = 0;
  u64 mTicksPerSecond = 0;
};

class KxPerformanceTimer : public KxObject {
  KX_DECLARE_DTI(KxPerformanceTimer)
 public:
  u32 mStart = 0;
  u32 mLast = 0;
  u32 mAccumulated = 0;
  u32 mMark[2] = {0, 0};
};

void resetMsecTimer(KxPerformanceTimer* timer);
