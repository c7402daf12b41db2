#pragma once
// One touch from frame to frame: its owner writes the raw on, old, trigger,
// release and change values and the current position, then calls update once
// per frame; the buffer turns them into the touch events screens ask for: a
// tap, a hold, a flick in four directions, a repeat pulse while touching, and
// a short running average of the movement that decays after release. Times
// are milliseconds of the main system's frame step, in single precision.
#include "engine/core/KxMath.h"
#include "engine/core/KxObject.h"

class cTouchBuffer : public KxObject {
  KX_DECLARE_DTI(cTouchBuffer)
 public:
  static constexpr u32 MOVE_SAMPLES = 8;
  static constexpr f32 WINDOW_MS = 500.0f;

  // A count-down and the value it starts from.
  struct Window {
    f32 now;
    f32 check;
  };

  cTouchBuffer();

  void registerProperties(KxPropertyList* list) override;  // slot 4

  // Clears the touch but keeps the current position, frame time and total time.
  void reset();
  // The tools' reset: the four windows back to 500 ms first.
  void resetAll();
  // Drops the movement average at once.
  void clearMoveBuffer();
  void update();

  // The owner writes on, old, trigger, release, change and the current (and
  // on a start the press) position before each update; the rest are results.
  f32 mFrameTime = 0.0f;  // this frame while touching; 0 on a start frame
  f32 mTotalTime = 0.0f;  // since the touch started
  u32 mPlatformId = 0;
  u32 mUserId = 0;
  KxVector2 mCurrent;
  KxVector2 mPrevious;
  KxVector2 mPress;
  KxVector2 mFrameMove;       // current - previous
  KxVector2 mMoveSincePress;  // current - press
  s32 mOn = 0;       // non-zero while touching
  s32 mOld = 0;      // the owner's on of the previous frame
  s32 mTrigger = 0;  // 1: a plain touch start
  s32 mRelease = 0;  // 1: a plain touch end
  s32 mChange = 0;
  KxVector2 mMoveSample[MOVE_SAMPLES];  // newest first
  KxVector2 mAverageMove;
  u32 mValidSamples = 0;
  f32 mDecaySpeed = 16.0f;  // pixels per frame the average shrinks after release
  s32 mRepeat = 0;
  Window mRepeatWindow;
  s32 mHold = 0;
  Window mHoldWindow;
  s32 mTap = 0;
  Window mTapWindow;
  s32 mUp = 0, mDown = 0, mLeft = 0, mRight = 0;
  f32 mScreenSizeMin = 0.0f;  // the smaller side of the screen, pixels
  Window mFlickWindow;
  f32 mFlickPercent = 5.0f;
  f32 mFlickSize = 0.0f;

 private:
  void setWindows();
  void readScreenSize();
};
