#pragma once
// The investigation controller that the sub-panel controller holds while the
// player examines a place: the examination with its points and camera cuts,
// the point-outs, the 3D evidence check and the fingerprints. It creates and
// drives the mode GUIs (cursors, front, main, effect, evidence and its
// background) and the collision unit; the scene hands it the layout's
// collision for touch picking, the script sets the modes up and reads the
// player's results.
// Its units are held by weak references: a screen end kills them before the
// controller, and every use skips a dead one.
// The examination looks through the layout camera (the camera system's
// current one when it is the game's motion camera): its views are cuts of
// that camera, and a ray from the camera through the cursor picks a part of
// the collision mesh, whose id names an entry of the hit table.
// The evidence modes show one evidence item as a model (and a small
// mirror of it) in cameras of their own, turned, panned and zoomed to the
// targets of its table. Kept here as well: the fingerprint values (the
// prints are judged on the evidence model's counts,
// uInvestigationGUIFinger.cpp) and the collation unit. The modes,
// the examination's views, history, hits and clear flags go into the save
// record's block, which is checked before a load indexes anything with it.
#include <memory>

#include "engine/collision/uScrollCollisionSbc.h"
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "engine/model/uCamera.h"
#include "engine/render/nDrawResource.h"
#include "game/framework/cAppParamInvestigation.h"
#include "game/framework/uAppUnit.h"
#include "game/investigation/uInvestigationCheckGUI.h"
#include "game/investigation/uInvestigationEffectGUI.h"
#include "game/investigation/uInvestigationEvidenceBgGUI.h"
#include "game/investigation/uInvestigationEvidenceGUI.h"
#include "game/investigation/uInvestigationFrontGUI.h"
#include "game/investigation/uInvestigationMainGUI.h"
#include "game/investigation/uInvestigationPointGUI.h"
#include "game/investigation/uModelExt.h"

class rFinger;
class rModel;
class rMotionList;

class uAppMotionCamera;
class uEventcutGUI;
class uMsgWndGUI;
class cResource;
class rHit2D;
class cSaveBlock;
class cSaveBlockView;

class uInvestigationGUI : public uAppUnit {
  KX_DECLARE_DTI(uInvestigationGUI)
 public:
  enum : s32 {
    MODE_NONE = 0,
    MODE_EXAMINE = 1,
    MODE_POINT_OUT = 2,
    MODE_POINT_OUT_PICTURE = 4,
    MODE_EVIDENCE = 8,
    MODE_FINGERPRINT = 16,
  };
  // In this mode the scene does not hand over the layout's collision.
  static constexpr s32 MODE_NO_COLLISION = MODE_EVIDENCE;
  // The main routine; of its routines the view move counts as busy.
  enum : s32 { ROUTINE_IDLE = 0, ROUTINE_START = 1, ROUTINE_RESTORE = 2, ROUTINE_CAMERA_MOVE = 3 };
  enum : s32 { SUB_NONE = 0, SUB_PAN = 1, SUB_MOTION = 2, SUB_ZOOM = 3, SUB_ZOOM_LIFT = 4 };
  static constexpr s32 PAN_FRAMES = 10;
  // The glide ends this close to its goal (pixels).
  static constexpr f32 GLIDE_END = 2.0f;
  static constexpr u32 SAVE_SIZE = 968;
  static constexpr u32 VIEW_NUM = 3;
  static constexpr u32 CLEAR_FLAG_NUM = 64;
  // The layout reference screen that saved positions are given in.
  static constexpr f32 LAYOUT_W = 1066.0f, LAYOUT_H = 640.0f;

  static constexpr u32 HIT_NUM = 64;
  static constexpr u32 VIEW_HISTORY_NUM = 3;
  // The deepest approach: three entries.
  static constexpr s32 VIEW_HISTORY_DEPTH_MAX = 2;
  // The picking's segments reach this far along the ray.
  static constexpr f32 PICK_LENGTH = 400000.0f;
  // Style 1 turns this many degrees a unit of delta time.
  static constexpr f32 TURN_SPEED = 2.5f;
  // The margin of the follow style's screen, pixels on each side.
  static constexpr f32 FOLLOW_MARGIN = 53.0f;
  static constexpr u32 SYS_FLAG_VIEW_TURN = 6;
  static constexpr f32 CAMERA_MOVE_FRAMES = 5.0f;
  static constexpr u32 SYS_FLAG_FINGERPRINT = 39;
  static constexpr const char* FINGER_ARCHIVE = "archive\\finger_jpn";

