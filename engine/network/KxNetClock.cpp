/*
 * Keeps one lazily built state whose mutex serialises update and setSource, while now reads the
 * atomic count without locking.
 */
#include "engine/network/KxNetClock.h"

#include <time.h>

#include "engine/core/NativeThread.h"

namespace {

struct ClockState {
  ClockState() {
    nativeMutexInit(&mutex);
    last = KxNetClock::readMonotonic();
  }
  NativeMutex mutex;
  KxNetClock::Source source = &KxNetClock::readMonotonic;
  KxNetClock::Reading last;
  std::atomic<u64> elapsed{0};
};

ClockState& state() {
  static ClockState s;
  return s;
}

// The count starts with the program, not with its first reader.
[[maybe_unused]] const bool kStartedAtLoad = (state(), true);

}  // namespace

KxNetClock::Reading KxNetClock::readMonotonic() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return {s64(t.tv_sec), s64(t.tv_nsec / 1000)};
}

void KxNetClock::update() {
  ClockState& s = state();
  NativeScopedLock lock(&s.mutex);
  const Reading r = s.source();
  // The microseconds' difference is signed and truncated toward zero.
  const s64 step = (r.seconds - s.last.seconds) * 1000 + (r.microseconds - s.last.microseconds) / 1000;
  // From 5 s 999000 us to 6 s 1000 us the step is 1000 - 998 = 2 ms. Writers hold the mutex, so a
  // separate load and store lose no addition.
  if (step > 0) s.elapsed.store(s.elapsed.load(std::memory_order_relaxed) + u64(step), std::memory_order_release);
  s.last = r;
}

u64 KxNetClock::now() { return state().elapsed.load(std::memory_order_acquire); }

void KxNetClock::setSource(Source source) {
  ClockState& s = state();
  NativeScopedLock lock(&s.mutex);
  s.source = source ? source : &KxNetClock::readMonotonic;
  // Read under the same lock, so the gap between two sources' readings is never counted as elapsed
  // time.
  s.last = s.source();
}
