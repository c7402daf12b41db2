#pragma once
// The investigation GUI that the sub-panel controller holds while the player
// examines a place: the scene tells it the layout's type and hands it the
// layout's collision for touch picking.
// Not yet: the examine, point-out, evidence and fingerprint modes themselves;
// only the mode, the current entry, the layout type, the collision, the
// continuation, the check flags and the routine number are kept.
#include "game/framework/uAppGUI.h"

class cResource;

class uInvestigationGUI : public uAppGUI {
  KX_DECLARE_DTI(uInvestigationGUI)
 public:
  // In this mode the scene does not hand over the layout's collision.
  static constexpr s32 MODE_NO_COLLISION = 8;

  uInvestigationGUI() = default;

  void registerProperties(KxPropertyList* list) override;

  // A collision reference (the address of the field that holds the
  // collision), or null to clear it.
  void setCollision(cResource* const* collision) { mpCollision = collision; }
  cResource* const* getCollision() const { return mpCollision; }
  cResource* getCollisionResource() const { return mpCollision ? *mpCollision : nullptr; }

  // The continuation: the next mode start keeps the examination, and leaving
  // it jumps to the label.
  void setContinue(s32 label) {
    mContinue = 1;
    mContinueLabel = label;
  }
  s32 getContinueLabel() const { return mContinueLabel; }
  // Check flags: all of none are set.
  static constexpr u32 CHECK_FLAG_NUM = 16;
  bool addCheckFlag(s32 type, s32 no);
  bool isCheckFlagAll() const;
  void clearCheckFlag() { mCheckFlagNum = 0; }
  // Not yet: the mode's own resume; counted.
  void resumeMode() { ++mResumeCount; }
  bool isCameraMoveRoutine() const { return mRoutine == ROUTINE_CAMERA_MOVE; }
  enum : s32 { ROUTINE_IDLE = 0, ROUTINE_CAMERA_MOVE = 3 };
  void setContinueFlag(bool on) { mContinue = on; }
  // Not yet: the cursor, camera, evidence view and point-out work of the
  // operations below; they keep what they were given.
  void setCursor(f32 x, f32 y) {
    mCursor[0] = x;
    mCursor[1] = y;
  }
  void moveCamera(s32 from, s32 to, s32 history, bool fromEnd) {
    mCameraMove[0] = from;
    mCameraMove[1] = to;
    mCameraMove[2] = history;
    mCameraMove[3] = fromEnd;
  }
  void returnCamera() { ++mCameraReturns; }
  // The evidence view's move; the secondary routine runs until it ends.
  void playEvidenceMove(s32 move, bool reverse) {
    mEvidenceMove = move;
    mEvidenceReverse = reverse;
    mSubRoutine = true;
  }
  void endEvidenceMove() { mSubRoutine = true; }
  bool isSubRoutineExecute() const { return mSubRoutine; }
  void endEvidenceExamine() { mEvidenceRow = -1; }
  // Evidence examination (mode 8) unless a point-out or examination of mode
  // 2 or above runs.
  void startEvidenceExamine(s32 row) {
    if (mMode < 2) mMode = MODE_NO_COLLISION;
    mEvidenceRow = row;
    mScriptStart = 1;
    mPending = 0;
  }
  void startPointOutPicture(s32 row, bool option, s32 kind) {
    if (mMode != MODE_POINT_OUT_PICTURE) mPrevMode = mMode;
    mMode = MODE_POINT_OUT_PICTURE;
    mPointOutRow = row;
    mPointOutOption = option;
    mPointOutKind = kind;
    mPointOutPair[0] = mPointOutPair[1] = 0;
    mScriptStart = 1;
  }
  void setPointOutPair(s32 a, s32 b) {
    mPointOutPair[0] = a;
    mPointOutPair[1] = b;
  }
  bool isBusy() const { return mBusy; }
  static constexpr s32 MODE_POINT_OUT_PICTURE = 4;

  f32 mCursor[2] = {};
  s32 mCameraMove[4] = {-1, -1, -1, 0};
  u32 mCameraReturns = 0;
  s32 mEvidenceMove = -1;
  bool mEvidenceReverse = false;
  bool mSubRoutine = false;
  s32 mEvidenceRow = -1;
  s32 mPrevMode = 0;
  s32 mPointOutRow = -1;
  bool mPointOutOption = false;
  s32 mPointOutKind = 0;
  s32 mPointOutPair[2] = {};
  u8 mScriptStart = 0;
  u8 mPending = 0;
  u8 mCameraSwitch = 0;
  bool mBusy = false;

  s32 mLayoutType = 0;
  u8 mContinue = 0;
  s32 mContinueLabel = 0;
  struct CheckFlag {
    s32 type = 0;
    s32 no = 0;
  };
  CheckFlag mCheckFlag[CHECK_FLAG_NUM] = {};
  u32 mCheckFlagNum = 0;
  s32 mRoutine = ROUTINE_IDLE;
  u32 mResumeCount = 0;
  s32 mMode = 0;
  s32 mCurrentEntry = -1;

 private:
  cResource* const* mpCollision = nullptr;
};
