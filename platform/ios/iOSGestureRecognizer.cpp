#include "platform/ios/iOSGestureRecognizer.h"

#include <cmath>

#include "platform/ios/iOSView.h"

namespace {
// Failure requirements form short chains; a longer one is a cycle.
constexpr u32 kMaxDependencyDepth = 8;
constexpr f64 kPi = 3.14159265358979323846;
// A pinch whose touches start closer than this measures its scale from here.
constexpr f64 kMinPinchBase = 1.0;

f64 distance(f64 x0, f64 y0, f64 x1, f64 y1) { return std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0)); }
}  // namespace

iOSGestureRecognizer::iOSGestureRecognizer(Kind kind, Action action, void* target)
    : mKind(kind), mAction(action), mpTarget(target) {
  if (kind == LONG_PRESS) numberOfTapsRequired = 0;
}

iOSGestureRecognizer::~iOSGestureRecognizer() {
  requireGestureRecognizerToFail(nullptr);
  // Those that wait for this one wait for nothing now.
  while (iOSGestureRecognizer* d = mpDependents) {
    mpDependents = d->mpNextDependent;
    d->mpNextDependent = nullptr;
    d->mpRequireToFail = nullptr;
  }
}

void iOSGestureRecognizer::requireGestureRecognizerToFail(iOSGestureRecognizer* other) {
  if (other == this) return;
  if (mpRequireToFail) {
    for (iOSGestureRecognizer** link = &mpRequireToFail->mpDependents; *link; link = &(*link)->mpNextDependent) {
      if (*link != this) continue;
      *link = mpNextDependent;
      break;
    }
    mpNextDependent = nullptr;
  }
  mpRequireToFail = other;
  if (other) {
    mpNextDependent = other->mpDependents;
    other->mpDependents = this;
  }
}

void iOSGestureRecognizer::setEnabled(bool on) {
  if (on == mEnabled) return;
  mEnabled = on;
  if (!on && mInProgress) {
    mInProgress = false;
    perform(CANCELLED);
  }
  if (!on) {
    reset();
    // Neighbours that waited for this one to go quiet may reset now; one that
    // holds a recognition for it goes ahead at its next event or tick.
    if (mpRequireToFail) mpRequireToFail->settle();
    for (iOSGestureRecognizer* d = mpDependents; d; d = d->mpNextDependent) d->settle();
  }
}

void iOSGestureRecognizer::getLocationOfTouch(u32 index, f64* x, f64* y) const {
  const bool valid = index < mTouchCount && index < 2;
  if (x) *x = valid ? mTouchX[index] : 0.0;
  if (y) *y = valid ? mTouchY[index] : 0.0;
}

void iOSGestureRecognizer::perform(State state) {
  mState = state;
  if (mAction) mAction(mpTarget, this);
}

// ---- whole gestures ----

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

// ---- touch recognition: state ----

// Nothing under way: no touches, no taps counted, no recognition held.
bool iOSGestureRecognizer::isIdle() const {
  return mState == POSSIBLE && mTrackedCount == 0 && mTapCount == 0 && mPending == POSSIBLE;
}

// Under way, so that the recognisers it is chained with wait before they reset.
bool iOSGestureRecognizer::isActive() const {
  if (!mEnabled) return false;
  return mTrackedCount > 0 || mInProgress || (mState == POSSIBLE && !isIdle());
}

iOSGestureRecognizer::Outcome iOSGestureRecognizer::dependencyOutcome() const {
  const iOSGestureRecognizer* o = mpRequireToFail;
  if (!o || !o->mEnabled) return DEPENDENCY_FAILED;
  switch (o->mState) {
    case FAILED: return DEPENDENCY_FAILED;
    case POSSIBLE: return o->isIdle() ? DEPENDENCY_FAILED : UNDECIDED;
    default: return DEPENDENCY_SUCCEEDED;
  }
}

