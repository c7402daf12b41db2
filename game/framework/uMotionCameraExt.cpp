/*
 * Plays a camera cut by setting cut, frame and signed speed; the sign of the speed tells isEnd
 * which end of the cut to test.
 */
#include "game/framework/uMotionCameraExt.h"

KX_DEFINE_DTI(uMotionCameraExt, uMotionCamera, 0);

void uMotionCameraExt::play(u32 cut, f32 speed) {
  mCut = cut;
  mSpeed = speed;
  mFrame = 0.0f;
}

void uMotionCameraExt::playReverse(u32 cut, f32 speed) {
  mCut = cut;
  mSpeed = -speed;
  mFrame = getCutFrameNum() - 1.0f;
}

void uMotionCameraExt::setMotionStop(u32 cut) {
  mCut = cut;
  mFrame = 0.0f;
  mSpeed = -1.0f;
}

void uMotionCameraExt::setMotionEnd(u32 cut) {
  mCut = cut;
  mSpeed = 1.0f;
  mFrame = getCutFrameNum() - 1.0f;
}

bool uMotionCameraExt::isEnd() const {
  const f32 frame = mFrame > 0.0f ? mFrame : 0.0f;
  if (mSpeed > 0.0f) {
    const f32 count = getCutFrameNum();
    // A 30-frame cut ends at frame 29; an empty cut ends at once.
    return count < 1.0f || frame >= count - 1.0f;
  }
  if (mSpeed < 0.0f) return frame <= 0.0f;
  return true;  // speed 0 (NaN too: it would never move)
}
