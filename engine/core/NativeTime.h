#pragma once
// Native clocks: calendar time, the high-resolution tick counter and the
// wall-clock millisecond counter. Tests can replace the tick counter by a
// manual clock that they step by hand, which makes frame timing deterministic.
#include "engine/core/KxTypes.h"

struct NativeLocalTime {
  s32 second;
  s32 minute;
  s32 hour;
  s32 day;        // 1-31
  s32 month;      // 1-12
  s32 year;       // full year
  s32 dayOfWeek;  // 0 = Sunday
  s32 dayOfYear;  // 0-365
  s32 isDst;
};

s64 nativeGetTime();
bool nativeGetLocalTime(s64 seconds, NativeLocalTime* out);
s64 nativeMakeTime(const NativeLocalTime& fields);

// Ticks per second of a timebase numerator/denominator, in 32-bit arithmetic.
u64 nativeTicksPerSecond(u32 numerator, u32 denominator);
void nativeClockInit();
u64 nativeGetTimeCounter();
u64 nativeGetTimeFrequency();
u32 nativeGetTimeMs();

// Manual clock: while on, the tick counter, the millisecond counter and the
// calendar seconds of nativeGetTime only move by nativeStepClock. Off restores the real clocks.
void nativeSetManualClock(bool on, u64 ticksPerSecond = 1000000000u);
void nativeStepClock(u64 ticks);
void nativeSetManualTimeMs(u32 milliseconds);
