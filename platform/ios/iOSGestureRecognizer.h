#pragma once
// The platform's gesture recognisers on Linux. Each one attached to the view
// watches the touches the view delivers to it, with the time of each event,
// and recognises taps, long presses, swipes, pinches and rotations as the
// platform's recognisers do: a recogniser that must wait for another to fail
// holds its recognition until the other fails (then it goes ahead) or
// succeeds (then it fails), and every recogniser resets once its touches
// have lifted and the recognisers it waits for or that wait for it are
// done. The action is called with the recogniser's state.
//
// An event source that has already classified a gesture (the window's wheel
// giving a pinch step, tests) can instead deliver it whole with `deliver`.
#include <atomic>

#include "engine/core/KxTypes.h"

struct iOSTouch;

class iOSGestureRecognizer {
 public:
  enum Kind : u32 { TAP, LONG_PRESS, SWIPE, PINCH, ROTATION };
  // Recognised (discrete gestures) shares its value with ended.
  enum State : s32 { POSSIBLE = 0, BEGAN = 1, CHANGED = 2, ENDED = 3, RECOGNIZED = 3, CANCELLED = 4, FAILED = 5 };
  using Action = void (*)(void* target, iOSGestureRecognizer* recognizer);

  // Limits of the touch recognition, in view points and seconds.
  static constexpr f64 TAP_MAX_PRESS = 0.5;         // a tap's touches are down at most this long
  static constexpr f64 TAP_MAX_INTERVAL = 0.35;     // from one tap's end to the next tap's start
  static constexpr f64 TAP_MAX_MOVEMENT = 10.0;     // a tap's touch moves at most this far
  static constexpr f64 TAP_MAX_SEPARATION = 45.0;   // the taps of a sequence lie this close together
  static constexpr f64 LONG_PRESS_MOVEMENT = 10.0;  // a press moves at most this far before it begins
  static constexpr f64 SWIPE_MIN_DISTANCE = 50.0;
  static constexpr f64 SWIPE_MAX_DURATION = 0.5;
  static constexpr f64 SWIPE_MAX_SLOPE = 0.5;       // travel across the direction per point along it
  static constexpr f64 PINCH_MIN_CHANGE = 8.0;      // the touches' distance changes this much to begin
  static constexpr f64 ROTATION_MIN_ANGLE = 0.1;    // radians turned to begin

  // One physical gesture as an event source reports it. Locations are view
  // points, as the platform's recognisers report them.
  struct Gesture {
    Kind kind = TAP;
    State state = RECOGNIZED;  // continuous gestures: the phase being reported
    u32 taps = 0;              // taps of a tap sequence, or taps before a long press
    u32 touches = 1;
    u32 direction = 0;  // swipe, in the device's frame
    f64 x = 0, y = 0;
    u32 touchCount = 0;  // touches whose locations follow (pinch, rotation)
    f64 touchX[2] = {}, touchY[2] = {};
    f32 scale = 1.0f;
    f32 rotation = 0.0f;
    f32 velocity = 0.0f;
  };

  iOSGestureRecognizer(Kind kind, Action action, void* target);
  ~iOSGestureRecognizer();
  iOSGestureRecognizer(const iOSGestureRecognizer&) = delete;
  iOSGestureRecognizer& operator=(const iOSGestureRecognizer&) = delete;

  Kind getKind() const { return mKind; }

  // Settings.
  u32 numberOfTapsRequired = 1;  // long press: taps before the press (0 by default)
  u32 numberOfTouchesRequired = 1;
  f64 minimumPressDuration = 0.5;
  bool delaysTouchesEnded = true;
  bool cancelsTouchesInView = true;
  // Swipe directions in the device's frame; may be set from any thread.
  u32 getDirection() const { return mDirection.load(std::memory_order_acquire); }
  void setDirection(u32 direction) { mDirection.store(direction, std::memory_order_release); }
  // Main thread, before touches arrive. One requirement per recogniser.
  void requireGestureRecognizerToFail(iOSGestureRecognizer* other);
  iOSGestureRecognizer* getRequiredToFail() const { return mpRequireToFail; }

  // Main thread. Disabling a recogniser whose gesture is in progress cancels
  // it; a disabled recogniser sees no touches and counts as failed for the
  // recognisers that wait for it.
  bool isEnabled() const { return mEnabled; }
  void setEnabled(bool on);

  // ---- touches, main thread ----
  // The touches of one event that began, moved, ended or were cancelled
  // (locations in view points), at the event's time in seconds on a clock
  // that every call shares.
  void touchesBegan(const iOSTouch* touches, u32 count, f64 timestamp);
  void touchesMoved(const iOSTouch* touches, u32 count, f64 timestamp);
  void touchesEnded(const iOSTouch* touches, u32 count, f64 timestamp);
  void touchesCancelled(const iOSTouch* touches, u32 count, f64 timestamp);
  // Time passes without touches: a held press becomes a long press, a tap
  // sequence that no further tap continues ends. The view calls it each tick.
  void advanceTime(f64 timestamp);

