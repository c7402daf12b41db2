#include "game/special/uOracleDemo.h"

#include <cstdio>

KX_DEFINE_DTI(uOracleDemo, uAppGUI, 0);

void uOracleDemo::move() {
  uAppGUI::move();
  if (!mPlaying) return;
  mPlayTime += getDeltaTime();
  if (mPlayTime >= PLAY_FRAMES) {
    mPlaying = false;
    mEnd = 1;
  }
}

void uOracleDemo::setScheduler(const char* timeline) {
  std::snprintf(mTimeline, sizeof mTimeline, "%s", timeline ? timeline : "");
  mPlayTime = 0.0f;
  mPlaying = true;
  mEnd = 0;
}
