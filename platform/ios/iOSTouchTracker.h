#pragma once
// Follows the fingers of a window (the mouse's left button is one finger,
// touch-screen fingers are fingers) and tells the view what a touch screen
// would: every touch phase, and the physical gestures the fingers made for
// its recognisers to take up: tap sequences, long presses, swipes, pinches
// and rotations. The mouse wheel gives pinch steps of two fingers that are
// not really there. Positions are view points in the device's (portrait)
// frame; times are milliseconds of whatever clock the window keeps.
#include "engine/core/KxTypes.h"

class iOSView;
struct iOSTouch;

class iOSTouchTracker {
 public:
  static constexpr u32 MAX_FINGERS = 10;
  // A tap's finger stays this close to where it went down, and lifts soon.
  static constexpr f64 TAP_SLOP = 10.0;
  static constexpr u64 TAP_MAX_MS = 500;
  // The next tap of a sequence starts this soon after the last lifted, near it.
  static constexpr u64 TAP_SEQUENCE_MS = 350;
  static constexpr f64 TAP_SEQUENCE_SLOP = 40.0;
  static constexpr u64 LONG_PRESS_MS = 1000;
  // A swipe travels this far along one axis, at least twice as far as across.
  static constexpr f64 SWIPE_DISTANCE = 40.0;
  static constexpr u64 SWIPE_MAX_MS = 600;
  // Two fingers start a pinch and a rotation once they move this much.
  static constexpr f64 PINCH_START = 4.0;      // change of their distance, points
  static constexpr f64 ROTATION_START = 0.05;  // change of their angle, radians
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
  // Wheel notches at a point: up (positive) spreads, down pinches.
  void wheel(f64 x, f64 y, f32 notches, u64 ms);
  // Once per display tick: ends tap sequences whose time is up, starts long
  // presses held long enough, steps and ends wheel pinches.
  void update(u64 ms);

  bool isDown(u64 hash) const { return find(hash) >= 0; }
  u32 getFingerCount() const { return mCount; }

 private:
  struct Finger {
    u64 hash;
    f64 x, y;
    f64 startX, startY;
  };
  s32 find(u64 hash) const;
  void touch(s32 phase, const Finger& f);
  void flushTaps();
  void endPair(bool cancel);
  void endLongPress(bool cancel, f64 x, f64 y);
  void endWheel();
  void pairTouches(iOSTouch out[2]) const;

  iOSView* mpView;
  Finger mFinger[MAX_FINGERS] = {};
  u32 mCount = 0;

  // The press: from the first finger down to the last one up.
  u64 mPressMs = 0;
  u32 mPressFingers = 0;  // most fingers down at once
  bool mPressMoved = false;
  bool mPressGesture = false;  // a long press, pinch or rotation took the press
  f64 mPressX = 0, mPressY = 0;
  bool mLongPress = false;

  // The tap sequence waiting for its end.
  u32 mTaps = 0;
  u32 mTapTouches = 0;
  u64 mLastTapMs = 0;
  f64 mTapX = 0, mTapY = 0;

  // Two fingers: the first two down.
  bool mPair = false;
  bool mPairBegun = false;
  f64 mPairDistance = 0, mPairAngle = 0;
  f32 mPairScale = 1.0f, mPairRotation = 0.0f;
  u64 mPairMs = 0;

  // The wheel's pinch.
  bool mWheel = false;
  bool mWheelStepped = false;
  u32 mWheelQuiet = 0;
  f32 mWheelScale = 1.0f;
  f64 mWheelX = 0, mWheelY = 0;
};