// Recognises (discrete) or begins (continuous) once the required recogniser
// has failed; holds the step while it is undecided.
void iOSGestureRecognizer::transition(State state) {
  switch (dependencyOutcome()) {
    case UNDECIDED: mPending = state; return;
    case DEPENDENCY_SUCCEEDED: fail(); return;
    case DEPENDENCY_FAILED: break;
  }
  mPending = POSSIBLE;
  if (state == BEGAN) mInProgress = true;
  perform(state);
  notifyDependents(true);
}

void iOSGestureRecognizer::fail() {
  if (mState != POSSIBLE) return;
  mPending = POSSIBLE;
  mState = FAILED;
  notifyDependents(false);
}

void iOSGestureRecognizer::notifyDependents(bool succeeded) {
  for (iOSGestureRecognizer* d = mpDependents; d; d = d->mpNextDependent) d->dependencyResolved(succeeded);
}

void iOSGestureRecognizer::dependencyResolved(bool succeeded) {
  if (!mEnabled || mState != POSSIBLE) return;
  if (succeeded) {
    fail();
  } else if (mPending != POSSIBLE) {
    const State held = mPending;
    mPending = POSSIBLE;
    transition(held);
  }
}

// A finished recogniser starts over once its touches have lifted and the
// recognisers chained with it have nothing under way.
void iOSGestureRecognizer::settle() {
  if (!isTerminal() || mTrackedCount > 0) return;
  if (mpRequireToFail && mpRequireToFail->isActive()) return;
  for (const iOSGestureRecognizer* d = mpDependents; d; d = d->mpNextDependent)
    if (d->isActive()) return;
  reset();
  if (mpRequireToFail) mpRequireToFail->settle();
  for (iOSGestureRecognizer* d = mpDependents; d; d = d->mpNextDependent) d->settle();
}

void iOSGestureRecognizer::reset() {
  mState = POSSIBLE;
  mPending = POSSIBLE;
  mInProgress = false;
  mTrackedCount = 0;
  mTapCount = 0;
  mPeak = 0;
  mSwipeArmed = false;
  mPairArmed = false;
}

// ---- touch recognition: touches ----

void iOSGestureRecognizer::track(const iOSTouch& t) {
  for (u32 i = 0; i < mTrackedCount; ++i) {
    if (mTracked[i].hash != t.hash) continue;
    mTracked[i].x = t.x;
    mTracked[i].y = t.y;
    return;
  }
  if (mTrackedCount == MAX_TRACKED) return;
  mTracked[mTrackedCount++] = Tracked{t.hash, t.x, t.y, t.x, t.y};
}

void iOSGestureRecognizer::untrack(u64 hash) {
  for (u32 i = 0; i < mTrackedCount; ++i) {
    if (mTracked[i].hash != hash) continue;
    for (u32 j = i + 1; j < mTrackedCount; ++j) mTracked[j - 1] = mTracked[j];
    --mTrackedCount;
    return;
  }
}

// The location is the touches' centroid.
void iOSGestureRecognizer::updateLocation() {
  mTouchCount = mTrackedCount;
  if (mTrackedCount == 0) return;
  f64 x = 0, y = 0;
  for (u32 i = 0; i < mTrackedCount; ++i) {
    x += mTracked[i].x;
    y += mTracked[i].y;
    if (i < 2) {
      mTouchX[i] = mTracked[i].x;
      mTouchY[i] = mTracked[i].y;
    }
  }
  mX = x / f64(mTrackedCount);
  mY = y / f64(mTrackedCount);
}

void iOSGestureRecognizer::startPress(f64 timestamp) {
  mPressStart = timestamp;
  mPeak = 0;
}

bool iOSGestureRecognizer::movedFurtherThan(f64 limit) const {
  for (u32 i = 0; i < mTrackedCount; ++i)
    if (distance(mTracked[i].startX, mTracked[i].startY, mTracked[i].x, mTracked[i].y) > limit) return true;
  return false;
}

