/*
 * Serves calendar seconds, a nanosecond tick counter and a millisecond counter, each from the
 * system or from a manual clock. sManual chooses the source on each call; in manual mode all three
 * derive from sManualTicks, so one nativeStepClock moves them together.
 */
#include "engine/core/NativeTime.h"

#include <pthread.h>
#include <sys/time.h>
#include <time.h>

#include <atomic>

namespace {

// localtime returns storage shared by the whole process, so conversions here take turns.
pthread_mutex_t sLocalTimeMutex = PTHREAD_MUTEX_INITIALIZER;
// 0 means not computed yet.
std::atomic<u64> sTicksPerSecond{0};

std::atomic<bool> sManual{false};
std::atomic<u64> sManualTicks{0};
std::atomic<u64> sManualFrequency{1000000000u};
std::atomic<u32> sManualMsBase{0};
std::atomic<s64> sManualSecondsBase{0};

u64 realCounter() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return u64(ts.tv_sec) * 1000000000u + u64(ts.tv_nsec);
}

}  // namespace

// The manual clock moves the calendar too, from the second it was turned on,
// so that waits bounded by calendar seconds run on stepped time.
s64 nativeGetTime() {
  if (sManual.load(std::memory_order_acquire)) {
    // With 2500 ticks at 1000 per second this adds 2 seconds; the division drops the rest. Zero is
    // replaced by 1 to keep the division defined.
    const u64 f = sManualFrequency.load();
    return sManualSecondsBase.load() + s64(sManualTicks.load() / (f ? f : 1));
  }
  return s64(time(nullptr));
}

bool nativeGetLocalTime(s64 seconds, NativeLocalTime* out) {
  time_t t = time_t(seconds);
  pthread_mutex_lock(&sLocalTimeMutex);
  tm* local = localtime(&t);
  // Copied while the mutex is held, since the next localtime overwrites it. If the conversion
  // fails the copy stays zero, so out holds day 0, month 1, year 1900 and the result is false.
  tm copy{};
  if (local) copy = *local;
  pthread_mutex_unlock(&sLocalTimeMutex);
  *out = {copy.tm_sec,      copy.tm_min,  copy.tm_hour,  copy.tm_mday,  copy.tm_mon + 1,
          copy.tm_year + 1900, copy.tm_wday, copy.tm_yday, copy.tm_isdst};
  return local != nullptr;
}

// Reads the fields as local time. mktime ignores the day of week and of year, accepts out-of-range
// fields by carrying them, and returns -1 on failure.
s64 nativeMakeTime(const NativeLocalTime& f) {
  tm t{};
  t.tm_sec = f.second;
  t.tm_min = f.minute;
  t.tm_hour = f.hour;
  t.tm_mday = f.day;
  t.tm_mon = f.month - 1;
  t.tm_year = f.year - 1900;
  t.tm_wday = f.dayOfWeek;
  t.tm_yday = f.dayOfYear;
  t.tm_isdst = f.isDst;
  pthread_mutex_lock(&sLocalTimeMutex);
  time_t r = mktime(&t);
  pthread_mutex_unlock(&sLocalTimeMutex);
  return s64(r);
}

u64 nativeTicksPerSecond(u32 numerator, u32 denominator) {
  if (numerator == 0) return 0;
  // The product is held to 32 bits before dividing: 125/3 gives 3000000000 / 125 = 24000000.
  return u32(denominator * 1000000000u) / numerator;
}

// CLOCK_MONOTONIC counts nanoseconds: a timebase of 1/1.
void nativeClockInit() { sTicksPerSecond.store(nativeTicksPerSecond(1, 1)); }

u64 nativeGetTimeCounter() {
  return sManual.load(std::memory_order_acquire) ? sManualTicks.load(std::memory_order_acquire) : realCounter();
}

u64 nativeGetTimeFrequency() {
  if (sManual.load(std::memory_order_acquire)) return sManualFrequency.load(std::memory_order_acquire);
  u64 f = sTicksPerSecond.load(std::memory_order_relaxed);
  // Lets the frequency be read before nativeClockInit; threads that race here store the same
  // value.
  if (f == 0) {
    nativeClockInit();
    f = sTicksPerSecond.load(std::memory_order_relaxed);
  }
  return f;
}

u32 nativeGetTimeMs() {
  if (sManual.load(std::memory_order_acquire)) {
    const u64 f = sManualFrequency.load();
    return sManualMsBase.load() + u32(sManualTicks.load() * 1000u / (f ? f : 1));
  }
  timeval tv;
  gettimeofday(&tv, nullptr);
  // Cut to 32 bits, so it wraps about every 49.7 days; differences should be taken in u32.
  return u32((u64(tv.tv_sec) * 1000000u + u64(tv.tv_usec)) / 1000u);
}

void nativeSetManualClock(bool on, u64 ticksPerSecond) {
  sManualTicks.store(0);
  sManualMsBase.store(0);
  sManualFrequency.store(ticksPerSecond ? ticksPerSecond : 1);
  sManualSecondsBase.store(s64(time(nullptr)));
  // Stored last with release, so a reader that sees the manual clock on also sees the values reset
  // above.
  sManual.store(on, std::memory_order_release);
}

void nativeStepClock(u64 ticks) { sManualTicks.fetch_add(ticks, std::memory_order_acq_rel); }

void nativeSetManualTimeMs(u32 milliseconds) {
  const u64 f = sManualFrequency.load();
  // Stores an offset, not the time. Setting 500 when the ticks amount to 2000 ms stores 500 -
  // 2000, wrapped in u32, and nativeGetTimeMs adds the 2000 back to get 500.
  sManualMsBase.store(milliseconds - u32(sManualTicks.load() * 1000u / (f ? f : 1)));
}
