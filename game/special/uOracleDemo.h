#pragma once
// The oracle demo of spirit vision: a demo played from its timeline.
// Not yet: the timeline itself; a started demo plays for PLAY_FRAMES and
// then sets its end byte.
#include "game/framework/uAppGUI.h"

class uOracleDemo : public uAppGUI {
  KX_DECLARE_DTI(uOracleDemo)
 public:
  static constexpr f32 PLAY_FRAMES = 10.0f;
  static constexpr u32 PATH_SIZE = 64;

  uOracleDemo() = default;

  void move() override;
  // The timeline path; the demo plays from the next frame.
  void setScheduler(const char* timeline);
  bool isBusy() const { return !mEnd; }
  const char* getTimeline() const { return mTimeline; }

  char mTimeline[PATH_SIZE] = {};
  f32 mPlayTime = 0.0f;
  bool mPlaying = false;
  u8 mEnd = 0;
};
