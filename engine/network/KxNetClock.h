#pragma once
// The network library's clock: milliseconds since program start, the unit of
// every time value of the library. update, once per network frame, adds the
// time since the previous update (a sub-millisecond remainder is dropped);
// now reads the count from any thread. The source is the monotonic clock, and
// a reading that goes back adds nothing, so the count never steps back.
#include <atomic>

#include "engine/core/KxTypes.h"

class KxNetClock {
 public:
  struct Reading {
    s64 seconds = 0;
    s64 microseconds = 0;
  };
  using Source = Reading (*)();

  static void update();
  static u64 now();

  // Another source (tests give a manual clock; null gives the monotonic
  // one); counting goes on from its present reading.
  static void setSource(Source source);
  static Reading readMonotonic();
};
