#pragma once
// The platform's gesture recognisers on Linux. There is no touch screen to
// watch, so an event source (tests now, the windowed shell later) tells the
// view which physical gesture happened; each recogniser decides from its
// settings and its failure requirement whether it recognises that gesture,
// and calls its action with its state as a platform recogniser would.
#include <atomic>

#include "engine/core/KxTypes.h"

class iOSGestureRecognizer {
 public:
  enum Kind : u32 { TAP, LONG_PRESS, SWIPE, PINCH, ROTATION };
  // Recognised (discrete gestures) shares its value with ended.
  enum State : s32 { POSSIBLE = 0, BEGAN = 1, CHANGED = 2, ENDED = 3, RECOGNIZED = 3, CANCELLED = 4, FAILED = 5 };
  using Action = void (*)(void* target, iOSGestureRecognizer* recognizer);

  // One physical gesture as the event source reports it. Locations are view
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

  Kind getKind() const { return mKind; }

  // Settings.
  u32 numberOfTapsRequired = 1;  // long press: taps before the press (0 by default)
  u32 numberOfTouchesRequired = 1;
  f64 minimumPressDuration = 0.5;
  bool delaysTouchesEnded = true;
  bool cancelsTouchesInView = true;
  // Swipe directions; may be set from any thread.
  u32 getDirection() const { return mDirection.load(std::memory_order_acquire); }
  void setDirection(u32 direction) { mDirection.store(direction, std::memory_order_release); }
  void requireGestureRecognizerToFail(iOSGestureRecognizer* other) { mpRequireToFail = other; }
  iOSGestureRecognizer* getRequiredToFail() const { return mpRequireToFail; }

  // Main thread. Disabling a recogniser whose gesture is in progress cancels it.
  bool isEnabled() const { return mEnabled; }
  void setEnabled(bool on);

  // The gesture being recognised, valid inside the action.
  State getState() const { return mState; }
  f64 getLocationX() const { return mX; }
  f64 getLocationY() const { return mY; }
  u32 getNumberOfTouches() const { return mTouchCount; }
  void getLocationOfTouch(u32 index, f64* x, f64* y) const;
  f32 getScale() const { return mScale; }
  f32 getRotation() const { return mRotation; }
  f32 getVelocity() const { return mVelocity; }
  // A continuous gesture has begun and not yet ended.
  bool isInProgress() const { return mInProgress; }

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
  u32 countRecognitions(const Gesture& gesture, u32 depth) const;
  void take(const Gesture& gesture);
  void perform(State state);

  Kind mKind;
  Action mAction;
  void* mpTarget;
  iOSGestureRecognizer* mpRequireToFail = nullptr;
  std::atomic<u32> mDirection{1};
  bool mEnabled = true;
  bool mInProgress = false;
  State mState = POSSIBLE;
  f64 mX = 0, mY = 0;
  u32 mTouchCount = 0;
  f64 mTouchX[2] = {}, mTouchY[2] = {};
  f32 mScale = 1.0f;
  f32 mRotation = 0.0f;
  f32 mVelocity = 0.0f;
};