  // The gesture being recognised, valid inside the action.
  State getState() const { return mState; }
  f64 getLocationX() const { return mX; }
  f64 getLocationY() const { return mY; }
  u32 getNumberOfTouches() const { return mTouchCount; }
  // The first two touches' locations.
  void getLocationOfTouch(u32 index, f64* x, f64* y) const;
  f32 getScale() const { return mScale; }
  f32 getRotation() const { return mRotation; }
  f32 getVelocity() const { return mVelocity; }
  // A continuous gesture has begun and not yet ended.
  bool isInProgress() const { return mInProgress; }

  // ---- whole gestures ----
  // How often this recogniser recognises the gesture: 0 when it fails. A tap
  // recogniser that must wait for another to fail takes only a sequence of
  // exactly its taps; one that waits for nothing recognises each run of its
  // taps. A disabled recogniser fails.
  u32 countRecognitions(const Gesture& gesture) const;
  // Delivers one gesture phase: discrete gestures are recognised as often as
  // counted; continuous ones begin when they recognise and then follow the
  // reported phases until ended or cancelled.
  void deliver(const Gesture& gesture);

 private:
  static constexpr u32 MAX_TRACKED = 10;
  struct Tracked {
    u64 hash;
    f64 startX, startY;
    f64 x, y;
  };
  enum Outcome { UNDECIDED, DEPENDENCY_FAILED, DEPENDENCY_SUCCEEDED };

  u32 countRecognitions(const Gesture& gesture, u32 depth) const;
  void take(const Gesture& gesture);
  void perform(State state);

  // Touch recognition.
  bool isTerminal() const { return mState == ENDED || mState == CANCELLED || mState == FAILED; }
  bool isIdle() const;
  bool isActive() const;
  Outcome dependencyOutcome() const;
  void transition(State state);
  void fail();
  void dependencyResolved(bool succeeded);
  void notifyDependents(bool succeeded);
  void settle();
  void reset();
  void track(const iOSTouch& touch);
  void untrack(u64 hash);
  void updateLocation();
  void startPress(f64 timestamp);
  bool movedFurtherThan(f64 distance) const;
  void onBegan(u32 before, f64 timestamp);
  void onMoved(f64 timestamp);
  void onEnded(bool cancelled, f64 timestamp);
  void endTap(bool cancelled, f64 timestamp);
  void endLongPress(bool cancelled, f64 timestamp);
  // The last finger of a tap lifted: counts the tap, or fails when it had the
  // wrong fingers or was held too long. False when it failed.
  bool countTap(f64 timestamp);
  // Pinch and rotation: the pair of touches followed and their value.
  void armPair(f64 timestamp);
  bool findPair(const Tracked** a, const Tracked** b) const;
  void followPair(f64 timestamp);
  void endPair(bool cancelled, f64 timestamp);

  Kind mKind;
  Action mAction;
  void* mpTarget;
  iOSGestureRecognizer* mpRequireToFail = nullptr;
  iOSGestureRecognizer* mpDependents = nullptr;  // recognisers that wait for this one
  iOSGestureRecognizer* mpNextDependent = nullptr;
  std::atomic<u32> mDirection{1};
  bool mEnabled = true;
  bool mInProgress = false;
  State mState = POSSIBLE;
  State mPending = POSSIBLE;  // a recognition waiting for the required recogniser
  f64 mX = 0, mY = 0;
  u32 mTouchCount = 0;
  f64 mTouchX[2] = {}, mTouchY[2] = {};
  f32 mScale = 1.0f;
  f32 mRotation = 0.0f;
  f32 mVelocity = 0.0f;

  Tracked mTracked[MAX_TRACKED] = {};
  u32 mTrackedCount = 0;
  u32 mPeak = 0;           // most touches down together in this press
  f64 mPressStart = 0;     // when this press's first touch came down
  u32 mTapCount = 0;       // taps of the sequence so far
  f64 mLastUp = 0;         // when the last tap ended
  f64 mSequenceX = 0, mSequenceY = 0;  // where the sequence's first tap was
  bool mSwipeArmed = false;
  f64 mSwipeX = 0, mSwipeY = 0;
  bool mPairArmed = false;
  u64 mPair[2] = {};
  f64 mPairBase = 0;       // pinch: the distance at scale 1
  f64 mPairAngle = 0;      // rotation: the pair's last angle
  f64 mLastValue = 0, mLastTime = 0;
};
