#pragma once
// The investigation cursor: the pointer the player moves over a place, a
// picture or the evidence, with its look point for the camera's look-around.
// The pointer (instance 4) stands in viewport pixels and carries the cursor
// picture (instance 3) with its pointing square (object 27) and the area a
// touch on the cursor is tested against (object 29). The controller moves
// it, asks whether it is busy and runs the hit tests with its positions.
// A cursor made through the registry has no controller: it opens and moves
// but asks nothing. In the fingerprint mode the cursor owns the dusting pad
// and forwards its position, scale and the controller's commands to it;
// every forward does nothing without a pad, and a dust decide without one
// ends at once.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "game/framework/uAppGUI.h"
#include "game/investigation/uInvestigationFingerPointGUI.h"

class cGUIInstAnimation;
class cGUIInstNull;
class cGUIObjPolygon;
class uInvestigationGUI;

class uInvestigationPointGUI : public uAppGUI {
  KX_DECLARE_DTI(uInvestigationPointGUI)
 public:
  static constexpr const char* LAYOUT = "UI\\0_system\\02_common\\invest_cursor";
  static constexpr u32 INST_CURSOR = 3, INST_POINTER = 4;
  static constexpr s32 OBJ_HIT = 27, OBJ_TOUCH = 29;
  enum : s32 {
    SEQ_IDLE = 1,
    SEQ_APPEAR = 2,
    SEQ_DECIDE = 10009,
    SEQ_HIDDEN = 10012,
    SEQ_LOOK = 1000000,  // + the look index
  };
  static constexpr u32 PRIORITY = 50, PRIORITY_WITH_PAD = 93;
  // The pointing square, layout units; 15 by 15 in the fingerprint mode.
  static constexpr f32 SQUARE_SIZE = 60.0f, FINGER_SQUARE_SIZE = 15.0f;
  // Layout units kept free at the bottom in the point-out modes.
  static constexpr f32 BOTTOM_STRIP = 62.0f;
  static constexpr f32 FINGER_POS_X = 420.0f, FINGER_POS_Y = 320.0f;
  static constexpr u32 SYS_FLAG_VIEW_TURN = 6, SYS_FLAG_FINGER_HIDE = 44, SCE01_FLAG_FINGER_HIDE = 97;
  enum : s32 { STATE_IDLE = 0, STATE_OPEN = 1, STATE_ROTATE_BACK = 2, STATE_DECIDE = 3 };

  uInvestigationPointGUI() : uInvestigationPointGUI(nullptr) {}
  explicit uInvestigationPointGUI(uInvestigationGUI* controller);
  ~uInvestigationPointGUI() override;

  void setup() override;
  void kill() override;
  void move() override;
  void onAnimationEvent(s32 instanceId, s32 animationId, u32 argument) override;

  void open();
  void close();
  void decide();
  void resetPosition();
  // Moves by the delta (pixels) and keeps the pointing square inside the
  // bounds, or the screen without them.
  void moveBy(f32 dx, f32 dy, const KxRect* bounds = nullptr);
  void setPositionX(f32 x);
  void setPositionY(f32 y);
  // Viewport pixels; 0 without the pointer.
  f32 getPositionX() const;
  f32 getPositionY() const;
  void setPointerScaleX(f32 scale);
  void setPointerScaleY(f32 scale);
  void setLook(u32 index);
  void setNormalLook();
  bool isBusy() const;
  // The pad's ready flag; true without a pad.
  bool isReady() const;
  bool isTouchOnCursor() const;
  void setHold(bool on) { mHold = on; }
  bool isHold() const { return mHold; }
  void enableFinger() { mFingerEnabled = true; }
  // Forwards to the dusting pad; nothing without one. The kill leaves the
  // reference to empty itself when the pad dies.
  void addFingerEffect(s32 kind, bool withSound);
  void startFingerDust();
  void killFinger();
  uInvestigationFingerPointGUI* getFinger() const { return mFingerRef.get(); }

  cGUIInstAnimation* getCursorInstance() const { return mpCursorInst; }
  cGUIInstNull* getPointerInstance() const { return mpPointerInst; }
  cGUIObjPolygon* getHitObject() const { return mpHitObj; }

  // Pixels of the game viewport to layout units of the reference screen and
  // back; a viewport of no size counts as one pixel.
  static f32 toLayoutX(f32 px);
  static f32 toLayoutY(f32 px);
  static f32 fromLayoutX(f32 u);
  static f32 fromLayoutY(f32 u);

  s32 mState = STATE_IDLE;
  uInvestigationGUI* mpController = nullptr;
  cGUIInstAnimation* mpCursorInst = nullptr;
  cGUIInstNull* mpPointerInst = nullptr;
  cGUIObjPolygon* mpHitObj = nullptr;
  cGUIObject* mpTouchObj = nullptr;
  bool mIdleReached = false;
  bool mPlaced = false;
  bool mHold = false;
  // The look point in viewport pixels.
  f32 mViewX = 0.0f, mViewY = 0.0f;
  bool mFingerEnabled = false;
  cUnitRef<uInvestigationFingerPointGUI> mFingerRef;

 private:
  void play(s32 sequence);
  bool isPlaying(s32 sequence) const;
  s32 mode() const;
  bool isPowderMode() const;
  void stateOpen();
  void stateRotateBack();
  void stateDecide();
};
