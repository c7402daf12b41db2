#pragma once
// The investigation cursor: the pointer the player moves over a place, a
// picture or the evidence, with its look point for the camera's look-around.
// Not yet: its layout, animations, bounds, dusting pad and touch test; it
// reaches its idle look one pass after it opens and hides one pass after a
// decide.
#include "game/framework/uAppGUI.h"

class uInvestigationPointGUI : public uAppGUI {
  KX_DECLARE_DTI(uInvestigationPointGUI)
 public:
  enum : s32 { STATE_IDLE = 0, STATE_OPEN = 1, STATE_DECIDE = 2 };

  uInvestigationPointGUI() = default;

  void setup() override;
  void move() override;

  void open();
  void close();
  void decide();
  void setPositionX(f32 x) {
    mPlaced = true;
    mPos[0] = x;
  }
  void setPositionY(f32 y) {
    mPlaced = true;
    mPos[1] = y;
  }
  f32 getPositionX() const { return mPos[0]; }
  f32 getPositionY() const { return mPos[1]; }
  bool isBusy() const { return mState != STATE_IDLE && !mIdleReached; }
  bool isReady() const { return true; }
  bool isTouchOnCursor() const { return false; }
  void setHold(bool on) { mHold = on; }
  bool isHold() const { return mHold; }

  // Pixels of the game viewport to layout units of the reference screen and
  // back; a viewport of no size counts as one pixel.
  static f32 toLayoutX(f32 px);
  static f32 toLayoutY(f32 px);
  static f32 fromLayoutX(f32 u);
  static f32 fromLayoutY(f32 u);

  s32 mState = STATE_IDLE;
  bool mIdleReached = false;
  bool mPlaced = false;
  bool mHold = false;
  f32 mPos[2] = {};
  // The look point in viewport pixels.
  f32 mViewX = 0.0f, mViewY = 0.0f;
};