  // One entry of the hit table: the numbers handed to the script on a first
  // and a later decide, the story flag that marks the spot examined
  // (negative number: none) and the state (-1 untouched, 0 off, else on).
  // A number of 0x80 or more marks an empty entry.
  class cHit : public KxObject {
    KX_DECLARE_DTI(cHit)
   public:
    cHit() { clear(); }
    cHit(const cHit&) = default;
    cHit& operator=(const cHit&) = default;
    // Every byte 0xFF.
    void clear() { mNo = mNoChecked = 0xFF, mFlagType = mFlagNo = -1, mState = -1; }

    u8 mNo;
    u8 mNoChecked;
    s16 mFlagType;
    s16 mFlagNo;
    s8 mState;
  };
  struct CameraStep {
    s32 cut = -1;
    s32 tag = -1;
  };

  // The parts a listed collision gets until the mesh gives its own count:
  // one for each hit.
  static constexpr u32 COLLISION_PART_NUM = HIT_NUM;

  // Creates the mode GUIs and the collision unit on their lines when the
  // unit hub runs.
  uInvestigationGUI();
  ~uInvestigationGUI() override;

  // Loads the three tables (once) before the unit's own set-up.
  void setup() override;
  void move() override;
  void kill() override;

  // A collision reference (the address of the field that holds the
  // collision), or null to clear it: the collision unit lists the collision
  // it refers to, or lets its collision go.
  void setCollision(cResource* const* collision);
  cResource* const* getCollision() const { return mpCollisionRef; }
  cResource* getCollisionResource() const { return mpCollisionRef ? *mpCollisionRef : nullptr; }

  // ---- the examination ----
  void startExamine(bool silent, s32 missNo);
  // Entries 0-63; other indexes (negative ones too) are ignored.
  void setHit(s32 index, u8 no, u8 noChecked, s16 flagType, s16 flagNo);
  // Every mesh part of that id on or off, and the entry's state stored.
  void setHitState(s32 index, s32 enabled);
  const cHit* getHit(s32 index) const;
  // The miss number without a hit; the checked number once the entry's flag
  // is set; else the first number, setting the flag unless the decide plays
  // the effect.
  s32 getExamineResult();
  void setEffectDecide(bool on, s32 tag) {
    mIsEffectDecide = on;
    if (on) mReturnTag = tag;
  }
  s32 getReturnTag() const { return mReturnTag; }
  void setMotionView(bool on) { mIsMotionView = on; }
  // The layout's part groups for the cut, then the hit states on top.
  void applyView(s32 cut);
  // The look area from a size in the 400 by 240 space; the scaled size is
  // written back.
  void setLookArea(s32* width, s32* height);
  // The ray from the camera through a screen point: false, with nothing
  // written, for an empty rectangle.
  struct ScreenRay {
    KxVector4 origin, direction;
  };
  static bool calcScreenRay(ScreenRay* out, s32 x, s32 y, const KxMatrix& view, const KxMatrix& projection,
                            const KxRect& rect);
  // The hit entry under the cursor, -1 for none.
  s32 pickHit() const;
  // The layout camera, null when the current camera is not the game's
  // motion camera.
  static uAppMotionCamera* getLayoutCamera();
  // The script's older names.
  void setExaminePoint(s32 index, s32 no, s32 noChecked, s32 flagType, s32 flagNo) {
    setHit(index, u8(no), u8(noChecked), s16(flagType), s16(flagNo));
  }
  void setPointMarker(s32 index) { setHitState(index, 1); }
  void setPointEnable(s32 index, bool on) { setHitState(index, on); }
  const cHit* getExaminePoint(s32 index) const { return getHit(index); }
  s32 getExamineLabel() { return getExamineResult(); }

  // The script's continuation is the effect decide with its return tag: the
  // decide sets no flag, and leaving jumps to the tag. The script also reads
  // the continue flag for its own states, so that is set with it.
  void setContinue(bool on, s32 label) {
    mContinue = on;
    setEffectDecide(on, label);
  }
  void setContinueFlag(bool on) { mContinue = on; }
  s32 getContinueLabel() const { return getReturnTag(); }

