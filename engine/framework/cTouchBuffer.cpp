/*
 * Turns one touch's raw state into timed events, once per update. The steps of update depend on
 * their order: the frame time comes first because every window counts down by it, then the
 * movement, which feeds both the average and the flick test, and last the current position is
 * saved for the next frame. The windows run down during a touch and are refilled when it is over.
 * reset restores the counters from the check values, while resetAll restores those values too.
 */
#include "engine/framework/cTouchBuffer.h"

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sMain.h"

KX_DEFINE_DTI(cTouchBuffer, KxObject, 0);

namespace {
const KxVector2 kNowhere(-9999.0f, -9999.0f);
}  // namespace

cTouchBuffer::cTouchBuffer() {
  // Must come before reset, which copies each check value into its counter; a Window has no
  // initial values of its own.
  setWindows();
  reset();
}

void cTouchBuffer::registerProperties(KxPropertyList* list) {
  constexpr u16 hidden = KX_PROP_NO_TABLE, notSaved = KX_PROP_NO_SAVE, tool = KX_PROP_TOOL_0008;
  list->addEvent("タッチ機能のリセット", this, &cTouchBuffer::resetAll, notSaved | tool);
  list->addField<KX_PROP_F32>("1フレーム間の処理時間", this, &mFrameTime, hidden);
  list->addField<KX_PROP_F32>("トータルの処理時間", this, &mTotalTime, hidden);
  list->addField<KX_PROP_U32>("iOSが設定するID", this, &mPlatformId, hidden);
  list->addField<KX_PROP_U32>("ユーザ定義のID", this, &mUserId, hidden);
  list->addField<KX_PROP_VECTOR2>("現在", this, &mCurrent);
  list->addField<KX_PROP_VECTOR2>("1フレーム前", this, &mPrevious);
  list->addField<KX_PROP_VECTOR2>("押した瞬間", this, &mPress);
  list->addField<KX_PROP_VECTOR2>("1フレーム中", this, &mFrameMove);
  list->addField<KX_PROP_VECTOR2>("押し始めてから", this, &mMoveSincePress);
  list->addField<KX_PROP_VECTOR2>("移動量平均", this, &mAverageMove, hidden);
  list->addField<KX_PROP_U32>("有効バッファ数", this, &mValidSamples, hidden);
  list->addField<KX_PROP_F32>("減衰速度", this, &mDecaySpeed);
  list->addArray<KX_PROP_VECTOR2>("移動量バッファ", this, &mMoveSample[0], MOVE_SAMPLES, hidden);
  list->addField<KX_PROP_S32>("on", this, &mOn);
  list->addField<KX_PROP_S32>("old", this, &mOld);
  list->addField<KX_PROP_S32>("trigger", this, &mTrigger);
  list->addField<KX_PROP_S32>("reelase", this, &mRelease);
  list->addField<KX_PROP_S32>("change", this, &mChange);
  // Each window's pair has the same two names; a lookup finds the flick's.
  auto window = [&](Window* w) {
    list->addField<KX_PROP_F32>("now time", this, &w->now, hidden);
    list->addField<KX_PROP_F32>("check time", this, &w->check, hidden);
  };
  list->addField<KX_PROP_S32>("repeat", this, &mRepeat);
  window(&mRepeatWindow);
  list->addField<KX_PROP_S32>("hold", this, &mHold);
  window(&mHoldWindow);
  list->addField<KX_PROP_S32>("tap", this, &mTap);
  window(&mTapWindow);
  list->addField<KX_PROP_S32>("up", this, &mUp);
  list->addField<KX_PROP_S32>("down", this, &mDown);
  list->addField<KX_PROP_S32>("left", this, &mLeft);
  list->addField<KX_PROP_S32>("right", this, &mRight);
  window(&mFlickWindow);
  list->addField<KX_PROP_F32>("check Flick Percent", this, &mFlickPercent);
  list->addField<KX_PROP_F32>("check Flick Size", this, &mFlickSize);
  list->addField<KX_PROP_F32>("ScreenSize (min)", this, &mScreenSizeMin, hidden);
}

void cTouchBuffer::setWindows() {
  for (Window* w : {&mRepeatWindow, &mHoldWindow, &mTapWindow, &mFlickWindow}) {
    w->now = WINDOW_MS;
    w->check = WINDOW_MS;
  }
}

// The primary scene is made with the screen size, so its smaller side is the
// screen's.
void cTouchBuffer::readScreenSize() {
  s32 w = 0, h = 0;
  if (const sMain* main = sMain::get()) main->getScreenSize(&w, &h);
  // Without a main system both sides are 0, so the flick distance is 0 too and any movement on an
  // axis exceeds it.
  mScreenSizeMin = f32(w < h ? w : h);
  mFlickPercent = 5.0f;
  // On a 1280 by 720 screen the smaller side is 720, so a flick must travel more than 36 pixels.
  mFlickSize = mScreenSizeMin * 5.0f * 0.01f;
}

void cTouchBuffer::reset() {
  mPlatformId = 0;
  mUserId = 0;
  mPrevious = kNowhere;
  mPress = kNowhere;
  mFrameMove = KxVector2();
  mMoveSincePress = KxVector2();
  clearMoveBuffer();
  mOn = mOld = mTrigger = mRelease = mChange = 0;
  mDecaySpeed = 16.0f;
  mRepeat = mHold = mTap = 0;
  mUp = mDown = mLeft = mRight = 0;
  // Refills from check rather than from WINDOW_MS, so a changed window length survives a plain
  // reset.
  for (Window* w : {&mRepeatWindow, &mHoldWindow, &mTapWindow, &mFlickWindow}) w->now = w->check;
  readScreenSize();
}

