#pragma once
// The puzzle box's sub panel on display S: arrows for the dials and turns,
// a drag area and a zoom indicator, turned into one input code that the box
// reads every frame. Held here in a least form: the input code (set by the
// caller in place of touches), the selected dial, the zoom mode and the
// arrows' visibility as the box leaves them; no layout, no touches yet.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "game/court/uSubPanelBaseGUI.h"

class uPuzzleBoxModel;

class uSubPanelPuzzleBoxGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uSubPanelPuzzleBoxGUI)
 public:
  enum : u32 {
    INPUT_NONE = 0,
    INPUT_PREV = 1,
    INPUT_PREV_FLICK = 2,
    INPUT_NEXT = 3,
    INPUT_NEXT_FLICK = 4,
    INPUT_FORWARD = 5,
    INPUT_BACKWARD = 6,
    INPUT_DRAG = 7,
    INPUT_PINCH_OUT = 8,
    INPUT_PINCH_IN = 9,
  };
  // Arrows: 0 previous dial, 1 next dial, 2 turn forward, 3 turn backward.
  static constexpr u32 ARROW_NUM = 4;

  uSubPanelPuzzleBoxGUI() = default;
  uSubPanelPuzzleBoxGUI(uSubPanelCtrlGUI* owner, uPuzzleBoxModel* model);

  void setup() override;
  // Busy while its input routine runs.
  bool isBusy() const override { return mIsStarted; }

  void start();
  void setZoom(bool zoom);
  void setDialNo(u32 d);
  void setArrowTouch(bool on) { mIsArrowTouch = on; }
  void zoomInAnim();
  void zoomOutAnim();
  void showZoomButton() { mIsZoomButton = true; }
  void hideZoomButton() { mIsZoomButton = false; }
  // False while the controller enters or leaves a state or before start.
  bool hasInput() const;
  void resetInput() { mInputCode = INPUT_NONE; }
  // The box moved the selection by an arrow or a flick.
  void onPrevDial() {}
  void onNextDial() {}
  // The overlay's turn buttons.
  void requestTurn(bool forward) { mInputCode = forward ? INPUT_FORWARD : INPUT_BACKWARD; }
  uPuzzleBoxModel* getModel() const;

  u32 mInputCode = INPUT_NONE;
  u32 mDialNo = 0;
  // Touch position minus where the drag began.
  KxVector2 mDragDelta;
  bool mIsZoom = true;
  bool mIsStarted = false;
  bool mIsArrowTouch = false;
  bool mIsZoomButton = false;
  bool mArrowVisible[ARROW_NUM] = {};

 private:
  cUnitRef<cUnit> mpModel;
};
