#pragma once
// The insight mode panel.
// Not yet: its layout, its cursor and the answer states, which test the
// insight flag byte with the script player's characters; here the states
// the scripts ask for, its choice mode, whether its two panes are shown and
// whether it restored the scene. At its start the target character of the
// insight start values takes its action.
#include "game/framework/uAppGUI.h"

class uInsightGUI : public uAppGUI {
  KX_DECLARE_DTI(uInsightGUI)
 public:
  enum : u8 { MODE_RESULT = 3, MODE_CHOICE = 9 };
  // States: 3 answered, 18 asked to close its examination, 20 closed.
  enum : s32 { STATE_ANSWERED = 3, STATE_CLOSE = 18, STATE_CLOSED = 20 };
  // The target's layer that the insight motion plays on.
  static constexpr u32 TARGET_LAYER = 3;
  static constexpr u32 LAYER_CLEAR_MOTION = 999;
  static constexpr f32 LAYER_CLEAR_FRAMES = 10.0f;

  uInsightGUI() = default;

  void setup() override;
  void move() override;
  // 18 runs over the next frame and reports 20; 3 is taken at once.
  void requestState(s32 state);
  s32 getState() const { return mState; }
  void setChoiceMode(u8 mode) { mChoiceMode = mode; }
  void hidePanes() { mPanesShown = false; }
  // The scene's characters and motions as they were before insight.
  void restoreScene() { mRestored = true; }
  // The insight motion of the target character fades out of its layer.
  void clearTargetLayer();

  s32 mInsightType = 0;
  u8 mAltStart = 0;
  s32 mState = 0;
  s32 mStateReq = -1;
  s32 mTarget = 0;  // the target character, from the start values
  u8 mChoiceMode = 0;
  bool mPanesShown = true;
  bool mRestored = false;
};
