#include "platform/ios/iOSTouchTracker.h"

#include <cmath>

#include "platform/ios/NativeGestureHandle.h"
#include "platform/ios/iOSView.h"

namespace {
using R = iOSGestureRecognizer;

f64 distance(f64 x0, f64 y0, f64 x1, f64 y1) { return std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0)); }

// The angle change folded into -pi .. pi.
f64 turn(f64 from, f64 to) {
  constexpr f64 kPi = 3.14159265358979323846;
  f64 d = to - from;
  while (d > kPi) d -= 2 * kPi;
  while (d < -kPi) d += 2 * kPi;
  return d;
}
}  // namespace

s32 iOSTouchTracker::find(u64 hash) const {
  for (u32 i = 0; i < mCount; ++i)
    if (mFinger[i].hash == hash) return s32(i);
  return -1;
}

void iOSTouchTracker::touch(s32 phase, const Finger& f) {
  if (!mpView) return;
  const iOSTouch t{f.hash, f.x, f.y, phase};
  switch (phase) {
    case 0: mpView->touchesBegan(&t, 1); break;
    case 1: mpView->touchesMoved(&t, 1); break;
    case 3: mpView->touchesEnded(&t, 1); break;
    default: mpView->touchesCancelled(&t, 1); break;
  }
}

void iOSTouchTracker::pairTouches(iOSTouch out[2]) const {
  for (u32 i = 0; i < 2; ++i) out[i] = iOSTouch{mFinger[i].hash, mFinger[i].x, mFinger[i].y, 1};
}

void iOSTouchTracker::flushTaps() {
  if (mTaps && mpView) mpView->tap(mTaps, mTapTouches, mTapX, mTapY);
  mTaps = 0;
  mTapTouches = 0;
}

void iOSTouchTracker::began(u64 hash, f64 x, f64 y, u64 ms) {
  if (hash == 0 || find(hash) >= 0 || mCount == MAX_FINGERS) return;
  Finger& f = mFinger[mCount++];
  f = Finger{hash, x, y, x, y};
  if (mCount == 1) {
    // A new press: it continues the waiting tap sequence only soon and near.
    if (mTaps && (ms - mLastTapMs > TAP_SEQUENCE_MS || distance(mTapX, mTapY, x, y) > TAP_SEQUENCE_SLOP)) flushTaps();
    mPressMs = ms;
    mPressFingers = 1;
    mPressMoved = false;
    mPressGesture = false;
    mPressX = x;
    mPressY = y;
  } else {
    if (mCount > mPressFingers) mPressFingers = mCount;
    // A long press is one finger's.
    if (mLongPress) endLongPress(true, x, y);
  }
  touch(0, f);
  if (mCount == 2) {
    if (mWheel) endWheel();
    mPair = true;
    mPairBegun = false;
    mPairDistance = distance(mFinger[0].x, mFinger[0].y, mFinger[1].x, mFinger[1].y);
    mPairAngle = std::atan2(mFinger[1].y - mFinger[0].y, mFinger[1].x - mFinger[0].x);
    mPairScale = 1.0f;
    mPairRotation = 0.0f;
    mPairMs = ms;
  }
}

void iOSTouchTracker::moved(u64 hash, f64 x, f64 y, u64 ms) {
  const s32 i = find(hash);
  if (i < 0) return;
  Finger& f = mFinger[i];
  if (f.x == x && f.y == y) return;
  f.x = x;
  f.y = y;
  if (distance(f.startX, f.startY, x, y) > TAP_SLOP) mPressMoved = true;
  touch(1, f);
  if (mLongPress && i == 0) mpView->longPress(mTaps ? 1 : 0, R::CHANGED, x, y);
  if (!mPair || i > 1 || !mpView) return;
  const f64 d = distance(mFinger[0].x, mFinger[0].y, mFinger[1].x, mFinger[1].y);
  const f64 a = std::atan2(mFinger[1].y - mFinger[0].y, mFinger[1].x - mFinger[0].x);
  const f32 scale = mPairDistance > 0 ? f32(d / mPairDistance) : 1.0f;
  const f32 rotation = f32(turn(mPairAngle, a));
  const f64 seconds = ms > mPairMs ? f64(ms - mPairMs) / 1000.0 : 0.0;
  iOSTouch t[2];
  pairTouches(t);
  if (!mPairBegun) {
    if (std::fabs(d - mPairDistance) < PINCH_START && std::fabs(rotation) < ROTATION_START) return;
    mPairBegun = true;
    mPressGesture = true;
    flushTaps();
    mpView->pinch(R::BEGAN, 1.0f, 0.0f, t, 2);
    mpView->rotation(R::BEGAN, 0.0f, 0.0f, t, 2);
  }
  const f32 scaleVelocity = seconds > 0 ? f32((scale - mPairScale) / seconds) : 0.0f;
  const f32 rotationVelocity = seconds > 0 ? f32((rotation - mPairRotation) / seconds) : 0.0f;
  mpView->pinch(R::CHANGED, scale, scaleVelocity, t, 2);
  mpView->rotation(R::CHANGED, rotation, rotationVelocity, t, 2);
  mPairScale = scale;
  mPairRotation = rotation;
  mPairMs = ms;
}

void iOSTouchTracker::endPair(bool cancel) {
  if (mPairBegun && mpView) {
    iOSTouch t[2];
    pairTouches(t);
    const s32 state = cancel ? R::CANCELLED : R::ENDED;
    mpView->pinch(state, mPairScale, 0.0f, t, 2);
    mpView->rotation(state, mPairRotation, 0.0f, t, 2);
  }
  mPair = false;
  mPairBegun = false;
}

