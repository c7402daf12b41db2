#pragma once
// The page-clear panel of the sub panel: the touch area that advances the
// text, in one of four panel types, with its two touch buttons.
// Not yet: its layout, animations and the panel types' pictures.
#include "game/court/cSubPanelButtonTouch.h"
#include "game/framework/uAppGUI.h"

class uSubPanelPageClearGUI : public uAppGUI {
  KX_DECLARE_DTI(uSubPanelPageClearGUI)
 public:
  // mState values the game reads.
  enum : s32 { STATE_HIDDEN = 0, STATE_AUTO_MARK = 4 };

  uSubPanelPageClearGUI() = default;

  bool isShown() const { return mState != STATE_HIDDEN; }
  // Its page types' routines come with the panel: never busy yet.
  bool isBusy() const { return false; }
  // The two touch buttons take this frame's touch, unless the touch lock is set.
  void refreshTouch(const cTouchBuffer* touch, bool enable);

  s32 mResType = 0;  // panel type 0-3; 1 is the testimony panel
  s32 mState = STATE_HIDDEN;
  cSubPanelButtonTouch mTouch[2];
  u8 mTouchLock = 0;
};
