#pragma once
// The touch layer in front of the scene in the examination and the
// point-outs: a full-screen touch surface (instance 4) and, in the
// examination, the forward and back view arrows (instances 3 and 6). It turns
// drags into cursor moves, taps into cursor glides or decides and the pad into
// cursor moves, view changes and decides, all through the controller.
#include "engine/core/KxMath.h"
#include "game/framework/uAppGUI.h"

class cGUIInstAnimation;
class rGUIMessage;
class uInvestigationGUI;

class uInvestigationFrontGUI : public uAppGUI {
  KX_DECLARE_DTI(uInvestigationFrontGUI)
 public:
  static constexpr const char* LAYOUT = "UI\\0_system\\02_common\\invest_sub";
  static constexpr const char* MESSAGE_ENG = "msg\\UI_eng";
  static constexpr const char* MESSAGE_JPN = "msg\\UI_jpn";
  static constexpr u32 INST_FWD_ARROW = 3, INST_TOUCH = 4, INST_BACK_ARROW = 6;
  static constexpr s32 OBJ_ARROW_HIT = 13;
  // Touch surface sequences.
  enum : s32 { TOUCH_NORMAL = 1, TOUCH_DRAGGING = 10006, TOUCH_SHOWN = 1000000, TOUCH_HIDING = 1000001 };
  // Arrow sequences.
  enum : s32 {
    ARROW_IDLE = 1,
    ARROW_APPEAR = 2,
    ARROW_CLOSE = 3,
    ARROW_DISABLED = 7,
    ARROW_APPEAR_DISABLED = 10004,
    ARROW_CLOSE_DISABLED = 10005,
    ARROW_PRESSED = 10009,
    ARROW_RELEASED = 10011,
    ARROW_HIDDEN = 10012,
    ARROW_SHOWN = 1000000,
    ARROW_HIDING = 1000001,
  };
  // The layout's flow.
  enum : u32 {
    FLOW_REST = 1,
    FLOW_EXAMINE_END = 2,
    FLOW_EXAMINE_OPEN_2 = 4,
    FLOW_POINT_OUT_OPEN = 7,
    FLOW_POINT_OUT_CLOSE = 8,
    FLOW_REENTER = 9,
    FLOW_EXAMINE_OPEN = 10,
  };
  enum : s32 {
    STATE_IDLE = 0,
    STATE_OPEN,
    STATE_MAIN,
    STATE_DRAG,
    STATE_DRAG_END,
    STATE_ARROW_PRESS,
    STATE_ARROW_WAIT,
    STATE_CLOSE,
  };
  // Pixels a pad step moves the cursor; twice with button 6 held.
  static constexpr f32 PAD_STEP = 20.0f;
  // A glide snaps, and a drag counts as still, within this many pixels.
  static constexpr f32 SNAP = 4.0f;
  static constexpr f32 DRAG_DECAY_SPEED = 16.0f;
  static constexpr s32 ARROW_WAIT_FRAMES = 6;
  static constexpr u32 MODE_FLAG_FRONT_BLOCKED = 1u << 17;

  uInvestigationFrontGUI() : uInvestigationFrontGUI(nullptr) {}
  explicit uInvestigationFrontGUI(uInvestigationGUI* controller);
  ~uInvestigationFrontGUI() override;

  void setup() override;
  void move() override;
  void moveThird() override;
  void onFlowChanged(const nGUI::FlowInfo* now, const nGUI::FlowInfo* old) override;

  void open();
  // `keep` leaves the point-out's picture standing.
  void close(bool keep);
  void resumeFromPanel();
  void reset() { mState = STATE_IDLE; }
  void startMain() { mState = STATE_MAIN; }
  void pressFwdArrow() { playArrow(mpFwdArrow, ARROW_PRESSED); }
  void pressBackArrow() { playArrow(mpBackArrow, ARROW_PRESSED); }
  bool isDragging() const { return mState == STATE_DRAG; }
  bool isDragEnd() const { return mState == STATE_DRAG_END; }
  bool isBusy() const { return mState != STATE_MAIN && mState != STATE_IDLE; }
  // The flow the layout plays; 0 without one.
  u32 getFlowId() const;

  s32 mState = STATE_IDLE;
  uInvestigationGUI* mpController = nullptr;
  cGUIInstAnimation* mpTouchInst = nullptr;
  cGUIInstAnimation* mpFwdArrow = nullptr;
  cGUIInstAnimation* mpBackArrow = nullptr;
  rGUIMessage* mpMsgRes = nullptr;
  KxVector2 mGlideTarget;
  KxVector2 mGlidePos;
  bool mDragDone = false;
  bool mGliding = false;
  bool mArrowCheck = false;
  s32 mFrameCount = 0;
  bool mCursorTapped = false;

 private:
  static void playArrow(cGUIInstAnimation* arrow, s32 sequence);
  static bool isArrowAt(const cGUIInstAnimation* arrow, s32 sequence);
  static void setArrowsVisible(cGUIInstAnimation* a, cGUIInstAnimation* b);
  void playFlow(u32 id);
  void endAfterFlow();
  s32 mode() const;
  bool isHistoryOpen() const;
  void refreshArrows();
  void refreshArrow(cGUIInstAnimation* arrow, bool available);
  bool hitArrow(cGUIInstAnimation* arrow, const KxPoint& at) const;
  void stateOpen();
  void stateMain();
  void stateDrag();
  void stateDragEnd() { mState = STATE_MAIN; }
  void stateArrowPress();
  void stateArrowWait();
  void stateClose();
  void padStick();
  void padDigital();
  void touchStart();

  bool mEndPending = false;
  bool mClosingExamine = false;
};
