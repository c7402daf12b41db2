#pragma once
// The puzzle box's sub panel on display S: arrows for the dials and turns,
// a drag area and a zoom indicator. Its input routines turn touches, the
// pad and pinches into one input code that the box reads every frame.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "game/court/uSubPanelBaseGUI.h"
#include "game/framework/cRoutineCtrl.h"

class cGUIInstAnimation;
class cGUIObject;
class uPuzzleBoxModel;
class uPuzzleBoxMainGUI;

class uSubPanelPuzzleBoxGUI : public uSubPanelBaseGUI {
  KX_DECLARE_DTI(uSubPanelPuzzleBoxGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\6_scd\\62_scd3\\scd3_sub";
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
  // Arrows: 0 previous dial, 1 next dial, 2 turn forward, 3 turn backward
  // (layout instances 3-6).
  static constexpr u32 ARROW_NUM = 4;
  enum : s32 { INST_ARROW = 3, INST_DRAG = 7, INST_ZOOM = 8, OBJ_DRAG = 2 };
  // The pad buttons of the four arrows.
  static constexpr u32 ARROW_PAD[ARROW_NUM] = {10, 12, 13, 11};
  enum : u32 { TOUCH_NONE = 0, TOUCH_DRAG = 2, TOUCH_FLICK = 3, TOUCH_TURN = 4, TOUCH_PINCH = 5, TOUCH_PINCH_TAKEN = 6 };
  enum : s32 { SEQ_SHOWN = 1, SEQ_APPEAR = 2, SEQ_DISAPPEAR = 3, SEQ_PRESSED = 10006, SEQ_HIDDEN = 10012 };
  static constexpr u32 WATCHES = 8;

  uSubPanelPuzzleBoxGUI() : uSubPanelBaseGUI(nullptr, LAYOUT_PATH) {}
  uSubPanelPuzzleBoxGUI(uSubPanelCtrlGUI* owner, uPuzzleBoxModel* model);

  void setup() override;
  void moveSecond() override;
  // Busy while its idle input routine runs.
  bool isBusy() const override { return mRoutine.get() == &uSubPanelPuzzleBoxGUI::routineIdle; }

  void start();
  void setZoom(bool zoom);
  void setDialNo(u32 d);
  void setArrowTouch(bool on);
  void zoomInAnim();
  void zoomOutAnim();
  void showZoomButton();
  void hideZoomButton();
  // False while the controller enters or leaves a state; else true while a
  // routine other than the two arrow animations runs.
  bool hasInput() const;
  void resetInput();
  // The box moved the selection by an arrow or a flick.
  void onPrevDial();
  void onNextDial();
  // The overlay's turn buttons.
  void requestTurn(bool forward);
  uPuzzleBoxModel* getModel() const;
  bool isArrowVisible(u32 arrow) const;
  cGUIInstAnimation* getArrow(u32 arrow) const { return arrow < ARROW_NUM ? mpArrow[arrow] : nullptr; }

  u32 mInputCode = INPUT_NONE;
  u32 mDialNo = 0;
  bool mIsZoom = true;
  u32 mTouchState = TOUCH_NONE;
  // Touch position where the drag began, and the current one minus it.
  KxVector2 mDragStart;
  KxVector2 mDragDelta;
  f32 mPinchStart = 0.0f;

 private:
  friend class cRoutineCtrl<uSubPanelPuzzleBoxGUI>;
  using Routine = cRoutineCtrl<uSubPanelPuzzleBoxGUI>::Routine;

  void routineIdle();
  void routineDrag();
  void routinePinch();
  void routineHold5() { hold(2); }
  void routineHold6() { hold(3); }
  void routineRepeat3() { repeat(0, INPUT_PREV); }
  void routineRepeat4() { repeat(1, INPUT_NEXT); }
  void routineWait() {}
  void routineZoomIn();
  void routineZoomOut();
  void hold(u32 arrow);
  void repeat(u32 arrow, u32 code);
  void then(Routine r, u32 delay) { mRoutine.set(this, r, delay); }
  void play(u32 arrow, s32 sequence);
  // The sequence plays and goes on with `next` when it ends.
  void playWatched(cGUIInstAnimation* instance, s32 sequence, s32 next);
  void setArrowVisible(u32 arrow, bool on);
  bool isArrowDecided(u32 arrow, bool trigger) const;
  bool isInputState() const;
  bool beginPinch();
  uPuzzleBoxMainGUI* overlay() const;

  cRoutineCtrl<uSubPanelPuzzleBoxGUI> mRoutine;
  cGUIInstAnimation* mpArrow[ARROW_NUM] = {};
  cGUIInstAnimation* mpZoom = nullptr;
  cGUIInstAnimation* mpDragArea = nullptr;
  cGUIObject* mpDragObject = nullptr;
  cUnitRef<cUnit> mpModel;
  bool mIsFirstFrame = false;
};