void iOSGestureRecognizer::touchesBegan(const iOSTouch* touches, u32 count, f64 timestamp) {
  if (!mEnabled || !touches) return;
  advanceTime(timestamp);
  const u32 before = mTrackedCount;
  for (u32 i = 0; i < count; ++i) track(touches[i]);
  updateLocation();
  if (mTrackedCount != before) onBegan(before, timestamp);
  settle();
}

void iOSGestureRecognizer::touchesMoved(const iOSTouch* touches, u32 count, f64 timestamp) {
  if (!mEnabled || !touches) return;
  advanceTime(timestamp);
  bool known = false;
  for (u32 i = 0; i < count; ++i)
    for (u32 k = 0; k < mTrackedCount; ++k)
      if (mTracked[k].hash == touches[i].hash) {
        mTracked[k].x = touches[i].x;
        mTracked[k].y = touches[i].y;
        known = true;
      }
  if (!known) return;
  updateLocation();
  onMoved(timestamp);
  settle();
}

void iOSGestureRecognizer::touchesEnded(const iOSTouch* touches, u32 count, f64 timestamp) {
  if (!mEnabled || !touches) return;
  advanceTime(timestamp);
  // The location is where the touches were as they lifted.
  for (u32 i = 0; i < count; ++i) track(touches[i]);
  updateLocation();
  for (u32 i = 0; i < count; ++i) untrack(touches[i].hash);
  mTouchCount = mTrackedCount;
  onEnded(false, timestamp);
  settle();
}

void iOSGestureRecognizer::touchesCancelled(const iOSTouch* touches, u32 count, f64 timestamp) {
  if (!mEnabled || !touches) return;
  advanceTime(timestamp);
  for (u32 i = 0; i < count; ++i) untrack(touches[i].hash);
  mTouchCount = mTrackedCount;
  onEnded(true, timestamp);
  settle();
}

void iOSGestureRecognizer::advanceTime(f64 timestamp) {
  if (!mEnabled) return;
  if (mState == POSSIBLE && mPending != POSSIBLE) {
    // The required recogniser may have gone quiet without a word.
    const Outcome o = dependencyOutcome();
    if (o == DEPENDENCY_SUCCEEDED) fail();
    if (o == DEPENDENCY_FAILED) dependencyResolved(false);
  }
  if (mState == POSSIBLE && mPending == POSSIBLE) {
    const bool down = mTrackedCount > 0;
    switch (mKind) {
      case TAP:
        if (down && timestamp - mPressStart > TAP_MAX_PRESS) fail();
        if (!down && mTapCount > 0 && timestamp - mLastUp > TAP_MAX_INTERVAL) fail();
        break;
      case LONG_PRESS:
        if (down && mTapCount >= numberOfTapsRequired) {
          if (mPeak == numberOfTouchesRequired && mTrackedCount == numberOfTouchesRequired &&
              timestamp - mPressStart >= minimumPressDuration)
            transition(BEGAN);
        } else if (down && timestamp - mPressStart > TAP_MAX_PRESS) {
          fail();  // a tap before the press was held too long
        } else if (!down && mTapCount > 0 && timestamp - mLastUp > TAP_MAX_INTERVAL) {
          fail();
        }
        break;
      case SWIPE:
        if (down && timestamp - mPressStart > SWIPE_MAX_DURATION) fail();
        break;
      case PINCH:
      case ROTATION: break;
    }
  }
  settle();
}

// ---- touch recognition: kinds ----