  // Clear flags: true only when some are held and all are set. Adding one
  // forgets the last answer.
  void addClearFlag(s32 type, s32 no);
  bool isAllClear() const;
  void clearClearFlags() { mClearFlagNum = 0; }
  bool addCheckFlag(s32 type, s32 no) {
    addClearFlag(type, no);
    return true;
  }
  bool isCheckFlagAll() const { return isAllClear(); }
  void clearCheckFlag() { clearClearFlags(); }
  // The point-out region under the cursor; -1 for none or before a viewport.
  s32 findRegion() const;
  // The region of `hit` at screen point (x, y) on a viewport whose long side
  // is `longSide`; -1 for none, no file or an empty extent.
  static s32 findRegion(const rHit2D* hit, f32 x, f32 y, f32 longSide, f32 shortSide);
  const rHit2D* getHit2D() const { return mpHit2D; }

  // ---- the views ----
  void clearViews();
  // False, printed, once three are held.
  bool addView(s32 cut);
  void setView(s32 cut, bool atEnd);
  void setViewAndNext(s32 cut);
  // When the camera shows the from-view's cut: the approach goes into the
  // history and the camera plays the to-view's cut.
  void moveViewTo(s32 from, s32 to, s32 tag, bool atEnd);
  // In the examination, out of the open approach.
  void backView();
  void backViewEnd();
  void moveViewRequest();
  bool isCameraMoveRoutine() const { return mRoutine == ROUTINE_CAMERA_MOVE; }
  s32 getCameraHistoryIndex() const { return mViewHistoryDepth; }
  void clearCameraList() { clearViews(); }
  bool addCameraCut(s32 cut) { return addView(cut); }
  void setCameraCut(s32 cut, bool atEnd) { setView(cut, atEnd); }
  void nextCameraCut(s32 cut) { setViewAndNext(cut); }
  void moveCamera(s32 from, s32 to, s32 tag, bool atEnd) { moveViewTo(from, to, tag, atEnd); }
  void returnCamera() { backView(); }

  // ---- cursors ----
  // The cursor's position in viewport pixels; nothing without a cursor.
  void setCursor(f32 x, f32 y);
  f32 getCursorX() const;
  f32 getCursorY() const;
  // The cursor's position, truncated.
  void getCursorPos(s32* out) const;
  void closeCursor();
  void closeCursors();
  // Event-cut layer 0 and the cursor.
  void closeCutAndCursor();
  // The dusting pad takes the value; there is none yet.
  void resetCursorPowder(s32 value) { (void)value; }
  // The evidence cursor's ready answer; true without one.
  bool isCursorReady() const;
  bool isSecondCursorReady() const { return isCursorReady(); }
  bool isCursorShown() const;
  bool isEvidenceCursorShown() const;
  // A drag of the cursor; in the examination it also turns the view by the
  // look-around style, in the evidence modes it drags the evidence cursor.
  void moveCursor(f32 dx, f32 dy);
  void moveCursorBy(f32 x, f32 y);
  void resetHideTimer();
  // Picks under the cursor and shows the plain or the hit look.
  void updateCursorLook();
  // Whether the view arrows lead anywhere.
  bool isForwardAvailable() const;
  bool isBackAvailable() const;
  // A move to the previous or the next view.
  void moveView(bool back, bool quiet);
  // The look-around angles of the cursor's look point within the cut's
  // limits; 0 without a layout camera.
  void getLookAngles(f32* yaw, f32* pitch) const;

  // ---- modes ----
  // Pointing at a place's picture: the shout decides how a hit ends. The
  // script's cursor type and kind are the caption the resume shows.
  void startPointOut(bool shout, s32 row, s32 captionNo);
  void startDemoPointOut(s32 row, bool option, s32 captionNo);
  // The evidence camera (0) or the second one (1), in mode 16 only.
  uFreeCamera* getEvidenceCamera(u32 which) const {
    if (mMode != MODE_FINGERPRINT) return nullptr;
    return which == 1 ? mEvidenceSubCamera.get() : mEvidenceCamera.get();
  }
  // Evidence check (mode 8) from none or the examination; from any other
  // mode the rest of the start runs in the mode it finds. A number the
  // evidence table lacks starts nothing.
  void startEvidenceCheck(s32 no);
  // The start rotation (degrees) and camera z the next scene build takes in
  // place of the record's.
  void setEvidenceAngle(f32 x, f32 y, f32 z, f32 camZ);
  // Back to the mode the current one started from.
  void endEvidenceExamine();
  void resumeMode();
  void suspendMode(bool keepGUIs = false);
  void endMode();
  // The evidence GUI has closed to its end, or never opened; true without it.
  bool isEvidenceGUIClosed() const;
  bool isBusy() const;
  bool isInputLocked() const;
  bool isStartRoutine() const { return mRoutine == ROUTINE_START; }
  bool isFrontShown() const;
  bool isFrontAndCursorShown() const;
  // False while the front GUI drags short of its drag end.
  bool isOnHit() const;
  bool isEffectPlaying() const;
  bool isTouchOnCursor() const;
  // The front GUI leaves its input routine (not in the evidence check, nor
  // in the examination while a view history is open).
  void endFrontInput();
  void startFrontInput();

