#include "game/court/cSubPanelButtonTouch.h"

#include "engine/framework/cTouchBuffer.h"

void cSubPanelButtonTouch::refresh(const cTouchBuffer* touch, bool enable) {
  mEnable = enable;
  mOn = mTrigger = mRelease = mTap = mLeft = mRight = false;
  if (!touch) return;
  const bool onButton = isInside(touch->mPress);
  if (!onButton) return;
  mOn = touch->mOn != 0;
  mTrigger = touch->mTrigger == 1;
  mRelease = touch->mRelease == 1;
  mTap = touch->mTap == 1;
  mLeft = touch->mLeft == 1;
  mRight = touch->mRight == 1;
}