void iOSGestureRecognizer::onBegan(u32 before, f64 timestamp) {
  if (mState != POSSIBLE && !mInProgress) return;
  switch (mKind) {
    case TAP:
    case LONG_PRESS:
      if (mPending != POSSIBLE) {
        // A further tap while the recognition waits: the sequence is no
        // longer the one recognised. A long press that waits keeps waiting.
        if (mKind == TAP) fail();
        return;
      }
      if (mInProgress) return;
      if (before == 0) {
        if (mTapCount > 0 && distance(mSequenceX, mSequenceY, mX, mY) > TAP_MAX_SEPARATION) {
          fail();
          return;
        }
        startPress(timestamp);
      }
      if (mTrackedCount > mPeak) mPeak = mTrackedCount;
      if (mPeak > numberOfTouchesRequired) fail();
      return;
    case SWIPE:
      if (mPending != POSSIBLE) return;
      if (before == 0) {
        startPress(timestamp);
        mSwipeArmed = false;
      }
      if (mTrackedCount > mPeak) mPeak = mTrackedCount;
      if (mPeak > numberOfTouchesRequired) {
        fail();
      } else if (mTrackedCount == numberOfTouchesRequired && !mSwipeArmed) {
        mSwipeArmed = true;
        mSwipeX = mX;
        mSwipeY = mY;
      }
      return;
    case PINCH:
    case ROTATION:
      // A further touch changes nothing until the pair it follows lifts.
      if ((mState == POSSIBLE || mInProgress) && !mPairArmed && mTrackedCount >= 2) armPair(timestamp);
      return;
  }
}

void iOSGestureRecognizer::onMoved(f64 timestamp) {
  switch (mKind) {
    case TAP:
      if (mState == POSSIBLE && mPending == POSSIBLE && movedFurtherThan(TAP_MAX_MOVEMENT)) fail();
      return;
    case LONG_PRESS:
      if (mInProgress) {
        perform(CHANGED);
      } else if (mState == POSSIBLE && mPending == POSSIBLE && movedFurtherThan(LONG_PRESS_MOVEMENT)) {
        fail();
      }
      return;
    case SWIPE: {
      if (mState != POSSIBLE || mPending != POSSIBLE || !mSwipeArmed) return;
      if (mTrackedCount != numberOfTouchesRequired) return;
      if (timestamp - mPressStart > SWIPE_MAX_DURATION) {
        fail();
        return;
      }
      const f64 dx = mX - mSwipeX, dy = mY - mSwipeY;
      if (distance(0, 0, dx, dy) < SWIPE_MIN_DISTANCE) return;
      const f64 ax = std::fabs(dx), ay = std::fabs(dy);
      u32 direction;
      if (ax >= ay)
        direction = ay <= ax * SWIPE_MAX_SLOPE ? (dx > 0 ? 1u : 2u) : 0u;
      else
        direction = ax <= ay * SWIPE_MAX_SLOPE ? (dy < 0 ? 4u : 8u) : 0u;
      if (direction & getDirection())
        transition(RECOGNIZED);
      else
        fail();
      return;
    }
    case PINCH:
    case ROTATION: followPair(timestamp); return;
  }
}

void iOSGestureRecognizer::onEnded(bool cancelled, f64 timestamp) {
  switch (mKind) {
    case TAP: endTap(cancelled, timestamp); return;
    case LONG_PRESS: endLongPress(cancelled, timestamp); return;
    case SWIPE:
      // A swipe is recognised while it moves; touches that lift first end it.
      if (mState == POSSIBLE && mPending == POSSIBLE) fail();
      return;
    case PINCH:
    case ROTATION: endPair(cancelled, timestamp); return;
  }
}

void iOSGestureRecognizer::endTap(bool cancelled, f64 timestamp) {
  if (mState != POSSIBLE || mPending != POSSIBLE) return;
  if (cancelled) {
    fail();
    return;
  }
  if (mTrackedCount > 0) return;
  if (countTap(timestamp) && mTapCount == numberOfTapsRequired) transition(RECOGNIZED);
}

void iOSGestureRecognizer::endLongPress(bool cancelled, f64 timestamp) {
  if (mInProgress) {
    if (!cancelled && mTrackedCount > 0) return;
    mInProgress = false;
    perform(cancelled ? CANCELLED : ENDED);
    return;
  }
  if (mState != POSSIBLE) return;
  if (mPending != POSSIBLE || cancelled || mTapCount >= numberOfTapsRequired) {
    // Lifted before the press began.
    fail();
    return;
  }
  if (mTrackedCount > 0) return;
  countTap(timestamp);  // a tap before the press
}