  // ---- the answer flag ----
  void setAnswerFlag(s32 type, s32 no) {
    mAnswerFlagType = type;
    mAnswerFlagNo = no;
  }
  void clearAnswerFlag() { setAnswerFlag(0, 0); }
  bool isAnswerFlag() const;

  // ---- the save block ----
  void store(cSaveBlock& out) const;
  // False, with nothing changed, when `checkState` refuses the block.
  bool restore(const cSaveBlockView& in);
  // The block's mode and the indices it gives are in range.
  static bool checkState(const cSaveBlockView& in);

  // ---- the evidence view ----
  // The script's names for a motion of the evidence played forward or back,
  // and for the motion wait.
  void playEvidenceMove(s32 move, bool reverse) { playEvidenceMotion(move, true, reverse, false); }
  void endEvidenceMove() { startSubRoutine(SUB_MOTION); }
  void startSubRoutine(s32 kind) {
    mSubRoutine = true;
    mSubRoutineKind = kind;
    mSubFrame = 0;
  }
  void setEvidenceOverride(f32 x, f32 y, f32 z, f32 camZ) { setEvidenceAngle(x, y, z, camZ); }
  // Motion `no` of both models; with `start` (or `fourth`, which plays it
  // without flag 4) the motion wait runs until layer 0 ends.
  void playEvidenceMotion(s32 no, bool start, bool reverse, bool fourth);
  bool isSubRoutineExecute() const { return mSubRoutine; }
  // The evidence check is a presentation: its decide shouts.
  void setPresent(bool on) { mIsPresent = on; }
  // Moves the mode's cursor toward (x, y): gliding, or at once.
  void glideCursorTo(f32 x, f32 y, bool glide);
  // ---- turning, panning and zooming the evidence ----
  // Radians about x and y, put in front of the model's rotation.
  void rotateEvidence(f32 x, f32 y);
  // Steps times mPanSpeed: the model within its limits times the evidence
  // GUI's zoom ratio (mode 8), the camera the other way (mode 16).
  void panEvidence(f32 x, f32 y);
  void resetEvidencePose();
  // The camera and the model's rotation to a target of the target table;
  // a number outside it is ignored. The back move returns from it.
  void zoomToTarget(s32 target);
  void zoomBack(s32 target);
  // Evidence 9: target 15 with the lift of the model's joint.
  void zoomSpecial();
  void getPanOffset(f32* out) const {
    out[0] = mPanOffset.x;
    out[1] = mPanOffset.y;
  }
  void setPanTarget(f32 x, f32 y) { mPanTarget = KxVector3(x, y, 0.0f); }
  void showEvidenceCursors();
  s32 getEvidenceNo() const { return mEvidenceNo; }
  bool isEvidenceOpen() const { return !isEvidenceGUIClosed(); }
  // The pan's room on each side.
  f32 mPanLimit[2] = {};
  // The pan's step factor; the fingerprint file gives its own.
  f32 mPanSpeed = 1.0f;
  // The zoom's camera positions and model rotations, the position between
  // them (0-1) and its change a frame.
  KxVector3 mZoomStartPos{0.0f, 0.0f, 0.0f}, mZoomEndPos{0.0f, 0.0f, 0.0f};
  KxQuaternion mZoomStartRot = KxQuaternion::IDENTITY, mZoomEndRot = KxQuaternion::IDENTITY;
  f32 mZoomT = 0.0f;
  f32 mZoomSpeed = 0.0f;
  // Frames the secondary routine has run.
  u32 mSubFrame = 0;

