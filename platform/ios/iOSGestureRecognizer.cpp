#include "platform/ios/iOSGestureRecognizer.h"

namespace {
// Failure requirements form short chains; a longer one is a cycle.
constexpr u32 kMaxDependencyDepth = 8;
}  // namespace

iOSGestureRecognizer::iOSGestureRecognizer(Kind kind, Action action, void* target)
    : mKind(kind), mAction(action), mpTarget(target) {
  if (kind == LONG_PRESS) numberOfTapsRequired = 0;
}

void iOSGestureRecognizer::setEnabled(bool on) {
  if (on == mEnabled) return;
  mEnabled = on;
  if (!on && mInProgress) {
    mInProgress = false;
    perform(CANCELLED);
  }
  if (!on) mState = POSSIBLE;
}

void iOSGestureRecognizer::getLocationOfTouch(u32 index, f64* x, f64* y) const {
  const bool valid = index < mTouchCount && index < 2;
  if (x) *x = valid ? mTouchX[index] : 0.0;
  if (y) *y = valid ? mTouchY[index] : 0.0;
}

u32 iOSGestureRecognizer::countRecognitions(const Gesture& g) const { return countRecognitions(g, 0); }

u32 iOSGestureRecognizer::countRecognitions(const Gesture& g, u32 depth) const {
  if (!mEnabled || depth > kMaxDependencyDepth) return 0;
  u32 count = 0;
  switch (mKind) {
    case TAP:
      if (g.kind != TAP || g.touches != numberOfTouchesRequired || numberOfTapsRequired == 0) return 0;
      if (mpRequireToFail)
        count = g.taps == numberOfTapsRequired ? 1 : 0;
      else
        count = g.taps / numberOfTapsRequired;
      break;
    case LONG_PRESS:
      count = g.kind == LONG_PRESS && g.taps == numberOfTapsRequired && g.touches == numberOfTouchesRequired;
      break;
    case SWIPE:
      count = g.kind == SWIPE && g.touches == numberOfTouchesRequired && (g.direction & getDirection()) != 0;
      break;
    case PINCH:
    case ROTATION:
      count = g.kind == mKind;
      break;
  }
  if (count && mpRequireToFail && mpRequireToFail->countRecognitions(g, depth + 1) != 0) return 0;
  return count;
}

void iOSGestureRecognizer::take(const Gesture& g) {
  mX = g.x;
  mY = g.y;
  mTouchCount = g.touchCount < 2 ? g.touchCount : 2;
  for (u32 i = 0; i < mTouchCount; ++i) {
    mTouchX[i] = g.touchX[i];
    mTouchY[i] = g.touchY[i];
  }
  mScale = g.scale;
  mRotation = g.rotation;
  mVelocity = g.velocity;
}

void iOSGestureRecognizer::perform(State state) {
  mState = state;
  if (mAction) mAction(mpTarget, this);
}

void iOSGestureRecognizer::deliver(const Gesture& g) {
  if (!mEnabled) return;
  if (mKind == TAP || mKind == SWIPE) {
    const u32 n = countRecognitions(g);
    if (n == 0) return;
    take(g);
    for (u32 i = 0; i < n && mEnabled; ++i) perform(RECOGNIZED);
    mState = POSSIBLE;
    return;
  }
  // Continuous gestures.
  if (g.state == BEGAN) {
    if (countRecognitions(g) == 0) return;
    take(g);
    mInProgress = true;
    perform(BEGAN);
    return;
  }
  if (!mInProgress || g.kind != mKind) return;
  if (g.state != CHANGED && g.state != ENDED && g.state != CANCELLED) return;
  take(g);
  if (g.state != CHANGED) mInProgress = false;
  perform(g.state);
  if (!mInProgress) mState = POSSIBLE;
}