bool iOSGestureRecognizer::countTap(f64 timestamp) {
  if (mPeak != numberOfTouchesRequired || timestamp - mPressStart > TAP_MAX_PRESS) {
    fail();
    return false;
  }
  if (mTapCount == 0) {
    mSequenceX = mX;
    mSequenceY = mY;
  }
  ++mTapCount;
  mLastUp = timestamp;
  return true;
}

// ---- pinch and rotation ----

bool iOSGestureRecognizer::findPair(const Tracked** a, const Tracked** b) const {
  *a = *b = nullptr;
  for (u32 i = 0; i < mTrackedCount; ++i) {
    if (mTracked[i].hash == mPair[0]) *a = &mTracked[i];
    if (mTracked[i].hash == mPair[1]) *b = &mTracked[i];
  }
  return *a && *b;
}

// Takes the first two touches as the pair, keeping the value where it is.
void iOSGestureRecognizer::armPair(f64 timestamp) {
  const Tracked& a = mTracked[0];
  const Tracked& b = mTracked[1];
  mPair[0] = a.hash;
  mPair[1] = b.hash;
  const f64 d = distance(a.x, a.y, b.x, b.y);
  if (!mPairArmed) {
    mScale = 1.0f;
    mRotation = 0.0f;
    mVelocity = 0.0f;
    mLastValue = mKind == PINCH ? 1.0 : 0.0;
    mLastTime = timestamp;
  }
  const f64 base = mKind == PINCH && mScale > 0.0f ? d / f64(mScale) : d;
  mPairBase = base > kMinPinchBase ? base : kMinPinchBase;
  mPairAngle = std::atan2(b.y - a.y, b.x - a.x);
  mPairArmed = true;
}

void iOSGestureRecognizer::followPair(f64 timestamp) {
  if (mState != POSSIBLE && !mInProgress) return;
  if (mTrackedCount < 2) return;
  const Tracked* a;
  const Tracked* b;
  if (!mPairArmed || !findPair(&a, &b)) {
    armPair(timestamp);
    return;
  }
  f64 value;
  if (mKind == PINCH) {
    value = distance(a->x, a->y, b->x, b->y) / mPairBase;
    mScale = f32(value);
  } else {
    const f64 angle = std::atan2(b->y - a->y, b->x - a->x);
    f64 turn = angle - mPairAngle;
    while (turn > kPi) turn -= 2 * kPi;
    while (turn <= -kPi) turn += 2 * kPi;
    mPairAngle = angle;
    value = f64(mRotation) + turn;
    mRotation = f32(value);
  }
  if (timestamp > mLastTime) {
    mVelocity = f32((value - mLastValue) / (timestamp - mLastTime));
    mLastValue = value;
    mLastTime = timestamp;
  }
  if (mInProgress) {
    perform(CHANGED);
  } else if (mPending == POSSIBLE) {
    const bool started = mKind == PINCH ? std::fabs(value - 1.0) * mPairBase >= PINCH_MIN_CHANGE
                                        : std::fabs(value) >= ROTATION_MIN_ANGLE;
    if (started) transition(BEGAN);
  }
}

void iOSGestureRecognizer::endPair(bool cancelled, f64 timestamp) {
  const Tracked* a;
  const Tracked* b;
  const bool pairDown = mPairArmed && findPair(&a, &b);
  if (mInProgress) {
    if (cancelled || mTrackedCount < 2) {
      mInProgress = false;
      perform(cancelled ? CANCELLED : ENDED);
    } else if (!pairDown) {
      armPair(timestamp);  // another touch takes over
    }
    return;
  }
  if (mState != POSSIBLE) return;
  if (cancelled || (mPending != POSSIBLE && mTrackedCount < 2) || mTrackedCount == 0) {
    fail();
    return;
  }
  if (mTrackedCount < 2)
    mPairArmed = false;
  else if (!pairDown)
    armPair(timestamp);
}