  // ---- fingerprints ----
  // What checkPrint answers for a print.
  enum PrintState : s32 { PRINT_NONE = 0, PRINT_SMUDGED = 1, PRINT_NOT_ENOUGH = 2, PRINT_FOUND = 3,
                          PRINT_PROFILE = 4 };
  // The dusting pad's feedback effects: much, some and little powder taken off.
  enum : s32 { FEEDBACK_NONE = 0, FEEDBACK_MUCH = 2, FEEDBACK_SOME = 4, FEEDBACK_LITTLE = 8 };
  static constexpr f32 PRINT_SMUDGE_SHARE = 0.2f;
  // The reference point the powder step samples around, in layout units.
  static constexpr f32 POWDER_X = 420.0f, POWDER_Y = 320.0f, POWDER_ARM = 60.0f;
  // The single step's full-strength square.
  static constexpr u32 POWDER_SINGLE_RANGE = 100;
  void startFingerprint(s32 no);
  // Adds the archive to the list unless the list already holds it; false
  // when nothing is held.
  static bool addArchiveOnce(u32 list, const char* path);
  // One powder step: the model's powder taken off at five points around the
  // reference point, the cursors' pads told how much came off. Answers the
  // pixels counted (0 when nothing ran).
  u32 applyPowder(bool withSound = true, bool single = false);
  // The feedback kind of a step that took f pixels off; FEEDBACK_NONE at or
  // below the minimum.
  static s32 powderFeedback(u32 f, bool hasFinger, s32 few, s32 some, s32 min);
  // The fingerprint mode's own steps, called by the evidence scene's build,
  // tear-down, the frame, the decide and the pan.
  void setupFingerprintScene(bool modelMade);
  void tearDownFingerprintScene();
  void moveFingerprint();
  void decideDust();
  void placeScope();
  // The state of print i of the fingerprint resource (PrintState); with
  // remember a print with a person file becomes the one the collation must find.
  s32 checkPrint(s32 i, bool remember);
  // checkPrint without remembering.
  s32 printState(s32 i) const;
  // The print whose hit id is the current hit.
  s32 checkCurrentPrint(bool remember);
  bool isAllPrintsDone() const;
  void setFingerLook(bool on) { mFingerLook = on; }
  void setFingerPointFlag(bool on) { mFingerPointFlag = on; }
  bool isCollating() const { return mIsCollating != 0; }

  // ---- the collation unit ----
  void createCheckGUI();
  // Kills the collation GUI, if any.
  void releaseCheckGUI();
  uInvestigationCheckGUI* getCheckGUI() const { return mpCheckGUI.get(); }
  // The chosen person file against the print's: the screen shows success or
  // failure and the person file's print.
  void collate(s32 profile);
  void setCheckTexture(s32 profile);
  // True without a screen or after a failed comparison.
  bool isCheckGUIMiss() const;
  // The screen waits for the player; false without one.
  bool isCheckGUIWaiting() const;
  void endCollation();
  // The screen's candidate list in place of the held person files, and the
  // held ones given back.
  void prepareCheckList();
  void restoreCheckList();

  // ---- the fingerprint sub-panel state's flags ----
  // The first cursor's hold flag; true without a cursor.
  bool isCursorHeld() const;
  // The evidence GUI switched between powder and pointer this frame.
  bool isEvidenceGUIFlag() const;
  // Set while the sub-panel brings its dusting buttons in or swaps them.
  u8 mIsPanelLock = 0;
  // A suspend leaves the cursors shown.
  u8 mKeepCursors = 0;

  s32 mHitIndex = -1;
  u8 mIsOnHit = 0;
  bool mSubRoutine = false;
  s32 mEvidenceNo = -1;
  s32 mEvidenceMotionNo = -1;
  KxVector3 mCustomAngle{0.0f, 0.0f, 0.0f};
  f32 mCustomCamZ = 0.0f;
  u8 mHasCustomAngle = 0;
  // The evidence record's collision, handed to the collision unit.
  cResource* mpEvidenceCollision = nullptr;
  // The mirror model's size against the main one.
  static constexpr f32 MIRROR_SCALE = 0.65f;
  s32 mModePrev = 0;
  bool mPointOutOption = false;
  u8 mShout = 0;
  u8 mStarted = 0;
  u8 mScriptStart = 0;
  u8 mPending = 0;
  u8 mCameraSwitch = 0;
  u8 mCameraKeep = 0;
  bool mSuspended = false;
  u32 mResumeCount = 0;
  u32 mEndCount = 0;
  s32 mValue = 0;  // kept for the script; nothing reads it

