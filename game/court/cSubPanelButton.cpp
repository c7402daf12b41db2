#include "game/court/cSubPanelButton.h"

void cSubPanelButton::update(f32 deltaTime) {
  // A flick on the button is a statement step, never a decision.
  mDecide = mState == STATE_READY && mTouch.isTapRelease();
  if (mState != STATE_PRESSED && mState != STATE_USED) return;
  mTimer += deltaTime;
  if (mTimer < ANIME_FRAMES) return;
  mState = mState == STATE_PRESSED ? STATE_ANIME_END : STATE_DONE;
  mTimer = 0.0f;
}
