// Frame timing and millisecond timers, driven by the manual clock so that
// every delta is exact.
#include "engine/core/KxPerformance.h"

#include <gtest/gtest.h>

#include <sys/time.h>
#include <time.h>

#include "engine/core/NativeTime.h"

namespace {

// The manual clock is process-wide, so it is turned off after each test, including one that a
// failed assertion cut short.
class ManualClock : public ::testing::Test {
 protected:
  void TearDown() override { nativeSetManualClock(false); }
};

}  // namespace

TEST_F(ManualClock, MillisecondsAcrossThe32BitWrapDifferByTheStep) {
  struct Case {
    u64 ticksPerSecond;
    u64 step;  // 40 ms in ticks
  };
  // The tick rates differ but the time does not: 40 ms is 1000 * 0.04 = 40 ticks, 40000000 at a
  // thousand million per second, and 960000 at 24 million.
  const Case cases[] = {{1000, 40}, {1000000000, 40000000}, {24000000, 960000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticksPerSecond);
    nativeSetManualClock(true, c.ticksPerSecond);
    nativeSetManualTimeMs(0xFFFFFFF0u);
    const u32 before = nativeGetTimeMs();
    EXPECT_EQ(before, 0xFFFFFFF0u);
    nativeStepClock(c.step);
    const u32 after = nativeGetTimeMs();
    // 0xFFFFFFF0 + 40 is 0x100000018, of which 32 bits keep 0x18. The unsigned subtraction below
    // wraps back the same way and still gives 40.
    EXPECT_EQ(after, 0x18u);  // wrapped
    EXPECT_EQ(u32(after - before), 40u);
  }
}

TEST_F(ManualClock, TheTickCounterMovesOnlyByTheSteps) {
  nativeSetManualClock(true, 1000000);
  EXPECT_EQ(nativeGetTimeFrequency(), 1000000u);
  EXPECT_EQ(nativeGetTimeCounter(), 0u);
  nativeStepClock(250);
  nativeStepClock(750);
  EXPECT_EQ(nativeGetTimeCounter(), 1000u);
}

TEST_F(ManualClock, TurnedOffTheRealClocksComeBack) {
  nativeSetManualClock(true, 1000);
  nativeSetManualClock(false);
  EXPECT_EQ(nativeGetTimeFrequency(), 1000000000u);
  const u64 a = nativeGetTimeCounter();
  const u64 b = nativeGetTimeCounter();
  EXPECT_GT(a, 0u);
  EXPECT_GE(b, a);
  timeval tv;
  gettimeofday(&tv, nullptr);
  // The seconds are widened to 64 bits before the multiplication, and only the final millisecond
  // count is cut to 32 bits, like the value it is compared with.
  const u32 wall = u32((u64(tv.tv_sec) * 1000000u + u64(tv.tv_usec)) / 1000u);
  // The wall time is read first, so the difference is small and positive. A clock that lagged
  // behind would wrap to a huge unsigned value and fail.
  EXPECT_LT(u32(nativeGetTimeMs() - wall), 1000u);
}

TEST_F(ManualClock, ResetStartsTheCountersAtNowWithoutADelta) {
  nativeSetManualClock(true, 1000000);
  nativeStepClock(5000);
  KxPerformance perf;
  perf.reset(true);
  EXPECT_EQ(perf.getFrequency(), 1000000u);
  EXPECT_EQ(perf.getTicks(), 5000u);
  EXPECT_EQ(perf.mCounter.mPrevious, 5000u);
  EXPECT_EQ(perf.mCounter.mDelta, 0u);
  // The argument of reset decides the marks: true sets both to the current tick, false leaves them
  // at 0, as checked at the end.
  EXPECT_EQ(perf.mCounter.mMark[0], 5000u);
  EXPECT_EQ(perf.mCounter.mMark[1], 5000u);
  EXPECT_DOUBLE_EQ(perf.getCurrentSeconds(), 0.005);
  EXPECT_DOUBLE_EQ(perf.mPreviousSeconds, 0.005);
  EXPECT_EQ(perf.getDeltaSeconds(), 0.0f);

  perf.reset(false);
  EXPECT_EQ(perf.mCounter.mMark[0], 0u);
  EXPECT_EQ(perf.mCounter.mMark[1], 0u);
}

