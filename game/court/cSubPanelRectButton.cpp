/*
 * Runs two separate countdowns, one for the request and one for the pressed or used state, and
 * takes the decision from mTouch, which the caller must have updated first.
 */
#include "game/court/cSubPanelRectButton.h"

void cSubPanelRectButton::setRequest(s32 value) {
  mRequest = value;
  const bool animated = value == REQ_SHOW || value == REQ_HIDE || value == REQ_USED;
  mRequestTime = animated ? ANIME_FRAMES : 0.0f;
  if (value == REQ_SHOWN) mAnimeState = ANIME_SHOWN;
}

void cSubPanelRectButton::update(f32 deltaTime) {
  if (mRequestTime > 0.0f) {
    mRequestTime = mRequestTime > deltaTime ? mRequestTime - deltaTime : 0.0f;
    if (mRequestTime == 0.0f) {
      if (mRequest == REQ_SHOW) mAnimeState = ANIME_SHOWN;
      if (mRequest == REQ_HIDE) mAnimeState = ANIME_HIDDEN;
      if (mRequest == REQ_USED) mRequest = REQ_DONE;
    }
  }
  // A flick on the button is a statement step, never a decision.
  mDecide = mState == STATE_READY && mTouch.isTapRelease();
  // With a delta of 1, the fourth update after the press reaches the end state.
  if (mState != STATE_PRESSED && mState != STATE_USED) return;
  mTimer += deltaTime;
  if (mTimer < ANIME_FRAMES) return;
  mState = mState == STATE_PRESSED ? STATE_ANIME_END : STATE_DONE;
  mTimer = 0.0f;
}
