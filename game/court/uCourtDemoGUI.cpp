/*
 * Plays a demo as a plain count of frame time: start resets the clock and move sets mDone at
 * PLAY_FRAMES, while stop leaves mDone alone.
 */
#include "game/court/uCourtDemoGUI.h"

#include <cstdio>

KX_DEFINE_DTI(uCourtDemoGUI, uAppGUI, 0);

void uCourtDemoGUI::move() {
  uAppGUI::move();
  if (!mPlaying) return;
  mPlayTime += getDeltaTime();
  if (mPlayTime >= PLAY_FRAMES) {
    mPlaying = false;
    mDone = 1;
  }
}

void uCourtDemoGUI::start(const char* timeline, s32 mode) {
  std::snprintf(mTimeline, sizeof mTimeline, "%s", timeline ? timeline : "");
  mMode = mode;
  mPlayTime = 0.0f;
  mPlaying = true;
  mDone = 0;
  ++mStartCount;
}