void iOSTouchTracker::endLongPress(bool cancel, f64 x, f64 y) {
  if (mpView) mpView->longPress(mTaps ? 1 : 0, cancel ? R::CANCELLED : R::ENDED, x, y);
  mLongPress = false;
  mTaps = 0;
  mTapTouches = 0;
}

void iOSTouchTracker::ended(u64 hash, f64 x, f64 y, u64 ms) {
  const s32 i = find(hash);
  if (i < 0) return;
  mFinger[i].x = x;
  mFinger[i].y = y;
  if (distance(mFinger[i].startX, mFinger[i].startY, x, y) > TAP_SLOP) mPressMoved = true;
  const Finger f = mFinger[i];
  touch(3, f);
  if (mLongPress && i == 0) endLongPress(false, x, y);
  if (mPair && i <= 1) endPair(false);
  for (u32 j = u32(i) + 1; j < mCount; ++j) mFinger[j - 1] = mFinger[j];
  --mCount;
  if (mCount || !mpView) return;

  // The last finger lifted: the press was a tap, a swipe or neither.
  if (mPressGesture) return;
  if (!mPressMoved && ms - mPressMs <= TAP_MAX_MS) {
    if (mTaps && mTapTouches != mPressFingers) flushTaps();
    ++mTaps;
    mTapTouches = mPressFingers;
    mLastTapMs = ms;
    mTapX = mPressX;
    mTapY = mPressY;
    return;
  }
  flushTaps();
  const f64 dx = f.x - f.startX, dy = f.y - f.startY;
  if (ms - mPressMs > SWIPE_MAX_MS) return;
  u32 direction = 0;
  if (std::fabs(dx) >= SWIPE_DISTANCE && std::fabs(dx) >= 2 * std::fabs(dy))
    direction = dx > 0 ? native::SWIPE_RIGHT : native::SWIPE_LEFT;
  else if (std::fabs(dy) >= SWIPE_DISTANCE && std::fabs(dy) >= 2 * std::fabs(dx))
    direction = dy > 0 ? native::SWIPE_DOWN : native::SWIPE_UP;
  if (direction) mpView->swipe(direction, mPressFingers, f.startX, f.startY);
}

void iOSTouchTracker::cancelled(u64 hash, u64) {
  const s32 i = find(hash);
  if (i < 0) return;
  const Finger f = mFinger[i];
  touch(4, f);
  if (mLongPress && i == 0) endLongPress(true, f.x, f.y);
  if (mPair && i <= 1) endPair(true);
  for (u32 j = u32(i) + 1; j < mCount; ++j) mFinger[j - 1] = mFinger[j];
  --mCount;
  // A cancelled press is no tap and no swipe.
  mPressGesture = true;
}

void iOSTouchTracker::cancelAll(u64 ms) {
  while (mCount) cancelled(mFinger[mCount - 1].hash, ms);
}

void iOSTouchTracker::wheel(f64 x, f64 y, f32 notches, u64) {
  if (!mpView || notches == 0.0f || mPairBegun) return;
  const f64 half = WHEEL_TOUCH_DISTANCE / 2;
  if (!mWheel) {
    mWheel = true;
    mWheelScale = 1.0f;
    mWheelX = x;
    mWheelY = y;
    const iOSTouch t[2] = {{1, x - half, y, 0}, {2, x + half, y, 0}};
    mpView->pinch(R::BEGAN, 1.0f, 0.0f, t, 2);
  }
  const f32 scale = mWheelScale + WHEEL_STEP * notches;
  mWheelScale = scale > WHEEL_STEP ? scale : WHEEL_STEP;
  const iOSTouch t[2] = {{1, mWheelX - half, mWheelY, 1}, {2, mWheelX + half, mWheelY, 1}};
  mpView->pinch(R::CHANGED, mWheelScale, 0.0f, t, 2);
  mWheelStepped = true;
  mWheelQuiet = 0;
}

void iOSTouchTracker::endWheel() {
  const f64 half = WHEEL_TOUCH_DISTANCE / 2;
  const iOSTouch t[2] = {{1, mWheelX - half, mWheelY, 3}, {2, mWheelX + half, mWheelY, 3}};
  if (mpView) mpView->pinch(R::ENDED, mWheelScale, 0.0f, t, 2);
  mWheel = false;
  mWheelStepped = false;
}

void iOSTouchTracker::update(u64 ms) {
  if (mTaps && mCount == 0 && ms - mLastTapMs > TAP_SEQUENCE_MS) flushTaps();
  if (mCount == 1 && !mLongPress && !mPressMoved && !mPressGesture && ms - mPressMs >= LONG_PRESS_MS && mpView) {
    // A press held after one tap is the long press after a tap.
    if (mTaps > 1) flushTaps();
    mLongPress = true;
    mPressGesture = true;
    mpView->longPress(mTaps ? 1 : 0, R::BEGAN, mFinger[0].x, mFinger[0].y);
  }
  if (mWheel) {
    if (mWheelStepped) {
      // One step per notch: the next change holds the scale still.
      const f64 half = WHEEL_TOUCH_DISTANCE / 2;
      const iOSTouch t[2] = {{1, mWheelX - half, mWheelY, 1}, {2, mWheelX + half, mWheelY, 1}};
      if (mpView) mpView->pinch(R::CHANGED, mWheelScale, 0.0f, t, 2);
      mWheelStepped = false;
    } else if (++mWheelQuiet >= WHEEL_END_UPDATES) {
      endWheel();
    }
  }
}
