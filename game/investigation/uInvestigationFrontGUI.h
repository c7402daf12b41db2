#pragma once
// The front touch GUI of the investigation: it turns drags, taps and the pad
// into cursor moves and carries the view arrows.
// Not yet: its layout, touches, glides and arrows; it opens into its input
// routine at once and leaves it on a close.
#include "game/framework/uAppGUI.h"

class uInvestigationFrontGUI : public uAppGUI {
  KX_DECLARE_DTI(uInvestigationFrontGUI)
 public:
  enum : s32 { STATE_IDLE = 0, STATE_MAIN = 1, STATE_DRAG = 2, STATE_DRAG_END = 3, STATE_OPENING = 4 };

  uInvestigationFrontGUI() = default;

  void setup() override;
  void move() override;

  void open();
  // `keep` leaves the point-out's picture standing.
  void close(bool keep);
  void reset() { mState = STATE_IDLE; }
  void startMain() { mState = STATE_MAIN; }
  bool isDragging() const { return mState == STATE_DRAG; }
  bool isDragEnd() const { return mState == STATE_DRAG_END; }
  bool isBusy() const { return mState != STATE_MAIN && mState != STATE_IDLE; }

  s32 mState = STATE_IDLE;
  bool mKeep = false;
};
