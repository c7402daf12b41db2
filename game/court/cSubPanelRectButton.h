#pragma once
// One button of the panel-button GUI while the bar has no layout: its kind, its state and its
// touch area. A ready button is decided by a tap on it; a pressed or used
// button plays its animation and then reports it ended.
#include "game/court/cSubPanelButtonTouch.h"

class cSubPanelRectButton {
 public:
  enum : s32 {
    KIND_NONE = -1,
    KIND_CONSULT = 18,
    KIND_PRESS = 34,
    KIND_PRESENT = 35,
  };
  enum : s32 {
    STATE_READY = 5,
    STATE_PRESSED = 7,
    STATE_ANIME_END = 9,
    STATE_USED = 13,
    STATE_DONE = 15,
  };
  // Frames of the pressed and used animations.
  static constexpr f32 ANIME_FRAMES = 4.0f;
  // Request values: what the scripts and panels ask of the button.
  enum : s32 { REQ_NONE = 0, REQ_SHOW = 1, REQ_SHOWN = 7, REQ_HIDE = 10, REQ_USED = 13, REQ_DONE = 15 };
  // Animation states: 0 hidden, 2 shown.
  enum : s32 { ANIME_HIDDEN = 0, ANIME_SHOWN = 2 };

  s32 getKind() const { return mKind; }
  void setKind(s32 kind) { mKind = kind; }
  s32 getState() const { return mState; }
  void setState(s32 state) {
    mState = state;
    mTimer = 0.0f;
    mDecide = false;
  }
  bool isDecide() const { return mDecide; }
  bool isBusy() const { return mState == STATE_PRESSED || mState == STATE_USED || mRequestTime > 0.0f; }
  // Show (1) and hide (10) and used (13) animate: busy meanwhile; a used
  // button then reports done (15). Shown at once (7) and none (0) do not.
  void setRequest(s32 value);
  s32 getRequest() const { return mRequest; }
  void setAnimeState(s32 state) { mAnimeState = state; }
  s32 getAnimeState() const { return mAnimeState; }
  void setPressState(s32 state) { mPressState = state; }
  s32 getPressState() const { return mPressState; }
  // The enabled or the disabled colours; the button has no pictures yet,
  // so only the look asked for is kept.
  void setEnableColor(bool disabled) { mColorDisabled = disabled; }
  bool isColorDisabled() const { return mColorDisabled; }
  // One frame: the decision from this frame's touch, then the animation.
  void update(f32 deltaTime);

  cSubPanelButtonTouch mTouch;

 private:
  s32 mKind = KIND_NONE;
  s32 mState = STATE_READY;
  f32 mTimer = 0.0f;
  bool mDecide = false;
  s32 mRequest = REQ_NONE;
  f32 mRequestTime = 0.0f;
  s32 mAnimeState = ANIME_HIDDEN;
  s32 mPressState = 0;
  bool mColorDisabled = false;
};
