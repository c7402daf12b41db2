#pragma once
// Follows the fingers of a window (the mouse's left button is one finger,
// touch-screen fingers are fingers) and hands each touch phase to the view,
// stamped with the window's clock, as a touch screen would: the view's
// recognisers make the gestures of them. Once per display tick it moves the
// recognisers' clock on, so that taps time out and held presses begin. The
// mouse wheel has no fingers: its notches become pinch steps of two fingers
// that are not really there, taken whole by the recognisers. Positions are
// view points in the device's (portrait) frame; times are milliseconds of
// the window's clock.
#include "engine/core/KxTypes.h"

class iOSView;

class iOSTouchTracker {
 public:
  static constexpr u32 MAX_FINGERS = 10;
  // One wheel notch: a pinch scale step of two fingers this far apart; the
  // pinch ends after this many quiet updates.
  static constexpr f32 WHEEL_STEP = 0.1f;
  static constexpr f64 WHEEL_TOUCH_DISTANCE = 40.0;
  static constexpr u32 WHEEL_END_UPDATES = 10;

  explicit iOSTouchTracker(iOSView* view = nullptr) : mpView(view) {}
  void setView(iOSView* view) { mpView = view; }

  void began(u64 hash, f64 x, f64 y, u64 ms);
  void moved(u64 hash, f64 x, f64 y, u64 ms);
  void ended(u64 hash, f64 x, f64 y, u64 ms);
  void cancelled(u64 hash, u64 ms);
  // Every finger down is cancelled (the window lost the mouse or the focus).
  void cancelAll(u64 ms);
  // Wheel notches at a point: up (positive) spreads, down pinches. Ignored
  // while two fingers are down: they pinch for themselves.
  void wheel(f64 x, f64 y, f32 notches, u64 ms);
  // Once per display tick: the recognisers' clock, and the wheel's pinch
  // held still or ended.
  void update(u64 ms);

  bool isDown(u64 hash) const { return find(hash) >= 0; }
  u32 getFingerCount() const { return mCount; }

 private:
  struct Finger {
    u64 hash;
    f64 x, y;
  };
  s32 find(u64 hash) const;
  void touch(s32 phase, const Finger& f, u64 ms);
  void wheelPinch(s32 state);
  void endWheel();

  iOSView* mpView;
  Finger mFinger[MAX_FINGERS] = {};
  u32 mCount = 0;

  // The wheel's pinch.
  bool mWheel = false;
  bool mWheelStepped = false;
  u32 mWheelQuiet = 0;
  f32 mWheelScale = 1.0f;
  f64 mWheelX = 0, mWheelY = 0;
};