  u8 mIsStartPending = 1;
  u8 mIsDecided = 0;
  u8 mIsSilent = 0;
  u8 mIsPresent = 0;
  u8 mIsEffectDecide = 0;
  u8 mIsMotionView = 0;
  u8 mIsZoomReset = 0;
  // Apply the hit states again when the next collision comes.
  u8 mIsHitReapply = 0;
  // The fingerprint mode: 0 while the pad dusts, else the cursor points.
  s32 mIsPointerMode = 0;
  // Kept from a restore and written back unchanged.
  u8 mEvidenceKeep = 0xFF;
  u8 mIsCursorGliding = 0;
  // The evidence GUI's tap in the dusting asks for a dust where the glide
  // ends.
  u8 mIsDustAtGoal = 0;
  u8 mIsCameraAngleSaved = 0;
  s32 mAnswerFlagType = 0;
  s32 mAnswerFlagNo = 0;
  s32 mPointOutNo = 0;
  s32 mCaptionNo = 0;
  rHit2D* mpHit2D = nullptr;
  // Left, top, right, bottom in screen pixels.
  s32 mLookArea[4] = {200, 120, 200, 120};
  s32 mReturnTag = 0;
  mutable u8 mIsAllClear = 0;  // the last answer of isAllClear
  u8 mEdgeLatchX = 0, mEdgeLatchY = 0;
  // The cut the camera goes on to; the motion camera has no field for it.
  s32 mNextCut = -1;
  f32 mSavedCursorPos[2] = {};
  // -1: no restore has recorded a size yet.
  s32 mViewportSize[2] = {-1, -1};
  f32 mCursorRefPos[2] = {};
  f32 mCursorRefTarget[2] = {};
  f32 mCameraAngle[2] = {};
  f32 mCursorGoal[2] = {};
  // The evidence's pan target; a non-zero one starts the pan.
  KxVector3 mPanTarget{0.0f, 0.0f, 0.0f};
  u32 mPanFrame = 0;
  f32 mMotionFrame = -1.0f;
  u8 mMotionNo = 0;
  u8 mMotionPlaying = 0;
  KxVector3 mPanOffset{0.0f, 0.0f, 0.0f};
  // The examination's view of the cursor's look point (layout units).
  f32 mCursorTarget[2] = {};
  struct ClearFlag {
    s16 type = -1;
    s16 no = -1;
  };
  ClearFlag mClearFlag[CLEAR_FLAG_NUM];
  u32 mClearFlagNum = 0;

  s32 mLayoutType = 0;
  s32 mMissNo = -1;
  // The look-around style, 0 push, 1 turn, 2 follow.
  s32 mCursorMoveType = 2;
  cHit mHit[HIT_NUM];
  u8 mContinue = 0;
  s32 mRoutine = ROUTINE_IDLE;
  // The secondary routine; only the pan is built yet.
  s32 mSubRoutineKind = SUB_NONE;
  s32 mMode = 0;

  // The views, as cut numbers of the layout camera's list.
  s32 mView[VIEW_NUM] = {};
  u32 mViewNum = 0;
  u32 mViewIndex = 0;
  CameraStep mViewHistory[VIEW_HISTORY_NUM];
  s32 mViewHistoryDepth = -1;


 private:
  s32 cameraCut(s32 camera) const;
  void stateStart();
  void stateViewMove();
  void nextView();
  void pushHistory(s32 cut, s32 tag);
  void closeApproach(uAppMotionCamera* camera);
  // The move a paused camera takes up when it resumes.
  static void setDirection(uAppMotionCamera* camera, f32 direction);
  static f32 getDirection(const uAppMotionCamera* camera);
  static void pauseCamera(uAppMotionCamera* camera);
  void hideForMove();
  void showAfterMove();
  // Some print is found.
  bool hasPrint() const;
  void turnView(uAppMotionCamera* camera, f32 dx, f32 dy, f32 lx, f32 ly);
  void stateRestore();
  void replaceCursors();
  void moveEvidenceCursor(f32 dx, f32 dy);
  void saveCursor();
  // The point-out's regions: the localised path, when asked, in place of the held file.
  void loadHit2D(const char* path, bool localise);
  void releaseHit2D();
  void loadDemoHit2D(s32 entry, bool localise);
  // The path of a point-out entry; empty outside the table.
  const char* pointOutPath(s32 entry) const;
  void clearRegionFlags() const;
  void decideRegion() const;
  void storeHits(cSaveBlock& out) const;
  // Entries from `first` on.
  void restoreHits(const cSaveBlockView& in, u32 first = 0);
  void syncViewIndex();
  void restoreExamineGUIs();

