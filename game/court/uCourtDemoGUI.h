#pragma once
// The base of the courtroom demos: a demo is started with its timeline (or
// archive) and plays until its done byte is set.
// Not yet: the timelines themselves; a started demo plays for PLAY_FRAMES
// and is then done, and a caller may end it sooner through the done byte.
#include "game/framework/uAppGUI.h"

class uCourtDemoGUI : public uAppGUI {
  KX_DECLARE_DTI(uCourtDemoGUI)
 public:
  static constexpr f32 PLAY_FRAMES = 10.0f;
  static constexpr u32 PATH_SIZE = 64;

  uCourtDemoGUI() = default;

  void move() override;
  // The timeline path and the mode flag; the demo plays from the next frame.
  void start(const char* timeline, s32 mode = 0);
  void stop() { mPlaying = false; }
  bool isBusy() const { return !mDone; }
  bool isPlaying() const { return mPlaying; }
  const char* getTimeline() const { return mTimeline; }

  char mTimeline[PATH_SIZE] = {};
  s32 mMode = 0;
  u32 mStartCount = 0;
  f32 mPlayTime = 0.0f;
  bool mPlaying = false;
  u8 mDone = 0;
};
