#pragma once
// One touch button of a sub panel: a screen rectangle that, once a frame,
// takes the touch buffer's state as held, newly touched, released, tap
// released and flicked on the button. Every test is false while panel input
// is not enabled.
#include "engine/core/KxMath.h"

class cTouchBuffer;

class cSubPanelButtonTouch {
 public:
  void setArea(f32 x, f32 y, f32 width, f32 height) {
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
  }
  bool isInside(const KxVector2& at) const {
    return at.x >= mX && at.x < mX + mWidth && at.y >= mY && at.y < mY + mHeight;
  }

  // The touch counts for the button when it started inside the rectangle.
  void refresh(const cTouchBuffer* touch, bool enable);

  bool isOn() const { return mEnable && mOn; }
  bool isTouchTrigger() const { return mEnable && mTrigger; }
  bool isRelease() const { return mEnable && mRelease; }
  // Released with the buffer's tap and no sideways flick.
  bool isTapRelease() const { return isRelease() && mTap && !mLeft && !mRight; }
  bool isFlickRight() const { return mEnable && (mOn || mRelease) && mRight; }
  bool isFlickLeft() const { return mEnable && (mOn || mRelease) && mLeft; }

 private:
  f32 mX = 0.0f, mY = 0.0f, mWidth = 0.0f, mHeight = 0.0f;
  bool mEnable = false;
  bool mOn = false, mTrigger = false, mRelease = false;
  bool mTap = false, mLeft = false, mRight = false;
};
