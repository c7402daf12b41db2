#pragma once
// The puzzle box's overlay on display M: the marker on the selected dial,
// the two turn buttons beside it and the dial targets. Held here in a least
// form: the selected dial, the marker move as a count of frames, and the
// show and touch states the box sets; no layout, no touches of its own yet.
#include "game/framework/uAppGUI.h"

class uPuzzleBoxMainGUI : public uAppGUI {
  KX_DECLARE_DTI(uPuzzleBoxMainGUI)
 public:
  static constexpr f32 MOVE_FRAMES = 8.0f;

  uPuzzleBoxMainGUI() = default;

  void setup() override;
  void move() override;

  // Without animation; a dial above 3 is ignored.
  void setDialNo(u32 n) {
    if (n <= 3) mDialNo = n;
  }
  // The marker travels to dial n; nothing for the dial it is on or above 3.
  void moveDial(u32 n);
  bool isBusy() const { return mMoveTimer > 0.0f; }
  // The marker and the turn buttons at the selected dial.
  void snap() { mMoveTimer = 0.0f; }
  void showControls() { mIsControlsShown = true; }
  void hideControls() { mIsControlsShown = false; }
  void setControlTouch(bool on) { mIsControlTouch = on; }
  bool isActive() const { return isShown() && mIsControlTouch && mIsControlsShown; }

  u32 mDialNo = 0;
  f32 mMoveTimer = 0.0f;
  bool mIsControlsShown = false;
  bool mIsControlTouch = false;
};