TEST_F(ManualClock, UpdateGivesTheSteppedDeltaSeconds) {
  nativeSetManualClock(true, 1000000);
  KxPerformance perf;
  perf.reset(true);
  // Ends with a single tick and with no movement at all, where the delta must be 0 and not the
  // previous one.
  const u64 steps[] = {16667, 33333, 1, 0};
  u64 ticks = 0;
  for (u64 step : steps) {
    SCOPED_TRACE(step);
    nativeStepClock(step);
    ticks += step;
    const f64 now = perf.update(false);
    EXPECT_DOUBLE_EQ(now, f64(ticks) / 1e6);
    EXPECT_EQ(perf.getTicks(), ticks);
    EXPECT_EQ(perf.mCounter.mDelta, u32(step));
    EXPECT_NEAR(perf.getDeltaSeconds(), f64(step) / 1e6, 1e-7);
  }
}

TEST_F(ManualClock, UpdateRereadsTheFrequencyOnlyWhenAsked) {
  struct Case {
    bool reread;
    u64 frequency;
    f32 delta;
  };
  // The same 500 ticks are 500 / 2000 = 0.25 s with the new frequency and 500 / 1000 = 0.5 s with
  // the one kept from reset.
  const Case cases[] = {{true, 2000, 0.25f}, {false, 1000, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reread);
    nativeSetManualClock(true, 1000);
    KxPerformance perf;
    perf.reset(false);
    nativeSetManualClock(true, 2000);  // the counter starts again at 0
    nativeStepClock(500);
    perf.update(c.reread);
    EXPECT_EQ(perf.getFrequency(), c.frequency);
    EXPECT_FLOAT_EQ(perf.getDeltaSeconds(), c.delta);
  }
}

TEST_F(ManualClock, ResetMsecTimerStartsEveryMarkAtNow) {
  nativeSetManualClock(true, 1000);
  nativeSetManualTimeMs(123456);
  KxPerformanceTimer timer;
  // Leftover values that the reset has to overwrite, since zeroed fields would hide a missed one.
  timer.mAccumulated = 77;
  timer.mMark[1] = 9;
  resetMsecTimer(&timer);
  EXPECT_EQ(timer.mStart, 123456u);
  EXPECT_EQ(timer.mLast, 123456u);
  EXPECT_EQ(timer.mMark[0], 123456u);
  EXPECT_EQ(timer.mMark[1], 123456u);
  EXPECT_EQ(timer.mAccumulated, 0u);
}

// Calendar seconds move with the steps too, from the second the clock was
// turned on, so that a wait bounded by calendar seconds runs on stepped time.
TEST_F(ManualClock, CalendarSecondsMoveOnlyByTheSteps) {
  const s64 before = s64(time(nullptr));
  nativeSetManualClock(true, 1000);
  const s64 start = nativeGetTime();
  // The starting second is only known to lie between two readings of the real clock, one on either
  // side of the switch.
  EXPECT_GE(start, before);
  EXPECT_LE(start, s64(time(nullptr)));
  nativeStepClock(999);
  // At 1000 ticks per second, 999 ticks are not yet a second and one more completes it. The 60000
  // after that bring the total to 61 seconds.
  EXPECT_EQ(nativeGetTime(), start);
  nativeStepClock(1);
  EXPECT_EQ(nativeGetTime(), start + 1);
  nativeStepClock(60000);
  EXPECT_EQ(nativeGetTime(), start + 61);
  nativeSetManualClock(false);
  const s64 real = nativeGetTime();
  EXPECT_GE(real, before);
  EXPECT_LE(real, s64(time(nullptr)));
}
