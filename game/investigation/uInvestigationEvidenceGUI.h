#pragma once
// The evidence check's control layer: it turns drags and the pad into turns
// of the evidence, the arrows and pad buttons into pans, the slider, pinch
// and pad into zoom of the evidence cameras, and shows where the pan lies
// within its limits. In the fingerprint mode it adds the magnifier scope
// (dragged over the evidence, it pans the evidence camera within the pan
// limits, and a render texture shows the region under it), the mode button
// between powder and pointer and the story-flag gates that disable the
// controls. Units it hands things to are reached through their references
// and skipped when gone.
// Layout objects the file lacks are printed at set-up and skipped; a GUI without a
// controller prints once and does nothing.
#include "engine/framework/cUnitRef.h"
#include "engine/model/uCamera.h"
#include "engine/model/uRenderTexture.h"
#include "game/framework/cAppParamInvestigation.h"
#include "game/framework/uAppGUI.h"

class cGUIInstAnimation;
class cGUIObject;
class cGUIObjMessage;
class cSaveBlock;
class cSaveBlockView;
class rGUIMessage;
class uInvestigationGUI;

class uInvestigationEvidenceGUI : public uAppGUI {
  KX_DECLARE_DTI(uInvestigationEvidenceGUI)
 public:
  static constexpr const char* LAYOUT = "UI\\0_system\\02_common\\invest_evidence";
  static constexpr const char* MESSAGE_ENG = "msg\\UI_eng";
  static constexpr const char* MESSAGE_JPN = "msg\\UI_jpn";
  static constexpr u32 PRIORITY = 90;
  enum : s32 {
    INST_FRAME = 6, OBJ_DRAG_AREA = 49, INST_ZOOM = 8, OBJ_ZOOM_KNOB = 6, INST_SPARE = 11, INST_RESET = 14,
    OBJ_RESET_LABEL_ENG = 7, OBJ_RESET_LABEL_JPN = 6, OBJ_KNOB_V = 12, OBJ_KNOB_H = 8, INST_MODE = 23,
    OBJ_MODE_LABEL_A_ENG = 5, OBJ_MODE_LABEL_A_JPN = 4, OBJ_MODE_LABEL_B_ENG = 9, OBJ_MODE_LABEL_B_JPN = 8,
    INST_SUB = 28, INST_SCOPE_VIEW = 30, OBJ_SCOPE_TEX = 2, INST_SCOPE = 32, OBJ_GAUGE_ROOT = 4, INST_FINGER = 33,
  };
  enum : s32 { MSG_RESET = 30, MSG_MODE_A = 57, MSG_MODE_B = 58 };
  static constexpr s32 SCROLL_INST[6] = {15, 19, 16, 18, 20, 21};
  static constexpr s32 KNOB_PART[3] = {4, 5, 6};
  static constexpr s32 GAUGE_OBJ[8] = {2, 14, 17, 20, 23, 24, 25, 26};
  enum : u32 { ARROW_LEFT = 0, ARROW_UP = 1, ARROW_RIGHT = 2, ARROW_DOWN = 3, ARROW_NUM = 4 };
  static constexpr s32 ARROW_INST[ARROW_NUM] = {35, 37, 36, 38};
  // The shared sequence ids of the game's layouts.
  enum : s32 {
    SEQ_IDLE = 1, SEQ_APPEAR = 2, SEQ_CLOSE = 3, SEQ_INACTIVE = 7, SEQ_APPEAR_OFF = 10004, SEQ_CLOSE_OFF = 10005,
    SEQ_HELD = 10006, SEQ_DECIDED = 10009, SEQ_HIDDEN = 10012,
  };
  // The mode button's looks.
  enum : s32 {
    SEQ_MODE_POINTER = 1000008, SEQ_MODE_POWDER = 1000009, SEQ_MODE_FLAG = 1000014, SEQ_MODE_FLAG_ON = 1000017,
    SEQ_MODE_FLAG_APPEAR = 1000019, SEQ_MODE_POWDER_OUT = 1000020, SEQ_MODE_POINTER_OUT = 1000021,
    SEQ_MODE_FLAG_OUT = 1000024,
  };
  static constexpr u32 FLOW_EVIDENCE = 6, FLOW_FINGERPRINT = 5;
  // The instance 6 looks of the fingerprint mode and the scope's texture slot.
  enum : s32 { SEQ_FRAME_POWDER = 7, SEQ_FRAME_TO_POWDER = 1000005, SEQ_FRAME_POINTER = 1000006,
               SEQ_FRAME_TO_POINTER = 1000007 };
  static constexpr u32 SCOPE_TEXTURE_SLOT = 9;
  static constexpr s32 SCOPE_VIEW_SIZE = 512;
  // The scope's home, layout units.
  static constexpr f32 SCOPE_HOME_X = 957.0f, SCOPE_HOME_Y = 244.0f;
  static constexpr u32 SCE01_FLAG_TYPE = 2, SCE01_FLAG_LOOKS = 30;
  static constexpr f32 ZOOM_MAX = 46.0f;
  static constexpr f32 PAN_STEP_MIN = 0.625f, PAN_STEP_MAX = 1.5f;
  static constexpr f32 PAD_TURN_DEGREES = 5.6f;
  // Knob lengths and travel of the indicators, layout units.
  static constexpr f32 SCROLL_H_SIDE = 101.4f, SCROLL_W_SIDE = 260.0f;
  static constexpr f32 SCROLL_W_TRAVEL = 285.0f, SCROLL_H_TRAVEL = 153.0f;
  static constexpr u32 SYS_FLAG_HOLD = 44, SYS_FLAG_MODE_BUTTON = 45;
  // The controller's save block.
  static constexpr u32 SAVE_ZOOM = 172, SAVE_PAN = 4;
  enum : s32 { SUB_ARROW = 0, SUB_DRAG = 1, SUB_PINCH = 2 };

