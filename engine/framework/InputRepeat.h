#pragma once
// The repeat rule of mouse buttons and keys, on the main system's millisecond
// timer: a press fires at once, again after `start` ms and then every
// `interval` ms. `stamp` is the time the repeat counts from; 0 while not held.
#include "engine/core/KxTypes.h"

inline bool inputRepeatStep(bool held, u64* stamp, u64 now, u32 start, u32 interval) {
  if (!held) {
    *stamp = 0;
    return false;
  }
  if (*stamp == 0) {
    *stamp = now;
    return true;
  }
  // Signed: an interval longer than the start delay puts the stamp ahead of
  // now, which must wait, not fire.
  if (s64(now - *stamp) >= s64(start)) {
    *stamp = now + interval - start;
    return true;
  }
  return false;
}
