/*
 * Feeds the view as a touch screen would: each finger event is checked against the list of fingers
 * down, then passed on as a one-touch phase with its time in seconds. The wheel takes another path
 * and sends finished pinch steps straight to the view's pinch. The two share the finger count,
 * since a new finger ends a running wheel pinch. The pinch ends by itself only if update keeps
 * being called.
 */
#include "platform/ios/iOSTouchTracker.h"

#include "platform/ios/iOSGestureRecognizer.h"
#include "platform/ios/iOSView.h"

namespace {
f64 seconds(u64 ms) { return f64(ms) / 1000.0; }
}  // namespace

s32 iOSTouchTracker::find(u64 hash) const {
  for (u32 i = 0; i < mCount; ++i)
    if (mFinger[i].hash == hash) return s32(i);
  return -1;
}

void iOSTouchTracker::touch(s32 phase, const Finger& f, u64 ms) {
  if (!mpView) return;
  const iOSTouch t{f.hash, f.x, f.y, phase};
  const f64 at = seconds(ms);
  switch (phase) {
    case 0: mpView->touchesBegan(&t, 1, at); break;
    case 1: mpView->touchesMoved(&t, 1, at); break;
    case 3: mpView->touchesEnded(&t, 1, at); break;
    default: mpView->touchesCancelled(&t, 1, at); break;
  }
}

void iOSTouchTracker::began(u64 hash, f64 x, f64 y, u64 ms) {
  // Hash 0, a hash already down and an eleventh finger are dropped, so their later moves and lifts
  // find nothing.
  if (hash == 0 || find(hash) >= 0 || mCount == MAX_FINGERS) return;
  // Real fingers take over from the wheel's.
  if (mWheel) endWheel();
  Finger& f = mFinger[mCount++];
  f = Finger{hash, x, y};
  touch(0, f, ms);
}

void iOSTouchTracker::moved(u64 hash, f64 x, f64 y, u64 ms) {
  const s32 i = find(hash);
  if (i < 0) return;
  Finger& f = mFinger[i];
  if (f.x == x && f.y == y) return;
  f.x = x;
  f.y = y;
  touch(1, f, ms);
}

void iOSTouchTracker::ended(u64 hash, f64 x, f64 y, u64 ms) {
  const s32 i = find(hash);
  if (i < 0) return;
  // A finger lifts where it last moved to: a button released elsewhere moves
  // it there first, so that the recognisers see the whole way.
  moved(hash, x, y, ms);
  // A copy, because closing the gap overwrites the slot. The finger is off the list before the
  // view hears of the lift.
  const Finger f = mFinger[i];
  for (u32 j = u32(i) + 1; j < mCount; ++j) mFinger[j - 1] = mFinger[j];
  --mCount;
  touch(3, f, ms);
}

void iOSTouchTracker::cancelled(u64 hash, u64 ms) {
  const s32 i = find(hash);
  if (i < 0) return;
  const Finger f = mFinger[i];
  for (u32 j = u32(i) + 1; j < mCount; ++j) mFinger[j - 1] = mFinger[j];
  --mCount;
  touch(4, f, ms);
}

void iOSTouchTracker::cancelAll(u64 ms) {
  while (mCount) cancelled(mFinger[mCount - 1].hash, ms);
}

void iOSTouchTracker::wheelPinch(s32 state) {
  if (!mpView) return;
  const f64 half = WHEEL_TOUCH_DISTANCE / 2;
  const s32 phase = state == iOSGestureRecognizer::BEGAN ? 0 : state == iOSGestureRecognizer::CHANGED ? 1 : 3;
  const iOSTouch t[2] = {{1, mWheelX - half, mWheelY, phase}, {2, mWheelX + half, mWheelY, phase}};
  mpView->pinch(state, mWheelScale, 0.0f, t, 2);
}

void iOSTouchTracker::wheel(f64 x, f64 y, f32 notches, u64) {
  if (!mpView || notches == 0.0f || mCount >= 2) return;
  if (!mWheel) {
    mWheel = true;
    mWheelScale = 1.0f;
    mWheelX = x;
    mWheelY = y;
    wheelPinch(iOSGestureRecognizer::BEGAN);
  }
  const f32 scale = mWheelScale + WHEEL_STEP * notches;
  // The scale never falls below one step: from 0.2, five notches down give 0.1, not -0.3.
  mWheelScale = scale > WHEEL_STEP ? scale : WHEEL_STEP;
  wheelPinch(iOSGestureRecognizer::CHANGED);
  mWheelStepped = true;
  mWheelQuiet = 0;
}

void iOSTouchTracker::endWheel() {
  wheelPinch(iOSGestureRecognizer::ENDED);
  mWheel = false;
  mWheelStepped = false;
}

void iOSTouchTracker::update(u64 ms) {
  if (mpView) mpView->advanceTime(seconds(ms));
  if (!mWheel) return;
  if (mWheelStepped) {
    // One step per notch: the next change holds the scale still.
    wheelPinch(iOSGestureRecognizer::CHANGED);
    // After the last notch one update repeats the scale and ten quiet ones follow, so the pinch
    // ends on the eleventh.
    mWheelStepped = false;
  } else if (++mWheelQuiet >= WHEEL_END_UPDATES) {
    endWheel();
  }
}