  explicit uInvestigationEvidenceGUI(uInvestigationGUI* controller = nullptr);
  ~uInvestigationEvidenceGUI() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void draw(cDraw* draw) override;
  // Instance 6's event that ends the appear of the modes other than 8 and 16.
  void onInstanceEvent(s32 instance, s32 sequence, s32 event);

  void open();
  void close();
  void closeButtons();
  bool isBusy() const { return mBusy; }
  bool isDragging() const { return mState == &uInvestigationEvidenceGUI::stateDragTurn ||
                                   mState == &uInvestigationEvidenceGUI::stateTouchHold; }
  bool isInactive() const;
  bool isOpeningOrClosing() const { return mState == &uInvestigationEvidenceGUI::stateOpening ||
                                          mState == &uInvestigationEvidenceGUI::stateClosing; }
  // Never opened, or closed to its end.
  bool isClosed() const { return mState == &uInvestigationEvidenceGUI::stateIdle ||
                                 mState == &uInvestigationEvidenceGUI::stateClosed; }
  void syncZoom();
  void setZoom(f32 value);
  void resetZoom();
  void reapplyZoom() { setZoom(mZoom); }
  // (0 when not zoomed in, else mZoom / -46; mZoom / -46).
  void getZoomRatio(f32* out) const;
  void saveState(cSaveBlock& out) const;
  void restoreState(const cSaveBlockView& in);
  const APP_PARAM_INV_EVI::PARAM* evidenceRow() const;

  // The states, run by move.
  using State = void (uInvestigationEvidenceGUI::*)();
  void stateIdle() {}
  void stateOpening();
  void processDigital();
  void stateDragTurn();
  void stateTouchHold();
  void stateToggle();
  void stateClosing();
  void stateClosed() {}

  void onDisplayRange() {}

  // ---- the fingerprint controls ----
  // The gauge of the magnification, when the controller has both evidence
  // cameras.
  void initGauge();
  void touchFingerprint();
  void toggleSubMode();
  // The scope toward a point in pixels: the keep flag moves it there at
  // once, without it a touch inside the frame drags it.
  void moveScope(f32 x, f32 y, bool keep);
  // The same in layout units.
  void moveScopeTo(f32 x, f32 y, bool keep);
  // Layout units.
  void setScopePosition(f32 x, f32 y);