  bool runSubRoutine();
  bool stepPan();
  bool stepZoom();
  void applyZoom(const KxQuaternion& rotation);
  uInvestigationPointGUI* glidingCursor() const;
  void presentEvidence();
  void storeEvidence(cSaveBlock& out) const;
  // The evidence record of mEvidenceNo; null outside the table.
  const APP_PARAM_INV_EVI::PARAM* evidenceRecord() const;
  // The record's archive onto list 5, unless the list already holds it.
  void addEvidenceArchive(const APP_PARAM_INV_EVI::PARAM& record);
  static bool isAnswerShown();
  // The mode 8 and 16 scene: models, collision, cameras; and its end.
  void buildEvidenceScene();
  uModelExt* makeEvidenceModel(const APP_PARAM_INV_EVI::PARAM& record, rModel* model, rMotionList* motions,
                               bool mirror);
  uFreeCamera* makeEvidenceCamera(const APP_PARAM_INV_EVI::PARAM& record, u32 which);
  void tearDownEvidenceScene();
  void restoreEvidenceScene();
  void restoreEvidence(const cSaveBlockView& in);

  cResource* const* mpCollisionRef = nullptr;
  // The layout's collision reference while the evidence's is listed.
  cResource* const* mpLayoutCollisionRef = nullptr;
  cUnitRef<uInvestigationCheckGUI> mpCheckGUI;

 public:
  cUnitRef<uInvestigationMainGUI> mpMainGUI;
  cUnitRef<uInvestigationFrontGUI> mpFrontGUI;
  cUnitRef<uInvestigationEvidenceGUI> mpEvidenceGUI;
  cUnitRef<uInvestigationEvidenceBgGUI> mpEvidenceBgGUI;
  cUnitRef<uInvestigationPointGUI> mpCursor;
  cUnitRef<uInvestigationPointGUI> mpEvidenceCursor;
  cUnitRef<uInvestigationEffectGUI> mpEffectGUI;
  cUnitRef<uEventcutGUI> mpEventcutGUI;
  cUnitRef<uMsgWndGUI> mpMsgWndGUI;
  cUnitRef<uScrollCollisionSbc> mpCollision;
  // Made by the evidence modes.
  cUnitRef<uFreeCamera> mEvidenceCamera;
  cUnitRef<uFreeCamera> mEvidenceSubCamera;
  cUnitRef<uModelExt> mpEvidenceModel;
  cUnitRef<uModelExt> mpEvidenceModelSub;
  cAppParamHolder<APP_PARAM_POINTOUT> mPointOutTable;
  cAppParamHolder<APP_PARAM_INV_EVI> mEvidenceTable;
  cAppParamHolder<APP_PARAM_INV_EVI_TGT> mTargetTable;
  // The evidence model's links: the prints it stamps (not counted) and the
  // mask its mirror shows, counted so that the mirror never reads a freed one.
  struct ResourceRelease {
    void operator()(nDraw::Resource* r) const { r->release(); }
  };
  rFinger* mpFinger = nullptr;
  std::unique_ptr<nDraw::Resource, ResourceRelease> mpSharedMaskMap;

  // The fingerprint mode's fields. Powder given and left, the feedback
  // thresholds and minimum (the resource's in mode 16).
  u32 mPowderMax = 120;
  u32 mPowderLeft = 120;
  s32 mPowderFew = 5000;
  s32 mPowderSome = 2000;
  s32 mPowderMin = 200;
  // Evidence 5's spacing cycle, 0-7.
  s32 mPowderStep = 0;
  // The revealed share a print needs.
  f32 mRatio = 0.8f;
  s32 mExpectedProfile = 0;
  u8 mIsCollating = 0;
  u8 mFingerPointFlag = 0;
  // The script's: the outcome labels (no print, too much powder, not enough,
  // revealed), the pad's look, the target point and the steps that took
  // powder off since the script last cleared them.
  s32 mFingerLabel[4] = {};
  bool mFingerLook = false;
  f32 mTarget[3] = {};
  static constexpr f32 TARGET_DEFAULT[3] = {0.0f, 0.0f, 0.0f};
  u32 mPowderCount = 0;
};
