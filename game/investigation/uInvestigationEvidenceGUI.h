#pragma once
// The evidence check's control layer: turning, shifting and zooming the
// evidence model and touching a point of it.
// Not yet: its layout, touches, pad input and zoom; it opens and closes at
// once unless a caller holds it busy.
#include "game/framework/uAppGUI.h"

class uInvestigationEvidenceGUI : public uAppGUI {
  KX_DECLARE_DTI(uInvestigationEvidenceGUI)
 public:
  enum : s32 { STATE_IDLE = 0, STATE_MAIN = 1, STATE_DRAG_TURN = 2, STATE_CLOSED = 3 };

  uInvestigationEvidenceGUI() = default;

  void setup() override;

  void open();
  void close();
  bool isBusy() const { return mBusy; }
  bool isDragging() const { return mState == STATE_DRAG_TURN; }
  void resetZoom() { mZoom = 0.0f; }

  s32 mState = STATE_IDLE;
  bool mBusy = false;
  f32 mZoom = 0.0f;
  // Set for one frame when its mode button switches between powder and pointer.
  bool mIsModeSwitched = false;
};