void cTouchBuffer::resetAll() {
  setWindows();
  reset();
}

void cTouchBuffer::clearMoveBuffer() {
  for (KxVector2& s : mMoveSample) s = KxVector2();
  mAverageMove = KxVector2();
  mValidSamples = 0;
}

void cTouchBuffer::update() {
  const sMain* main = sMain::get();
  const f32 delta = main ? main->getDeltaTime() : 1.0f;
  const f32 fps = main ? main->getFps() : 30.0f;

  // Time: nothing changes while not touching, so a release frame keeps the
  // last touching frame's time.
  if (mOn != 0) {
    if (mTrigger == 1 || mRelease == 1) {
      mFrameTime = 0.0f;
      mTotalTime = 0.0f;
    } else {
      // A delta of 1 at 30 fps gives 33.3 ms, and a delta of 2 gives 66.7 ms.
      mFrameTime = delta * (1000.0f / fps);
      mTotalTime += mFrameTime;
    }
  }

  // Movement.
  if (mTrigger == 1) {
    // On a start frame mPrevious still holds a position from before this touch, so a difference
    // would show a jump that the finger never made.
    mFrameMove = KxVector2();
    mMoveSincePress = KxVector2();
  } else if (mOn > 0) {
    mFrameMove = mCurrent - mPrevious;
    mMoveSincePress = mCurrent - mPress;
  }

  // Average of the last moves; it decays once the finger is up.
  if (mOn > 0) {
    // Runs from the oldest entry down so that each sample is copied before it is overwritten.
    for (u32 i = MOVE_SAMPLES - 1; i > 0; --i) mMoveSample[i] = mMoveSample[i - 1];
    mMoveSample[0] = mFrameMove;
    if (mValidSamples < MOVE_SAMPLES) ++mValidSamples;
    KxVector2 sum;
    // Only samples of this touch count: after frame moves of 0, 4 and 8 the average is 12 / 3 = 4,
    // not 12 / 8.
    for (u32 i = 0; i < mValidSamples; ++i) sum = sum + mMoveSample[i];
    const f32 n = f32(mValidSamples);
    mAverageMove = KxVector2(sum.x / n, sum.y / n);
  } else {
    const f32 d = mDecaySpeed * delta;
    const f32 length = std::sqrt(mAverageMove.x * mAverageMove.x + mAverageMove.y * mAverageMove.y);
    // Shortens the average without turning it: with d = 16 a length of 40 becomes 24, then 8, then
    // zero. The test also keeps a zero length out of the division.
    if (length > d)
      mAverageMove = KxVector2(mAverageMove.x - mAverageMove.x * d / length, mAverageMove.y - mAverageMove.y * d / length);
    else
      mAverageMove = KxVector2();
    // The old samples stay in the array but no longer count, so the next touch starts its average
    // afresh.
    mValidSamples = 0;
  }

  // Repeat: every 500 ms of touching, never on the start frame.
  mRepeat = 0;
  if (mOn != 0) {
    mRepeatWindow.now -= mFrameTime;
    if (mRepeatWindow.now <= 0.0f) {
      mRepeat = 1;
      // The overshoot is not carried over: at 40 ms a frame the pulse comes at 520 ms, and the
      // next count starts again from the full window.
      mRepeatWindow.now = mRepeatWindow.check;
    }
  } else {
    mRepeatWindow.now = mRepeatWindow.check;
  }

  // Hold: from 500 ms of touching until the end.
  if (mOn == 0) {
    mHold = 0;
    mHoldWindow.now = mHoldWindow.check;
  } else if (mHold == 0) {
    if (mHoldWindow.now > 0.0f) mHoldWindow.now -= mFrameTime;
    // Tested in the same frame as the countdown; once set, mHold stays 1 until mOn is 0.
    if (mHoldWindow.now <= 0.0f) mHold = 1;
  }

  // Tap: a touch that ends inside its window.
  mTap = 0;
  if (mOn != 0 || mRelease != 0) {
    // A release frame with mOn at 0 still holds the last touching frame's time, so that time is
    // subtracted once more. At 40 ms a frame, 440 ms of touching leaves 60, the release takes it
    // to 20 and the tap counts; 480 ms leaves 20 and the release ends below zero.
    if (mTapWindow.now > 0.0f) mTapWindow.now -= mFrameTime;
    if (mTapWindow.now > 0.0f && mRelease == 1) mTap = 1;
  } else {
    // Refilled only on a frame with neither touch nor release, so the release frame can still see
    // how much was left.
    mTapWindow.now = mTapWindow.check;
  }

  // Flick: a tap that also travelled far enough on an axis.
  mUp = mDown = mLeft = mRight = 0;
  if (mOn != 0 || mRelease != 0) {
    if (mFlickWindow.now > 0.0f) mFlickWindow.now -= mFrameTime;
    if (mFlickWindow.now > 0.0f && mRelease == 1) {
      const f32 s = mFlickSize;
      // Negative y is up. The axes are tested separately, so with a size of 36 a move of (50, -40)
      // sets both mRight and mUp.
      mUp = mMoveSincePress.y < -s;
      mDown = mMoveSincePress.y > s;
      mLeft = mMoveSincePress.x < -s;
      mRight = mMoveSincePress.x > s;
    }
  } else {
    // Read between touches, so the threshold follows a change of screen size but stays fixed
    // during a touch.
    readScreenSize();
    mFlickWindow.now = mFlickWindow.check;
  }

  mPrevious = mCurrent;
}
