#pragma once
// The display tick's pacing on the platform's main thread: the display
// refreshes 60 times a second and the frame interval takes every n-th
// refresh, as the display link does. In a window whose swap waits for the
// display's refresh, the ticker wakes a little before each deadline so that
// the waiting swap, not the timer, places the frame on the refresh; a swap
// that does not wait leaves the timer's pace.
#include "engine/core/KxTypes.h"

class iOSDisplayTicker {
 public:
  static constexpr u64 REFRESH_NS = 1000000000u / 60;

  virtual ~iOSDisplayTicker() = default;

  // The first tick is due now.
  void start();
  // After a tick: the next one is due a frame interval of refreshes later.
  // A deadline the clock has already passed (the tick or the machine
  // stalled) moves to now, so the missed ticks are dropped instead of
  // replayed in a burst.
  void advance(u32 frameInterval);
  // Sleeps until the next tick is due, less the lead; false when a signal
  // cut it short.
  bool sleep() { return sleepUntil(mDeadline > mLead ? mDeadline - mLead : 0); }
  u64 getDeadline() const { return mDeadline; }
  void setLead(u64 ns) { mLead = ns < REFRESH_NS ? ns : REFRESH_NS / 2; }

 protected:
  // The monotonic clock, in nanoseconds.
  virtual u64 now();
  virtual bool sleepUntil(u64 deadline);

 private:
  u64 mDeadline = 0;
  u64 mLead = 0;
};
