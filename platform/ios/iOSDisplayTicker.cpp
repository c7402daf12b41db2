/*
 * Paces ticks by an absolute deadline on the monotonic clock, so time spent inside a tick does not
 * lengthen the frame.
 */
#include "platform/ios/iOSDisplayTicker.h"

#include <time.h>

#include <cerrno>

void iOSDisplayTicker::start() { mDeadline = now(); }

void iOSDisplayTicker::advance(u32 frameInterval) {
  mDeadline += REFRESH_NS * (frameInterval ? frameInterval : 1);
  const u64 current = now();
  if (mDeadline < current) mDeadline = current;
}

u64 iOSDisplayTicker::now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return u64(t.tv_sec) * 1000000000u + u64(t.tv_nsec);
}

bool iOSDisplayTicker::sleepUntil(u64 deadline) {
  timespec t;
  t.tv_sec = time_t(deadline / 1000000000u);
  t.tv_nsec = long(deadline % 1000000000u);
  // clock_nanosleep returns its error number directly and leaves errno alone.
  return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != EINTR;
}