  f32 mScrollW = 10.0f;
  f32 mScrollH = 10.0f;
  f32 mScrollWPos = 0.0f;
  f32 mScrollHPos = 0.0f;
  f32 mDispSize = 0.0f;

  cGUIInstAnimation* mpFrameInst = nullptr;
  cGUIObject* mpDragArea = nullptr;
  cGUIInstAnimation* mpZoomInst = nullptr;
  cGUIObj2D* mpZoomKnob = nullptr;
  cGUIInstAnimation* mpResetBtn = nullptr;
  cGUIInstAnimation* mpScrollInst[6] = {};
  cGUIObj2D* mpScrollKnobV = nullptr;
  cGUIObj2D* mpScrollKnobH = nullptr;
  cGUIInstAnimation* mpModeBtn = nullptr;
  cGUIInstAnimation* mpSubBtn = nullptr;
  cGUIInstAnimation* mpScopeView = nullptr;
  cGUIObject* mpScopeTex = nullptr;
  cGUIInstAnimation* mpScopeInst = nullptr;
  cGUIObject* mpGaugeObj[8] = {};
  cGUIInstAnimation* mpArrowInst[ARROW_NUM] = {};
  cGUIInstAnimation* mpFingerInst = nullptr;

  State mState = &uInvestigationEvidenceGUI::stateIdle;
  uInvestigationGUI* mpController = nullptr;
  cUnitRef<uRenderTexture> mRenderTexRef;
  cUnitRef<uFreeCamera> mpScopeCamera;
  f32 mGauge = 0.0f;
  bool mScopeDrag = false;
  f32 mScopeAnchor[3] = {};
  bool mScopePlaced = false;
  f32 mScopeHome[2] = {};
  bool mArrowHeld = false;
  bool mGateFlag44 = false, mGateFlag44Off = false, mGateFlag45 = false, mGateFlag45Off = false;
  bool mArrowsDisabled = false;
  f32 mPinchDist = 0.0f;
  f32 mPinchRatio = 0.0f;
  rGUIMessage* mpMsgRes = nullptr;
  f32 mDragX = 0.0f, mDragY = 0.0f;
  s32 mTouchSerial = 0;
  f32 mZoom = 0.0f;
  f32 mPanStep = PAN_STEP_MIN;
  bool mBusy = false;
  // Set for one frame when its mode button switches between powder and pointer.
  bool mIsModeSwitched = false;
  bool mNewTouch = false;
  bool mSubHover = false;
  bool mArrowHover[ARROW_NUM] = {};
  bool mResetHover = false;
  cAppParamHolder<APP_PARAM_INV_EVI> mInvEvi;
  // The touch state's sub-state and the arrow it started on.
  s32 mSubState = SUB_DRAG;
  s32 mArrow = -1;
  // The missing controller is printed once.
  bool mNoControllerReported = false;

 private:
  s32 mode() const;
  bool hasController(const char* operation);
  // The instance is under the point; false without it.
  bool hitOn(cGUIInstAnimation* instance, const KxPoint& at) const {
    return instance && checkHitObject(instance, at);
  }
  void writeLabel(cGUIInstAnimation* instance, s32 objectEng, s32 objectJpn, s32 message);
  void turnByPad();
  void moveEvidence();
  void touchEvidence();
  void runArrow();
  void runDrag();
  void pinchZoom();
  void updateScroll();
  void drawButtons();
  void drawEvidenceButtons();
  void drawOtherButtons();
  void getPanLimits(f32* out) const;
  void enterInput();
  void openFingerprint();
  void createScopeView();
  void applyOpeningLooks();
  // True when the input stops here.
  bool runGates();
  void killScopeView();
  // Mean of the game camera's screen sides; 0 before it is set.
  static f32 meanScreenSide();
};
