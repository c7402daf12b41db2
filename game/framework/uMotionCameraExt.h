#pragma once
// A motion camera with play control: forward, backward, held at either end
// of a cut, and the end tests that wait for it.
#include "engine/model/uMotionCamera.h"

class uMotionCameraExt : public uMotionCamera {
  KX_DECLARE_DTI(uMotionCameraExt)
 public:
  uMotionCameraExt() = default;

  void play(u32 cut, f32 speed);
  // From the cut's last frame down to 0.
  void playReverse(u32 cut, f32 speed);
  // Held at frame 0, counting as ended at once.
  void setMotionStop(u32 cut);
  // Held at the cut's last frame.
  void setMotionEnd(u32 cut);
  bool isEnd() const;
  bool isPlayingForward(u32 cut) const { return mSpeed > 0.0f && mCut == cut; }
};
